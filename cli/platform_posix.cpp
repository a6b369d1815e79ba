#include "platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::cli::platform {

namespace {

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

}  // namespace binx::cli::platform
