#include "file_loading.h"

#include "app_messages.h"
#include "path_text.h"
#include "windows_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>

#include <windows.h>
// windows.h makes FormatMessage a macro for FormatMessageW; the one meant here is binx::FormatMessage.
#undef FormatMessage

namespace binx::app {

namespace {

BinxError NotARegularFile(const std::filesystem::path& path) {
  return BinxError(ErrorKind::CannotOpen,
                   FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), messages::NotARegularFile}));
}

// The Linux wording, so that both systems say the same of a folder.
BinxError IsADirectory(const std::filesystem::path& path) { return CannotOpenError(path, EISDIR); }

bool IsFolder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) {
    // Others may read meanwhile, nobody may write: the image is the file as it was at one time.
    handle_ = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // A folder does not open without backup semantics, and says "Access is denied".
      if (IsFolder(path)) throw IsADirectory(path);
      throw CannotOpenWindowsError(path, error);
    }
    // Only a file on a disk has a size to load; NUL, CON, a pipe or a serial port would be read
    // as a stream of unknown length.
    if (::GetFileType(handle_) != FILE_TYPE_DISK) {
      ::CloseHandle(handle_);
      throw NotARegularFile(path);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    if (!::GetFileInformationByHandle(handle_, &information) || !::GetFileSizeEx(handle_, &size)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle_);
      throw CannotOpenWindowsError(path, error);
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ::CloseHandle(handle_);
      throw IsADirectory(path);
    }
    size_ = size.QuadPart;
  }
  ~ReadOnlyFile() { ::CloseHandle(handle_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  [[nodiscard]] std::int64_t Size() const { return size_; }

  // Reads up to n bytes from offset; fewer only at the end of the file.
  std::int64_t ReadAt(std::uint8_t* destination, std::int64_t n, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < n) {
      const auto chunk = static_cast<DWORD>(std::min<std::int64_t>(n - done, 1 << 30));
      OVERLAPPED at{};
      const auto position = static_cast<std::uint64_t>(offset + done);
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD got = 0;
      if (!::ReadFile(handle_, destination + done, chunk, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        throw BinxError(ErrorKind::StreamRead);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::int64_t size_ = 0;
};

}  // namespace

FileImage LoadBinxImage(const std::filesystem::path& path) {
  ReadOnlyFile file(path);

  std::array<std::uint8_t, 2> versionWord{};
  if (file.ReadAt(versionWord.data(), 2, 0) < 2) throw BinxError(ErrorKind::StreamRead);
  if (LayoutFor(ReadVersionWord(versionWord)) == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  // The size is the file's own, taken from the open handle: nothing is allocated for bytes
  // that are not there, and no writer can add any meanwhile.
  const std::int64_t size = file.Size();
  FileImage image;
  try {
    image = FileImage(size);
  } catch (const std::bad_alloc&) {
    throw BinxError(ErrorKind::OutOfMemory);
  }
  const std::int64_t got = file.ReadAt(image.MutableBytes().data(), size, 0);
  image.Shrink(got);
  return image;
}

}  // namespace binx::app
