#include "atomic_save.h"

#include "path_text.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::app {

namespace {

// The new file, removed again unless it has been renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& directory, const std::filesystem::path& shownPath) {
    name_ = (directory / ".binx-deadtime-XXXXXX").string();
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) throw CannotCreateError(shownPath, errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& name() const { return name_; }

  void WriteAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
      const ssize_t written = ::write(fd_, bytes.data() + done, chunk);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw BinxError(ErrorKind::StreamWrite);
      done += static_cast<std::size_t>(written);
    }
  }

  // Flushes to disk: a full disk may only show itself here.
  void SyncAndClose() {
    const int fd = fd_;
    fd_ = -1;
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) throw BinxError(ErrorKind::StreamWrite);
  }

  void MarkCommitted() { committed_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A link at path is followed, so that the file it names is the one replaced.
std::filesystem::path ResolveFinalLink(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) break;
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target = ResolveFinalLink(path);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw CannotCreateError(path, EISDIR);
  // Renaming would replace a file the user may not write; refuse as opening it would.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw CannotCreateError(path, errno);

  TemporaryFile temporary(directory, path);
  temporary.WriteAll(bytes);
  if (exists) {
    ::fchmod(temporary.fd(), existing.st_mode & 07777);
    if (::geteuid() == 0) (void)!::fchown(temporary.fd(), existing.st_uid, existing.st_gid);
  } else {
    ::fchmod(temporary.fd(), NewFileMode());
  }
  temporary.SyncAndClose();
  if (::rename(temporary.name().c_str(), target.c_str()) != 0) {
    throw CannotCreateError(path, errno);
  }
  temporary.MarkCommitted();
  SyncDirectory(directory);
}

}  // namespace binx::app
