#include "load_save_platform.h"

#include "app_messages.h"
#include "path_text.h"
#include "save_signals.h"
#include "save_system_calls.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

namespace binx::app::platform {

namespace {

FileKind KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileKind::RegularFile;
    case S_IFDIR:
      return FileKind::Folder;
    case S_IFSOCK:
      return FileKind::Socket;
    case S_IFBLK:
      return FileKind::BlockDevice;
    default:
      return FileKind::Stream;
  }
}

}  // namespace

ReadableFile::ReadableFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0) {
    const int error = errno;
    // A socket does not open at all ("No such device or address").
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      kind_ = FileKind::Socket;
      return;
    }
    throw CannotOpenError(path, error);
  }
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    throw CannotOpenError(path, error);
  }
  kind_ = KindOf(info.st_mode);
  if (kind_ != FileKind::RegularFile) {
    ::close(fd);
    return;
  }
  native_ = fd;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<std::int64_t>(info.st_size);
}

ReadableFile::~ReadableFile() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

std::int64_t ReadableFile::ReadSome(std::uint8_t* destination, std::int64_t n, std::int64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(native_), destination, static_cast<std::size_t>(n), offset);
    if (got >= 0) return got;
    if (errno != EINTR) throw BinxError(ErrorKind::StreamRead);
  }
}

namespace {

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

}  // namespace

// Each fresh 4 KiB page costs a fault that is dear on a virtual machine (a 95 MiB file took
// 0.4 s to read into malloc'ed memory, mostly in the kernel); a huge page costs one fault for
// 512 of them.
std::unique_ptr<ImageStorage> LargePageMemory(std::size_t size) {
  const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
  // Mapped a huge page larger than needed, then trimmed to a start on a huge-page boundary:
  // the kernel backs only aligned 2 MiB stretches with huge pages.
  void* reserved = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) {
    // No room: the free store would fail the same way, or worse, under a sanitizer.
    if (errno == ENOMEM) throw BinxError(ErrorKind::OutOfMemory);
    return nullptr;
  }
  const auto base = reinterpret_cast<std::uintptr_t>(reserved);
  const std::uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
  if (start > base) ::munmap(reserved, start - base);
  const std::uintptr_t tail = base + length + kHugePage - (start + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(start + length), tail);
  // Without transparent huge pages the advice fails and the mapping works with small pages.
  (void)::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return std::make_unique<Mapping>(reinterpret_cast<void*>(start), length);
}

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

Written WriteSome(int fd, const std::uint8_t* bytes, std::size_t n) {
  const ssize_t written = CurrentSaveSystemCalls().Write(fd, bytes, n);
  if (written < 0 && errno == EINTR) return {0, true};
  return {written > 0 ? static_cast<std::size_t>(written) : 0, false};
}

}  // namespace

struct Destination::Parts {
  SaveSignals Signals;
  FileKind Kind = FileKind::Nothing;
  std::filesystem::path Shown;
  // What opening the path reached, when it reached anything.
  Descriptor Reached;
  struct stat ReachedInfo {};
  Place Where;
};

