#pragma once

#include <cstddef>

#include <signal.h>

namespace binx::app {

// For the length of one save: SIGXFSZ is ignored, so that a file-size limit makes the write
// fail instead of ending the program, and SIGINT, SIGTERM and SIGHUP first remove the named
// file the save has recorded, then take the course they would have taken without any save (a
// signal the program ignored stays ignored). Saves may run at once in several threads: the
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

}  // namespace binx::app
