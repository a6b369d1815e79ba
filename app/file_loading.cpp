#include "file_loading.h"

#include "app_messages.h"
#include "path_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::app {

namespace {

BinxError NotARegularFile(const std::filesystem::path& path) {
  return BinxError(ErrorKind::CannotOpen,
                   FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), messages::NotARegularFile}));
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0) {
      const int error = errno;
      // A socket does not open at all ("No such device or address").
      if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) throw NotARegularFile(path);
      throw CannotOpenError(path, error);
    }
    if (::fstat(fd_, &info) != 0) {
      const int error = errno;
      ::close(fd_);
      throw CannotOpenError(path, error);
    }
    // A directory opens for reading on Linux, and a FIFO or a device would be read as a stream
    // of unknown length: only a regular file has a size to load.
    if (!S_ISREG(info.st_mode)) {
      ::close(fd_);
      if (S_ISDIR(info.st_mode)) throw CannotOpenError(path, EISDIR);
      throw NotARegularFile(path);
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<std::int64_t>(info.st_size);
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The size when the file was opened.
  [[nodiscard]] std::int64_t Size() const { return size_; }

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
  std::int64_t size_ = 0;
};

constexpr std::size_t kHugePage = std::size_t{2} << 20;

class Mapping final : public ImageStorage {
 public:
  Mapping(void* start, std::size_t length) : start_(start), length_(length) {}
  ~Mapping() override { ::munmap(start_, length_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  std::uint8_t* Data() override { return static_cast<std::uint8_t*>(start_); }

 private:
  void* start_;
  std::size_t length_;
};

// Memory of 2 MiB pages where the kernel has them. Each fresh 4 KiB page costs a fault that is
// dear on a virtual machine (a 95 MiB file took 0.4 s to read into malloc'ed memory, mostly in
// the kernel); a huge page costs one fault for 512 of them. Null, with errno, when there is no
// mapping to be had.
std::unique_ptr<ImageStorage> HugePageMemory(std::size_t size) {
  const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
  // Mapped a huge page larger than needed, then trimmed to a start on a huge-page boundary:
  // the kernel backs only aligned 2 MiB stretches with huge pages.
  void* reserved = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(reserved);
  const std::uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
  if (start > base) ::munmap(reserved, start - base);
  const std::uintptr_t tail = base + length + kHugePage - (start + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(start + length), tail);
  // Without transparent huge pages the advice fails and the mapping works with small pages.
  (void)::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return std::make_unique<Mapping>(reinterpret_cast<void*>(start), length);
}

FileImage ImageOfSize(std::int64_t size) {
  // Files smaller than a huge page take no time to read either way; on the free store they stay
  // in sight of the address sanitizer.
  if (static_cast<std::uint64_t>(size) >= kHugePage) {
    std::unique_ptr<ImageStorage> mapped = HugePageMemory(static_cast<std::size_t>(size));
    if (mapped) return FileImage(std::move(mapped), size);
    // No room: the free store would fail the same way, or worse, under a sanitizer.
    if (errno == ENOMEM) throw BinxError(ErrorKind::OutOfMemory);
  }
  try {
    return FileImage(size);
  } catch (const std::bad_alloc&) {
    throw BinxError(ErrorKind::OutOfMemory);
  }
}

}  // namespace

FileImage LoadBinxImage(const std::filesystem::path& path) {
  ReadOnlyFile file(path);

  std::array<std::uint8_t, 2> versionWord{};
  if (file.ReadAt(versionWord.data(), 2, 0) < 2) throw BinxError(ErrorKind::StreamRead);
  if (LayoutFor(ReadVersionWord(versionWord)) == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  const std::int64_t size = file.Size();
  FileImage image = ImageOfSize(size);
  const std::int64_t got = file.ReadAt(image.MutableBytes().data(), size, 0);
  // The file may have shrunk since its size was taken; keep what is there.
  image.Shrink(got);
  return image;
}

}  // namespace binx::app