Destination::Destination(const std::filesystem::path& path) : parts_(std::make_unique<Parts>()) {
  Parts& parts = *parts_;
  parts.Shown = path;
  for (int look = 0; look < 3; ++look) {
    // Opened as any program opens a path, so that the kernel follows the links with its own
    // protections (fs.protected_symlinks) and its own limit on loops. O_PATH neither blocks on
    // a FIFO nor wakes a device.
    parts.Reached = Descriptor(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (parts.Reached) {
      if (::fstat(parts.Reached.get(), &parts.ReachedInfo) != 0) throw CannotCreateError(path, errno);
      parts.Kind = KindOf(parts.ReachedInfo.st_mode);
      if (parts.Kind != FileKind::RegularFile) return;
    } else if (errno != ENOENT) {
      throw CannotCreateError(path, errno);
    }
    // Nothing there, or a link to nothing: then the new file goes where the link points, as
    // the shell's ">" would put it, and the link stays.
    parts.Where = Locate(path);
    if (!parts.Reached && !parts.Where.Exists) {
      parts.Kind = FileKind::Nothing;
      return;
    }
    if (parts.Reached && parts.Where.Exists && SameFile(parts.ReachedInfo, parts.Where.Info)) return;
    // The path changed between the two looks at it; look again.
  }
  throw CannotCreateError(path, EAGAIN);
}

Destination::~Destination() = default;

FileKind Destination::Kind() const { return parts_->Kind; }

void Destination::CheckReplaceable() const {
  if (::faccessat(parts_->Where.Folder.get(), parts_->Where.Name.c_str(), W_OK, AT_EACCESS) != 0) {
    throw CannotCreateError(parts_->Shown, errno);
  }
}

// A folder that cannot be opened for reading cannot be synced; a file system that cannot sync
// folders says EINVAL.
void Destination::SyncFolder() const {
  const Descriptor readable(::openat(parts_->Where.Folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return;
  if (CurrentSaveSystemCalls().Fsync(readable.get()) != 0 && errno != EINVAL) throw BinxError(ErrorKind::StreamWrite);
}

StreamOutput::StreamOutput(const Destination& destination, bool waitForReader) {
  const Destination::Parts& parts = *destination.parts_;
  SaveSystemCalls& calls = CurrentSaveSystemCalls();
  // A FIFO opened without blocking fails at once with ENXIO when nobody reads it; a device is
  // opened as cp opens it.
  const bool fifo = S_ISFIFO(parts.ReachedInfo.st_mode);
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
  // Through the descriptor the open reaches the very FIFO or device that was looked at.
  const auto openOnce = [&] {
    int fd = calls.OpenAt(AT_FDCWD, DescriptorPath(parts.Reached.get()).c_str(), flags, 0);
    if (fd < 0 && errno == ENOENT) {
      // No /proc: open the path again and make sure it is still the same thing.
      fd = calls.OpenAt(AT_FDCWD, parts.Shown.c_str(), flags, 0);
      struct stat info {};
      if (fd >= 0 && (::fstat(fd, &info) != 0 || !SameFile(info, parts.ReachedInfo))) {
        calls.Close(fd);
        throw CannotCreateError(parts.Shown, EAGAIN);
      }
    }
    return fd;
  };
  int fd = openOnce();
  // A FIFO's reader is waited for by asking again, not in a blocking open: that would go on
  // through every signal (they restart it), and a stopped batch must not wait for ever.
  while (fifo && waitForReader && fd < 0 && errno == ENXIO) {
    if (WaitingForReadersGivenUp()) throw CannotCreateError(parts.Shown, EINTR);
    struct timespec pause {0, 10'000'000};
    ::nanosleep(&pause, nullptr);
    fd = openOnce();
  }
  if (fd < 0) throw CannotCreateError(parts.Shown, errno);
  // Once a reader is there, the writes wait for it as they would for cp's.
  if ((flags & O_NONBLOCK) != 0) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  }
  native_ = fd;
}

StreamOutput::~StreamOutput() {
  if (native_ >= 0) CurrentSaveSystemCalls().Close(static_cast<int>(native_));
}

Written StreamOutput::Write(const std::uint8_t* bytes, std::size_t n) { return WriteSome(static_cast<int>(native_), bytes, n); }

// What went through is all there is of the file: its line is due once it is closed.
bool StreamOutput::Close() {
  if (CurrentSaveSystemCalls().Close(static_cast<int>(std::exchange(native_, -1))) != 0) return false;
  const HeldSignals held;
  StoredLineDue();
  return true;
}

namespace {

std::string TemporaryName() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = ".binx-deadtime-";
  for (int i = 0; i < 6; ++i) name += letters[random() % letters.size()];
  return name;
}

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

}  // namespace

// It has no name while it is written where the file system offers O_TMPFILE, so that nothing
// is left of it however the program ends; elsewhere its hidden name is removed on every way
// out but SIGKILL, a signal included.
struct NewFile::Parts {
  explicit Parts(Destination::Parts& destination)
      : Calls(CurrentSaveSystemCalls()),
        Old(destination),
        Where(destination.Where),
        Shown(destination.Shown),
        Signals(destination.Signals) {}

  BinxError CreateFailure(int errorNumber) const {
    // The output itself was writable (or is not there yet): the folder is what refuses.
    if (errorNumber == EACCES) {
      return BinxError(ErrorKind::CannotCreate,
                       FormatMessage(messages::CannotCreateFile,
                                     {AbsolutePathText(Shown), FormatMessage(messages::NoPermissionInFolder, {Where.FolderText})}));
    }
    return CannotCreateError(Shown, errorNumber);
  }

  void OpenNamed(mode_t mode) {
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      const HeldSignals held;
      if (held.ProgramEnding()) throw CannotCreateError(Shown, EINTR);
      Fd = Calls.OpenAt(Where.Folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (Fd >= 0) {
        Named(name);
        return;
      }
      if (errno != EEXIST) throw CreateFailure(errno);
    }
    throw CannotCreateError(Shown, EEXIST);
  }

  void LinkNamed() {
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      const HeldSignals held;
      if (held.ProgramEnding()) throw CannotCreateError(Shown, EINTR);
      int linked = Calls.LinkAt(AT_FDCWD, DescriptorPath(Fd).c_str(), Where.Folder.get(), name.c_str(), AT_SYMLINK_FOLLOW);
      // Without /proc; kernels before 6.10 allow this to root alone.
      if (linked != 0 && errno == ENOENT) linked = Calls.LinkAt(Fd, "", Where.Folder.get(), name.c_str(), AT_EMPTY_PATH);
      if (linked == 0) {
        Named(name);
        return;
      }
      if (errno != EEXIST) throw CreateFailure(errno);
    }
    throw CannotCreateError(Shown, EEXIST);
  }

  // With the signals held, so that a signal removes the name exactly when it exists.
  void Named(const std::string& name) {
    HiddenName = name;
    Signals.Record(Where.Folder.get(), HiddenName.c_str());
  }

  SaveSystemCalls& Calls;
  const Destination::Parts& Old;
  const Place& Where;
  const std::filesystem::path& Shown;
  SaveSignals& Signals;
  int Fd = -1;
  std::string HiddenName;
};

