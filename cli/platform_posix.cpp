#include "platform.h"

#include "app/save_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <ostream>
#include <climits>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::cli::platform {

namespace {

// SIGHUP too: a closed terminal asks the batch to stop as Ctrl+C does, and the lines of the
// files stored go out (where they still can) before it ends.
constexpr std::array<int, 3> kStopping{SIGINT, SIGTERM, SIGHUP};

static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> stopSignal{0};
std::array<struct sigaction, kStopping.size()> previousStopping;
std::array<bool, kStopping.size()> handledStopping{};

// The named files of the saves under way go, and the lines of the files stored come out first.
void EndBy(int signal) {
  app::BeforeEndingBySignal();
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  ::sigaction(signal, &end, nullptr);
  ::raise(signal);
}

// Only async-signal-safe calls (those of EndBy, and lock-free atomics). A save under way has its
// own handler, which hands the signal on to this one.
extern "C" void AskToStop(int signal) {
  int none = 0;
  if (!stopSignal.compare_exchange_strong(none, signal)) EndBy(signal);
  app::GiveUpWaitingForReaders();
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

std::optional<std::string> StandardOutputPath() { return "/dev/stdout"; }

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

void EndIfStopAsked(std::ostream&) {
  if (const int signal = stopSignal.load(); signal != 0) EndBy(signal);
}

struct StoredLine::Parts {
  Parts(int fd, std::string text) : Line(fd, std::move(text)) {}
  app::StoredLine Line;
};

StoredLine::StoredLine(bool toStandardError, std::string text)
    : toStandardError_(toStandardError),
      parts_(std::make_unique<Parts>(toStandardError ? STDERR_FILENO : STDOUT_FILENO, std::move(text))) {}

StoredLine::~StoredLine() = default;

// Past the stream's buffer, straight to the descriptor, as a signal's handler would write it.
void StoredLine::WriteTo(std::ostream& stream) {
  stream.flush();
  if (!parts_->Line.Write()) stream.setstate(std::ios::badbit);
}

SystemNames NamesOfSystem() { return {PATH_MAX - 1, false, nullptr, {}}; }

void ReadStandardInputAsBytes() {}

}  // namespace binx::cli::platform
