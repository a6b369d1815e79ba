#include "save_signals.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace binx::app {

namespace {

constexpr std::array<int, 3> kEnding{SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so only plain data; the name is complete before recorded is set.
struct sigaction previousEnding[kEnding.size()];
bool handled[kEnding.size()];
struct sigaction previousFileSize;
volatile sig_atomic_t recorded = 0;
int recordedFolder = -1;
char recordedName[64];

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEnding) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlinkat, sigaction, raise.
extern "C" void RemoveRecordedFileAndEnd(int signal) {
  const int savedErrno = errno;
  if (recorded != 0) {
    ::unlinkat(recordedFolder, recordedName, 0);
    recorded = 0;
  }
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (kEnding[i] == signal) ::sigaction(signal, &previousEnding[i], nullptr);
  }
  // Held until this handler returns, then delivered with the disposition just restored.
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

SaveSignals::SaveSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &previousFileSize);

  struct sigaction remove {};
  remove.sa_handler = RemoveRecordedFileAndEnd;
  remove.sa_mask = EndingSet();
  remove.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    handled[i] = false;
    if (::sigaction(kEnding[i], nullptr, &previousEnding[i]) != 0) continue;
    // nohup and a shell's background jobs ignore some of them; that choice stands.
    if (previousEnding[i].sa_handler == SIG_IGN) continue;
    handled[i] = ::sigaction(kEnding[i], &remove, nullptr) == 0;
  }
}

SaveSignals::~SaveSignals() {
  Forget();
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (handled[i]) ::sigaction(kEnding[i], &previousEnding[i], nullptr);
  }
  ::sigaction(SIGXFSZ, &previousFileSize, nullptr);
}

void SaveSignals::Record(int folder, const char* name) {
  recorded = 0;
  recordedFolder = folder;
  std::strncpy(recordedName, name, sizeof recordedName - 1);
  recordedName[sizeof recordedName - 1] = '\0';
  recorded = 1;
}

void SaveSignals::Forget() { recorded = 0; }

HeldSignals::HeldSignals() {
  const sigset_t ending = EndingSet();
  ::pthread_sigmask(SIG_BLOCK, &ending, &saved_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace binx::app
