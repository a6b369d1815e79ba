#include "save_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace binx::app {

namespace {

constexpr std::array<int, 3> kEnding{SIGINT, SIGTERM, SIGHUP};

// The handler may only touch lock-free atomics and plain data that nobody writes meanwhile.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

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

// One stored file's line. Fd, Text and Size are written only while the state is Free, and a
// handler reads them only once it has seen Due; Generation tells the thread that made a line
// whether the slot still holds it.
enum LineState : int { LineFree, LineMade, LineDue, LineWritten };

struct LineSlot {
  std::atomic<int> State{LineFree};
  std::atomic<std::uint64_t> Generation{0};
  std::atomic<std::uint64_t> Order{0};
  int Fd = -1;
  const char* Text = nullptr;
  std::size_t Size = 0;
};

std::array<LineSlot, SaveSignals::MaxSaves> lineSlots;
std::mutex lineSlotsTaken;
std::condition_variable lineSlotFreed;
std::atomic<std::uint64_t> linesMade{0};
std::atomic<std::uint64_t> filesStored{0};

struct MadeHere {
  LineSlot* Slot = nullptr;
  std::uint64_t Generation = 0;
};
thread_local MadeHere madeHere;

std::atomic<bool> readersGivenUp{false};
std::atomic<bool> endingTaken{false};

// Only write, with EINTR taken as no reason to stop.
bool WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The threads inside HeldSignals are making or removing a name, or writing a stored file's
// line to an output that may be slow.
void WaitForHeldSignals() {
  while (holding.load() != 0) {
    struct timespec pause {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

void RemoveRecordedFiles() {
  for (Slot& slot : slots) {
    if (slot.State.load() == Recorded) ::unlinkat(slot.Folder, slot.Name, 0);
  }
}

// In the order the files were stored; a line Write has taken is passed over.
void WriteDueLines() {
  for (;;) {
    LineSlot* first = nullptr;
    for (LineSlot& slot : lineSlots) {
      if (slot.State.load() == LineDue && (first == nullptr || slot.Order.load() < first->Order.load())) first = &slot;
    }
    if (first == nullptr) return;
    int due = LineDue;
    if (first->State.compare_exchange_strong(due, LineWritten)) (void)WriteAll(first->Fd, first->Text, first->Size);
  }
}

// A handler of the program's own decides what the signal does: it stops the work under way,
// say, which then ends as usual and removes its file itself, and it ends the program through
// BeforeEndingBySignal. A signal at its default ends the program once this returns.
// Only async-signal-safe calls: unlinkat, write, nanosleep, sigaction, raise, and lock-free
// atomics.
extern "C" void RemoveRecordedFilesAndEnd(int signal) {
  const int savedErrno = errno;
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (kEnding[i] != signal) continue;
    const struct sigaction& previous = previousEnding[i];
    const bool information = (previous.sa_flags & SA_SIGINFO) != 0;
    if (!information && previous.sa_handler == SIG_IGN) continue;
    if (!information && previous.sa_handler != SIG_DFL) {
      previous.sa_handler(signal);
    } else if (!information) {
      BeforeEndingBySignal();
      ::sigaction(signal, &previous, nullptr);
      // Held until this handler returns, then delivered at its default.
      ::raise(signal);
    } else {
      ending.fetch_add(1);
      WaitForHeldSignals();
      RemoveRecordedFiles();
      ::sigaction(signal, &previous, nullptr);
      ::raise(signal);
      ending.fetch_sub(1);
    }
  }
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

StoredLine::StoredLine(int fd, std::string text) : text_(std::move(text)), slot_(0) {
  std::unique_lock lock(lineSlotsTaken);
  for (;;) {
    for (std::size_t i = 0; i < lineSlots.size(); ++i) {
      LineSlot& slot = lineSlots[i];
      if (slot.State.load() != LineFree) continue;
      slot.Fd = fd;
      slot.Text = text_.data();
      slot.Size = text_.size();
      const std::uint64_t generation = linesMade.fetch_add(1) + 1;
      slot.Generation.store(generation);
      slot.State.store(LineMade);
      slot_ = i;
      madeHere = {&slot, generation};
      return;
    }
    lineSlotFreed.wait(lock);
  }
}

StoredLine::~StoredLine() {
  {
    // Not while a handler in another thread may be writing it.
    const HeldSignals held;
    const std::lock_guard lock(lineSlotsTaken);
    lineSlots[slot_].State.store(LineFree);
  }
  lineSlotFreed.notify_one();
}

// The signals are held meanwhile: a handler in another thread waits until the line is out, so
// that it is written once and whole. Once one that ends the program has begun, it writes the
// lines still due, in order, and ends the program; this line is among them.
bool StoredLine::Write() {
  for (;;) {
    {
      const HeldSignals held;
      if (!held.ProgramEnding()) {
        if (lineSlots[slot_].State.exchange(LineWritten) == LineWritten) return true;
        return WriteAll(lineSlots[slot_].Fd, text_.data(), text_.size());
      }
    }
    struct timespec pause {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

void StoredLineDue() {
  MadeHere& made = madeHere;
  if (made.Slot == nullptr) return;
  if (made.Slot->Generation.load() == made.Generation) {
    made.Slot->Order.store(filesStored.fetch_add(1) + 1);
    int state = LineMade;
    made.Slot->State.compare_exchange_strong(state, LineDue);
  }
  made = {};
}

void BeforeEndingBySignal() {
  ending.fetch_add(1);
  // One thread ends the program; another that would as well waits for it, so that the program
  // does not end while the lines are still being written.
  if (endingTaken.exchange(true)) {
    for (;;) {
      struct timespec pause {1, 0};
      ::nanosleep(&pause, nullptr);
    }
  }
  WaitForHeldSignals();
  RemoveRecordedFiles();
  WriteDueLines();
}

void GiveUpWaitingForReaders() { readersGivenUp.store(true); }

bool WaitingForReadersGivenUp() { return readersGivenUp.load(); }

}  // namespace binx::app