NewFile::NewFile(const Destination& destination, bool replacing)
    : parts_(std::make_unique<Parts>(*destination.parts_)) {
  Parts& parts = *parts_;
  // A new output gets 0666 less the umask (or the folder's default ACL), as any new file does;
  // a replacing one shows nobody else the bytes until it has the old file's mode.
  const mode_t mode = replacing ? 0600 : 0666;
  parts.Fd = parts.Calls.OpenAt(parts.Where.Folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  // EISDIR: a kernel that predates O_TMPFILE takes it for O_DIRECTORY.
  if (parts.Fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    parts.OpenNamed(mode);
  } else if (parts.Fd < 0) {
    throw parts.CreateFailure(errno);
  }
}

NewFile::~NewFile() {
  Parts& parts = *parts_;
  if (parts.Fd >= 0) ::close(parts.Fd);
  if (!parts.HiddenName.empty()) {
    const HeldSignals held;
    ::unlinkat(parts.Where.Folder.get(), parts.HiddenName.c_str(), 0);
    parts.Signals.Forget();
  }
}

Written NewFile::Write(const std::uint8_t* bytes, std::size_t n) { return WriteSome(parts_->Fd, bytes, n); }

void NewFile::KeepAttributesOfTheOldFile() {
  const int to = parts_->Fd;
  const struct stat& old = parts_->Old.ReachedInfo;
  // Only root may give a file away; anyone may keep a group they belong to.
  if (::fchown(to, old.st_uid, old.st_gid) != 0) (void)!::fchown(to, static_cast<uid_t>(-1), old.st_gid);
  CopyExtendedAttributes(parts_->Old.Reached.get(), to);
  // After the owner, whose change clears set-user-ID and set-group-ID, and after an ACL, whose
  // mask this sets again to the same bits. A file system without modes (vfat) refuses, and the
  // file keeps that file system's own.
  (void)::fchmod(to, old.st_mode & 07777);
}

bool NewFile::Flush() { return parts_->Calls.Fsync(parts_->Fd) == 0; }

void NewFile::TakeTheName() {
  Parts& parts = *parts_;
  // Linux cannot rename an unnamed file over another: it gets a hidden name for an instant.
  if (parts.HiddenName.empty()) parts.LinkNamed();
  if (parts.Calls.Close(std::exchange(parts.Fd, -1)) != 0) throw BinxError(ErrorKind::StreamWrite);
  const HeldSignals held;
  if (parts.Calls.RenameAt(parts.Where.Folder.get(), parts.HiddenName.c_str(), parts.Where.Folder.get(),
                           parts.Where.Name.c_str()) != 0) {
    throw parts.CreateFailure(errno);
  }
  StoredLineDue();
  parts.HiddenName.clear();
  parts.Signals.Forget();
}

std::optional<Landing> LandingOf(const std::filesystem::path& path) {
  try {
    const Place place = Locate(path);
    struct stat folder {};
    if (::fstat(place.Folder.get(), &folder) != 0) return std::nullopt;
    return Landing{static_cast<std::uint64_t>(folder.st_dev), static_cast<std::uint64_t>(folder.st_ino), place.Name};
  } catch (const BinxError&) {
    return std::nullopt;
  }
}

namespace {

// The code point that starts at text[at] and how many bytes it takes; 0 bytes where they are
// not UTF-8 (a stray or overlong byte, a surrogate), which then stand for themselves.
struct CodePoint {
  char32_t Value = 0;
  std::size_t Bytes = 0;
};

CodePoint DecodeAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3Fu);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The program's own locale may be "C", whose tables know ASCII alone; C.UTF-8 is built into
// the C library since glibc 2.35.
locale_t UnicodeLetters() {
  static const locale_t letters = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return letters;
}

// 64 bits of the system's randomness in hexadecimal digits, which no file system folds.
std::string RandomDigits() {
  std::random_device random;
  const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
  static constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(bits >> shift) & 0xF];
  return text;
}

