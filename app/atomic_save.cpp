#include "atomic_save.h"

#include "app_messages.h"
#include "path_text.h"
#include "save_signals.h"
#include "save_system_calls.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace binx::app {

namespace {

// A descriptor whose close has nothing to report: paths, folders, files only looked at.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  [[nodiscard]] int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

BinxError CannotCreate(const std::filesystem::path& path, std::string_view reason) {
  return BinxError(ErrorKind::CannotCreate,
                   FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), reason}));
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

struct FolderAndName {
  std::string Folder;
  std::string Name;
};

// "a/b//c" gives "a/b" and "c", "c" gives "." and "c", "/c" gives "/" and "c"; a path ending in
// a slash gives an empty name.
FolderAndName SplitLast(const std::string& text) {
  const std::size_t slash = text.find_last_of('/');
  if (slash == std::string::npos) return {".", text};
  std::size_t end = slash;
  while (end > 0 && text[end - 1] == '/') --end;
  return {end == 0 ? std::string("/") : text.substr(0, end), text.substr(slash + 1)};
}

// Where the output file is, or is to be: a folder opened for working in, its name for messages,
// and the name in it.
struct Place {
  Descriptor Folder;
  std::string FolderText;
  std::string Name;
  bool Exists = false;
  struct stat Info {};
};

std::string ReadLinkAt(int folder, const std::string& name, const std::filesystem::path& shown) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (n < 0) throw CannotCreateError(shown, errno);
  if (static_cast<std::size_t>(n) == target.size()) throw CannotCreateError(shown, ENAMETOOLONG);
  return {target.data(), static_cast<std::size_t>(n)};
}

