#pragma once

#include <signal.h>

namespace binx::app {

// For the length of one save: SIGXFSZ is ignored, so that a file-size limit makes the write
// fail instead of ending the program, and SIGINT, SIGTERM and SIGHUP first remove the named
// file the save has recorded, then take the course they would have taken without the save (a
// signal the program ignored stays ignored). One save at a time per process.
class SaveSignals {
 public:
  SaveSignals();
  ~SaveSignals();
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;

  // Records name in folder as the file to remove; while the signals are held (HeldSignals),
  // so that the name is recorded exactly while the file has it.
  void Record(int folder, const char* name);
  void Forget();
};

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; they arrive when it ends.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace binx::app
