#include "file_loading.h"

#include "app_messages.h"
#include "load_save_platform.h"
#include "path_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

namespace binx::app {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Reads up to n bytes from offset; fewer only at the end of the file.
std::int64_t ReadAt(platform::ReadableFile& file, std::uint8_t* destination, std::int64_t n, std::int64_t offset) {
  std::int64_t done = 0;
  while (done < n) {
    const std::int64_t got = file.ReadSome(destination + done, std::min<std::int64_t>(n - done, 1 << 30), offset + done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

FileImage ImageOfSize(std::int64_t size) {
  // Files smaller than a large page take no time to read either way; on the free store they
  // stay in sight of the address sanitizer.
  if (static_cast<std::uint64_t>(size) >= kLargePage) {
    std::unique_ptr<ImageStorage> large = platform::LargePageMemory(static_cast<std::size_t>(size));
    if (large) return FileImage(std::move(large), size);
  }
  try {
    return FileImage(size);
  } catch (const std::bad_alloc&) {
    throw BinxError(ErrorKind::OutOfMemory);
  }
}

}  // namespace

FileImage LoadBinxImage(const std::filesystem::path& path) {
  platform::ReadableFile file(path);
  // A folder opens for reading on Linux, and a FIFO or a device would be read as a stream of
  // unknown length: only a regular file has a size to load.
  if (file.Kind() == platform::FileKind::Folder) throw CannotOpenError(path, EISDIR);
  if (file.Kind() != platform::FileKind::RegularFile) {
    throw BinxError(ErrorKind::CannotOpen,
                    FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), messages::NotARegularFile}));
  }

  std::array<std::uint8_t, 2> versionWord{};
  if (ReadAt(file, versionWord.data(), 2, 0) < 2) throw BinxError(ErrorKind::StreamRead);
  if (LayoutFor(ReadVersionWord(versionWord)) == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  const std::int64_t size = file.Size();
  FileImage image = ImageOfSize(size);
  const std::int64_t got = ReadAt(file, image.MutableBytes().data(), size, 0);
  // The file may have shrunk since its size was taken; keep what is there.
  image.Shrink(got);
  return image;
}

}  // namespace binx::app
