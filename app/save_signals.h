#pragma once

#include <cstddef>
#include <string>

#include <signal.h>

namespace binx::app {

// For the length of one save: SIGXFSZ is ignored, so that a file-size limit makes the write
// fail instead of ending the program, and SIGINT, SIGTERM and SIGHUP at their default first
// remove the named file the save has recorded and write the due StoredLines, then end the
// program. A signal the program handles itself goes to its handler, which calls
// BeforeEndingBySignal if it ends the program; one the program ignored stays ignored. Saves may run at once in several threads: the
// signals are taken over while any save runs and given back when the last one ends, and the
// handler removes the file of every save. At most MaxSaves saves run at once; one more waits
// in the constructor until one of them ends.
class SaveSignals {
 public:
  static constexpr std::size_t MaxSaves = 64;

  SaveSignals();
  ~SaveSignals();
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;

  // Records name in folder as this save's file to remove; while the signals are held
  // (HeldSignals), so that the name is recorded exactly while the file has it.
  void Record(int folder, const char* name);
  void Forget();

 private:
  std::size_t slot_;
};

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime in this thread; they arrive when it
// ends. A handler that runs meanwhile in another thread waits until every thread has left its
// HeldSignals, so that a name made and recorded inside one is never missed.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // An ending signal is being handled in another thread: the program is about to end, and a
  // new named file made now might be left behind. Make none.
  [[nodiscard]] bool ProgramEnding() const;

 private:
  sigset_t saved_;
};

// The line that tells of one stored file, which the program writes whatever signal ends it once
// the file is stored. Made in the thread that then saves: the save makes it due in the instant
// its file takes its name (with the signals held), and from then on an ending signal writes it
// to fd from its handler, before anything else can end the program, unless Write did. At most
// MaxSaves are kept at once; one more waits in the constructor until one of them ends.
class StoredLine {
 public:
  StoredLine(int fd, std::string text);
  ~StoredLine();
  StoredLine(const StoredLine&) = delete;
  StoredLine& operator=(const StoredLine&) = delete;

  // Writes the line to fd, all of it, once its file is stored and unless a handler has; false
  // when the system refused the write.
  bool Write();

 private:
  std::string text_;
  std::size_t slot_;
};

// For the save, with the signals held, once its file has the new content under its name: the
// StoredLine this thread made last is due.
void StoredLineDue();

// Before the program ends by a signal: waits for every thread to leave its HeldSignals, removes
// the named files that saves have recorded and writes the due lines not yet written, in the
// order their files were stored. Only async-signal-safe calls, for a signal handler; the
// program must end after it, as no save can go on.
void BeforeEndingBySignal();

// From now on, a save that waits for a FIFO's reader stops waiting and fails ("Interrupted
// system call"), and one that would begin to wait fails at once. Only an atomic store, for the
// handler of a signal that stops the work under way.
void GiveUpWaitingForReaders();
[[nodiscard]] bool WaitingForReadersGivenUp();

}  // namespace binx::app
