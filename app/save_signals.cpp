#include "save_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace binx::app {

namespace {

constexpr std::array<int, 3> kEnding{SIGINT, SIGTERM, SIGHUP};

// The handler may only touch lock-free atomics and plain data that nobody writes meanwhile.
static_assert(std::atomic<int>::is_always_lock_free);

enum SlotState : int { Free, Taken, Recorded };

// One save's file to remove. Name and folder are written only while the state is not
// Recorded, and the handler reads them only once it has seen Recorded.
struct Slot {
  std::atomic<int> State{Free};
  int Folder = -1;
  char Name[64] = {};
};

std::array<Slot, SaveSignals::MaxSaves> slots;

// How many threads are inside a HeldSignals, and how many handlers are running. A handler
// announces itself before it waits for the first to drop to zero; a thread entering
// HeldSignals counts itself before it looks at the second. With both sequentially consistent,
// either the handler sees the thread and waits for it, or the thread sees the handler and
// makes no file.
std::atomic<int> holding{0};
std::atomic<int> ending{0};

// Written under takeover while no save runs, before the handler is installed.
std::mutex takeover;
std::condition_variable slotFreed;
int saves = 0;
struct sigaction previousEnding[kEnding.size()];
bool handled[kEnding.size()];
struct sigaction previousFileSize;

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEnding) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlinkat, sigaction, raise, and lock-free atomics.
extern "C" void RemoveRecordedFilesAndEnd(int signal) {
  const int savedErrno = errno;
  ending.fetch_add(1);
  // The threads inside HeldSignals are making or removing a name: a few system calls.
  while (holding.load() != 0) {
  }
  for (Slot& slot : slots) {
    if (slot.State.load() == Recorded) ::unlinkat(slot.Folder, slot.Name, 0);
  }
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (kEnding[i] == signal) ::sigaction(signal, &previousEnding[i], nullptr);
  }
  // Held until this handler returns, then delivered with the disposition just restored.
  ::raise(signal);
  // Only a handler of the program's own returns to here; the saves may go on.
  ending.fetch_sub(1);
  errno = savedErrno;
}

void TakeOver() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &previousFileSize);

  struct sigaction remove {};
  remove.sa_handler = RemoveRecordedFilesAndEnd;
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

void GiveBack() {
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (handled[i]) ::sigaction(kEnding[i], &previousEnding[i], nullptr);
  }
  ::sigaction(SIGXFSZ, &previousFileSize, nullptr);
}

}  // namespace

SaveSignals::SaveSignals() : slot_(0) {
  std::unique_lock lock(takeover);
  // The first save takes the signals over, and the last gives them back: a save that ended
  // first must not restore SIGXFSZ under one still writing.
  if (saves++ == 0) TakeOver();
  for (;;) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].State.load() == Free) {
        slots[i].State.store(Taken);
        slot_ = i;
        return;
      }
    }
    slotFreed.wait(lock);
  }
}

SaveSignals::~SaveSignals() {
  Forget();
  const std::lock_guard lock(takeover);
  slots[slot_].State.store(Free);
  if (--saves == 0) GiveBack();
  slotFreed.notify_one();
}

void SaveSignals::Record(int folder, const char* name) {
  Slot& slot = slots[slot_];
  slot.State.store(Taken);
  slot.Folder = folder;
  std::strncpy(slot.Name, name, sizeof slot.Name - 1);
  slot.Name[sizeof slot.Name - 1] = '\0';
  slot.State.store(Recorded);
}

void SaveSignals::Forget() { slots[slot_].State.store(Taken); }

HeldSignals::HeldSignals() {
  const sigset_t endingSignals = EndingSet();
  ::pthread_sigmask(SIG_BLOCK, &endingSignals, &saved_);
  holding.fetch_add(1);
}

HeldSignals::~HeldSignals() {
  holding.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool HeldSignals::ProgramEnding() const { return ending.load() != 0; }

}  // namespace binx::app
