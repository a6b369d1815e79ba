#include "file_loading.h"

#include "path_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::app {

namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw CannotOpenError(path, errno);
    // Opening a directory for reading succeeds on Linux; reading it would not.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd_);
      throw CannotOpenError(path, EISDIR);
    }
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  [[nodiscard]] std::int64_t Size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw BinxError(ErrorKind::StreamRead);
    return static_cast<std::int64_t>(info.st_size);
  }

  // Reads up to n bytes from offset; fewer only at the end of the file.
  std::int64_t ReadAt(std::uint8_t* destination, std::int64_t n, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < n) {
      const std::int64_t chunk = std::min<std::int64_t>(n - done, 1 << 30);
      const ssize_t got = ::pread(fd_, destination + done, static_cast<std::size_t>(chunk), offset + done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw BinxError(ErrorKind::StreamRead);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  int fd_ = -1;
};

}  // namespace

FileImage LoadBinxImage(const std::filesystem::path& path) {
  ReadOnlyFile file(path);

  std::array<std::uint8_t, 2> versionWord{};
  if (file.ReadAt(versionWord.data(), 2, 0) < 2) throw BinxError(ErrorKind::StreamRead);
  if (LayoutFor(ReadVersionWord(versionWord)) == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  const std::int64_t size = file.Size();
  FileImage image;
  try {
    image = FileImage(size);
  } catch (const std::bad_alloc&) {
    throw BinxError(ErrorKind::OutOfMemory);
  }
  const std::int64_t got = file.ReadAt(image.MutableBytes().data(), size, 0);
  // The file may have shrunk since its size was taken; keep what is there.
  image.Shrink(got);
  return image;
}

}  // namespace binx::app