// The folder and name that path's links lead to, each link read relative to the folder that
// holds it, as the kernel reads it. Working from the folder's descriptor keeps every path the
// system accepts within its limits, however long the folder's own path.
Place Locate(const std::filesystem::path& path) {
  FolderAndName next = SplitLast(path.string());
  Place place;
  place.Folder = Descriptor(::open(next.Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!place.Folder) throw CannotCreateError(path, errno);
  place.FolderText = AbsolutePathText(next.Folder);
  for (int links = 0;; ++links) {
    place.Name = next.Name;
    if (place.Name.empty() || place.Name == "." || place.Name == "..") throw CannotCreateError(path, EISDIR);
    if (::fstatat(place.Folder.get(), place.Name.c_str(), &place.Info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) throw CannotCreateError(path, errno);
      return place;
    }
    if (!S_ISLNK(place.Info.st_mode)) {
      place.Exists = true;
      return place;
    }
    if (links == 40) throw CannotCreateError(path, ELOOP);
    const std::string target = ReadLinkAt(place.Folder.get(), place.Name, path);
    if (target.empty()) throw CannotCreateError(path, ENOENT);
    next = SplitLast(target);
    const bool absolute = target.front() == '/';
    Descriptor folder(::openat(absolute ? AT_FDCWD : place.Folder.get(), next.Folder.c_str(),
                               O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw CannotCreateError(path, errno);
    place.Folder = std::move(folder);
    place.FolderText = AbsolutePathText(absolute ? std::filesystem::path(next.Folder)
                                                 : std::filesystem::path(place.FolderText) / next.Folder);
  }
}

enum class Way { Create, Replace, WriteThrough };

struct Output {
  Way How = Way::Create;
  // What opening path reached, when it reached anything.
  Descriptor Reached;
  struct stat ReachedInfo {};
  Place Where;
};

Output FindOutput(const std::filesystem::path& path) {
  for (int look = 0; look < 3; ++look) {
    Output output;
    // Opened as any program opens a path, so that the kernel follows the links with its own
    // protections (fs.protected_symlinks) and its own limit on loops. O_PATH neither blocks on
    // a FIFO nor wakes a device.
    output.Reached = Descriptor(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (output.Reached) {
      if (::fstat(output.Reached.get(), &output.ReachedInfo) != 0) throw CannotCreateError(path, errno);
      const mode_t type = output.ReachedInfo.st_mode & S_IFMT;
      if (type == S_IFDIR) throw CannotCreateError(path, EISDIR);
      if (type == S_IFSOCK) throw CannotCreate(path, messages::IsASocket);
      // A partition written over by mistake is lost; nobody stores a BINX file on a raw disk.
      if (type == S_IFBLK) throw CannotCreate(path, messages::IsABlockDevice);
      // Renaming over /dev/null or a pipe would replace it; the bytes go through, as cp sends them.
      if (type == S_IFCHR || type == S_IFIFO) {
        output.How = Way::WriteThrough;
        return output;
      }
    } else if (errno != ENOENT) {
      throw CannotCreateError(path, errno);
    }
    // Nothing there, or a link to nothing: then the new file goes where the link points, as
    // the shell's ">" would put it, and the link stays.
    output.Where = Locate(path);
    if (!output.Reached && !output.Where.Exists) {
      output.How = Way::Create;
      return output;
    }
    if (output.Reached && output.Where.Exists && SameFile(output.ReachedInfo, output.Where.Info)) {
      output.How = Way::Replace;
      return output;
    }
    // The path changed between the two looks at it; look again.
  }
  throw CannotCreateError(path, EAGAIN);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  SaveSystemCalls& calls = CurrentSaveSystemCalls();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const ssize_t written = calls.Write(fd, bytes.data() + done, chunk);
    if (written < 0 && errno == EINTR) continue;
    // A full disk, a file-size limit (SIGXFSZ is ignored meanwhile) or an I/O error.
    if (written <= 0) throw BinxError(ErrorKind::StreamWrite);
    done += static_cast<std::size_t>(written);
  }
}

void WriteThrough(const Output& output, const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  SaveSystemCalls& calls = CurrentSaveSystemCalls();
  // Through the descriptor the open reaches the very FIFO or device that was looked at; a FIFO
  // waits here for its reader, as it would for cp.
  int fd = calls.OpenAt(AT_FDCWD, DescriptorPath(output.Reached.get()).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    // No /proc: open the path again and make sure it is still the same thing.
    fd = calls.OpenAt(AT_FDCWD, path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !SameFile(info, output.ReachedInfo))) {
      calls.Close(fd);
      throw CannotCreateError(path, EAGAIN);
    }
  }
  if (fd < 0) throw CannotCreateError(path, errno);
  try {
    WriteAll(fd, bytes);
  } catch (...) {
    calls.Close(fd);
    throw;
  }
  if (calls.Close(fd) != 0) throw BinxError(ErrorKind::StreamWrite);
}

std::string TemporaryName() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = ".binx-deadtime-";
  for (int i = 0; i < 6; ++i) name += letters[random() % letters.size()];
  return name;
}

// The new file. It has no name while it is written where the file system offers O_TMPFILE,
// so that nothing is left of it however the program ends; elsewhere it has a hidden name of
// its own, removed on every way out but SIGKILL.
class NewFile {
 public:
  NewFile(const Place& place, const std::filesystem::path& shown, mode_t mode, SaveSignals& signals)
      : calls_(CurrentSaveSystemCalls()), place_(place), shown_(shown), signals_(signals) {
    fd_ = calls_.OpenAt(place_.Folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // EISDIR: a kernel that predates O_TMPFILE takes it for O_DIRECTORY.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
      OpenNamed(mode);
    } else if (fd_ < 0) {
      throw CreateFailure(errno);
    }
  }

  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporaryName_.empty()) {
      const HeldSignals held;
      ::unlinkat(place_.Folder.get(), temporaryName_.c_str(), 0);
      signals_.Forget();
    }
  }

  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }

  // Flushes the file to disk (a full disk may only show itself here), closes it, and then
  // gives it place's name in one step, replacing what had it.
  void Commit() {
    if (calls_.Fsync(fd_) != 0) throw BinxError(ErrorKind::StreamWrite);
    // Linux cannot rename an unnamed file over another: it gets a hidden name for an instant.
    if (temporaryName_.empty()) LinkNamed();
    if (calls_.Close(std::exchange(fd_, -1)) != 0) throw BinxError(ErrorKind::StreamWrite);
    const HeldSignals held;
    if (calls_.RenameAt(place_.Folder.get(), temporaryName_.c_str(), place_.Folder.get(), place_.Name.c_str()) != 0) {
      throw CreateFailure(errno);
    }
    temporaryName_.clear();
    signals_.Forget();
  }

 private:
  BinxError CreateFailure(int errorNumber) const {
    // The output itself was writable (or is not there yet): the folder is what refuses.
    if (errorNumber == EACCES) {
      return CannotCreate(shown_, FormatMessage(messages::NoPermissionInFolder, {place_.FolderText}));
    }
    return CannotCreateError(shown_, errorNumber);
  }

  void OpenNamed(mode_t mode) {
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      const HeldSignals held;
      if (held.ProgramEnding()) throw CannotCreateError(shown_, EINTR);
      fd_ = calls_.OpenAt(place_.Folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        Named(name);
        return;
      }
      if (errno != EEXIST) throw CreateFailure(errno);
    }
    throw CannotCreateError(shown_, EEXIST);
  }

  void LinkNamed() {
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      const HeldSignals held;
      if (held.ProgramEnding()) throw CannotCreateError(shown_, EINTR);
      int linked = calls_.LinkAt(AT_FDCWD, DescriptorPath(fd_).c_str(), place_.Folder.get(), name.c_str(), AT_SYMLINK_FOLLOW);
      // Without /proc; kernels before 6.10 allow this to root alone.
      if (linked != 0 && errno == ENOENT) linked = calls_.LinkAt(fd_, "", place_.Folder.get(), name.c_str(), AT_EMPTY_PATH);
      if (linked == 0) {
        Named(name);
        return;
      }
      if (errno != EEXIST) throw CreateFailure(errno);
    }
    throw CannotCreateError(shown_, EEXIST);
  }

  // With the signals held, so that a signal removes the name exactly when it exists.
  void Named(const std::string& name) {
    temporaryName_ = name;
    signals_.Record(place_.Folder.get(), temporaryName_.c_str());
  }

  SaveSystemCalls& calls_;
  const Place& place_;
  const std::filesystem::path& shown_;
  SaveSignals& signals_;
  int fd_ = -1;
  std::string temporaryName_;
};