constexpr std::string_view kProbeStart = ".binx-deadtime-probe-";
constexpr std::size_t kProbePrefixLength = kProbeStart.size() + 16 + 1;

std::string ProbePrefix() { return std::string(kProbeStart) + RandomDigits() + "-"; }

}  // namespace

std::string CaseFoldedName(const std::string& name) {
  const locale_t letters = UnicodeLetters();
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const CodePoint c = DecodeAt(name, at);
    if (c.Bytes == 0) {
      folded += name[at++];
      continue;
    }
    at += c.Bytes;
    if (c.Value < 0x80) {
      const char ascii = static_cast<char>(c.Value);
      folded += ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii;
    } else if (letters == static_cast<locale_t>(nullptr)) {
      AppendUtf8(folded, c.Value);
    } else {
      const wint_t upper = ::towupper_l(static_cast<wint_t>(c.Value), letters);
      AppendUtf8(folded, static_cast<char32_t>(::towlower_l(upper, letters)));
    }
  }
  return folded;
}

ProbeAnswer ProbeNames(const std::filesystem::path& path, const std::string& a, const std::string& b) {
  Place place;
  try {
    place = Locate(path);
  } catch (const BinxError&) {
    return ProbeAnswer::CannotCreate;
  }
  const int folder = place.Folder.get();
  // Some file systems refuse a name beyond their limit with another reason (fusefat: EPERM).
  struct statfs system {};
  const std::size_t longest = ::fstatfs(folder, &system) == 0 && system.f_namelen > 0
                                  ? static_cast<std::size_t>(system.f_namelen)
                                  : std::size_t{NAME_MAX};
  if (kProbePrefixLength + std::max(a.size(), b.size()) > longest) return ProbeAnswer::NameTooLong;
  SaveSignals signals;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string prefix = ProbePrefix();
    const std::string made = prefix + a;
    const std::string other = prefix + b;
    Descriptor probe;
    int error = 0;
    {
      const HeldSignals held;
      if (held.ProgramEnding()) return ProbeAnswer::CannotCreate;
      probe = Descriptor(::openat(folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (probe) {
        signals.Record(folder, made.c_str());
      } else {
        error = errno;
      }
    }
    if (!probe) {
      if (error == EEXIST) continue;
      return error == ENAMETOOLONG ? ProbeAnswer::NameTooLong : ProbeAnswer::CannotCreate;
    }
    const std::string token = RandomDigits();
    const bool written = ::write(probe.get(), token.data(), token.size()) == static_cast<ssize_t>(token.size());
    struct stat madeInfo {};
    const bool madeKnown = ::fstat(probe.get(), &madeInfo) == 0;
    probe = Descriptor();
    ProbeAnswer answer = ProbeAnswer::TwoNames;
    struct stat otherInfo {};
    if (::fstatat(folder, other.c_str(), &otherInfo, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENAMETOOLONG) answer = ProbeAnswer::NameTooLong;
    } else if (madeKnown && SameFile(madeInfo, otherInfo)) {
      answer = ProbeAnswer::OneName;
    } else if (written) {
      // A FUSE file system numbers each name it is asked for anew: the file is known by what
      // was written into it. Not by removing it under the other name: exfat-fuse ends when a
      // file is removed under a name it was not opened by.
      const Descriptor found(::openat(folder, other.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      std::string read(token.size() + 1, '\0');
      if (found && ::read(found.get(), read.data(), read.size()) == static_cast<ssize_t>(token.size()) &&
          read.compare(0, token.size(), token) == 0) {
        answer = ProbeAnswer::OneName;
      }
    }
    {
      const HeldSignals held;
      ::unlinkat(folder, made.c_str(), 0);
      signals.Forget();
    }
    return answer;
  }
  return ProbeAnswer::CannotCreate;
}

}  // namespace binx::app::platform
