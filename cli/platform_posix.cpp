#include "platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif
#endif

namespace binx::cli::platform {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct FolderAndName {
  std::string Folder;
  std::string Name;
};

// "a/b//c" gives "a/b" and "c", "c" gives "." and "c", "/c" gives "/" and "c", as the save
// splits a path; ".." stays in the folder's part, for the system to resolve through links.
FolderAndName SplitLast(const std::string& text) {
  const std::size_t slash = text.find_last_of('/');
  if (slash == std::string::npos) return {".", text};
  std::size_t end = slash;
  while (end > 0 && text[end - 1] == '/') --end;
  return {end == 0 ? std::string("/") : text.substr(0, end), text.substr(slash + 1)};
}

// vfat and exfat take "A.BINX" for "a.binx" wherever they are; ext4 does so in a folder made
// with the casefold flag only.
bool FoldsCase([[maybe_unused]] int folder) {
#ifndef __linux__
  return false;
#else
  constexpr long kMsdosMagic = 0x4d44;
  constexpr long kExfatMagic = 0x2011BAB0;
  struct statfs system {};
  if (::fstatfs(folder, &system) == 0) {
    const auto type = static_cast<long>(system.f_type);
    if (type == kMsdosMagic || type == kExfatMagic) return true;
  }
  // The flags cannot be read through a descriptor that only locates the folder.
  const Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  return opened && ::ioctl(opened.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
#endif
}

constexpr std::array<int, 2> kStopping{SIGINT, SIGTERM};

static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> stopSignal{0};
std::array<struct sigaction, kStopping.size()> previousStopping;
std::array<bool, kStopping.size()> handledStopping{};

void EndBy(int signal) {
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  ::sigaction(signal, &end, nullptr);
  ::raise(signal);
}

// Only async-signal-safe calls: sigaction, raise, and a lock-free atomic. A save under way has
// its own handler, which removes the save's file and then hands the signal on to this one.
extern "C" void AskToStop(int signal) {
  int none = 0;
  if (!stopSignal.compare_exchange_strong(none, signal)) EndBy(signal);
}

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::uint64_t> SizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<Landing> LandingOf(const std::string& path) {
  FolderAndName next = SplitLast(path);
  Descriptor folder(::open(next.Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::nullopt;
  // The kernel gives up after 40 links; so does the save, which then fails the file.
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (::fstatat(folder.get(), next.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlinkat(folder.get(), next.Name.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) == target.size()) break;
    const std::string text(target.data(), static_cast<std::size_t>(n));
    FolderAndName reached = SplitLast(text);
    Descriptor holder(::openat(text.front() == '/' ? AT_FDCWD : folder.get(), reached.Folder.c_str(),
                               O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!holder) return std::nullopt;
    folder = std::move(holder);
    next = std::move(reached);
  }
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return std::nullopt;
  return Landing{FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                 std::move(next.Name), FoldsCase(folder.get())};
}

bool IsStandardOutput(const std::string& path) {
  struct stat target {};
  struct stat standardOutput {};
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &standardOutput) == 0 &&
         target.st_dev == standardOutput.st_dev && target.st_ino == standardOutput.st_ino;
}

int FolderError(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

StopOnSignal::StopOnSignal() {
  stopSignal.store(0);
  struct sigaction ask {};
  ask.sa_handler = AskToStop;
  sigemptyset(&ask.sa_mask);
  for (const int signal : kStopping) sigaddset(&ask.sa_mask, signal);
  ask.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopping.size(); ++i) {
    handledStopping[i] = false;
    if (::sigaction(kStopping[i], nullptr, &previousStopping[i]) != 0) continue;
    if (previousStopping[i].sa_handler == SIG_IGN) continue;
    handledStopping[i] = ::sigaction(kStopping[i], &ask, nullptr) == 0;
  }
}

StopOnSignal::~StopOnSignal() {
  for (std::size_t i = 0; i < kStopping.size(); ++i) {
    if (handledStopping[i]) ::sigaction(kStopping[i], &previousStopping[i], nullptr);
  }
}

bool StopAsked() { return stopSignal.load() != 0; }

void EndIfStopAsked() {
  if (const int signal = stopSignal.load(); signal != 0) EndBy(signal);
}

// The terminal takes the bytes as they are.
void ShowUtf8OnConsole() {}

}  // namespace binx::cli::platform