// A file system without extended attributes, or one that holds some back (trusted.* from
// anyone but root, security.* the system sets itself), keeps the file without them; only an
// attribute refused for want of room or by a failing disk fails the save.
void CopyExtendedAttributes(int from, int to) {
  // The old file is known by an O_PATH descriptor, which the f*xattr calls refuse before
  // Linux 6.13; through /proc the path calls reach the same file.
  const std::string source = DescriptorPath(from);
  std::vector<char> names(4096);
  ssize_t listed = 0;
  while ((listed = ::listxattr(source.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 2);
  }
  if (listed <= 0) return;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed); at += std::char_traits<char>::length(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const ssize_t size = ::getxattr(source.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(source.c_str(), name, value.data(), value.size());
    if (got < 0) continue;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EIO)) {
      throw BinxError(ErrorKind::StreamWrite);
    }
  }
}

// Mode, owner and extended attributes (POSIX ACLs among them) of the file being replaced.
void KeepAttributes(int from, const struct stat& old, int to) {
  // Only root may give a file away; anyone may keep a group they belong to.
  if (::fchown(to, old.st_uid, old.st_gid) != 0) (void)!::fchown(to, static_cast<uid_t>(-1), old.st_gid);
  CopyExtendedAttributes(from, to);
  // After the owner, whose change clears set-user-ID and set-group-ID, and after an ACL, whose
  // mask this sets again to the same bits. A file system without modes (vfat) refuses, and the
  // file keeps that file system's own.
  (void)::fchmod(to, old.st_mode & 07777);
}

// Makes the rename itself last. A folder that cannot be opened for reading cannot be synced;
// a file system that cannot sync folders says EINVAL.
void SyncFolder(int folder) {
  const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return;
  if (CurrentSaveSystemCalls().Fsync(readable.get()) != 0 && errno != EINVAL) throw BinxError(ErrorKind::StreamWrite);
}

}  // namespace

void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  SaveSignals signals;
  const Output output = FindOutput(path);
  if (output.How == Way::WriteThrough) {
    WriteThrough(output, path, bytes);
    return;
  }
  const Place& place = output.Where;
  const bool replacing = output.How == Way::Replace;
  // Renaming needs only the folder: a file the user may not write would be replaced all the same.
  if (replacing && ::faccessat(place.Folder.get(), place.Name.c_str(), W_OK, AT_EACCESS) != 0) {
    throw CannotCreateError(path, errno);
  }
  // A new output gets 0666 less the umask (or the folder's default ACL), as any new file does.
  NewFile file(place, path, replacing ? 0600 : 0666, signals);
  WriteAll(file.fd(), bytes);
  if (replacing) KeepAttributes(output.Reached.get(), output.ReachedInfo, file.fd());
  file.Commit();
  SyncFolder(place.Folder.get());
}

}  // namespace binx::app
