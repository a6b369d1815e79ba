#pragma once

#include <cstddef>

#include <sys/types.h>

namespace binx::app {

// The system calls by which a save creates, fills, flushes and names the new file. A save
// makes them through the object put in place here, so that a test can fail one of them or see
// that it was made; everything else a save does goes to the system directly.
class SaveSystemCalls {
 public:
  virtual ~SaveSystemCalls() = default;
  virtual int OpenAt(int folder, const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t n);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);
};

// The calls saves make now: the system's own unless a test has put others in place.
[[nodiscard]] SaveSystemCalls& CurrentSaveSystemCalls();

// Puts calls in place for its lifetime, then the previous ones again. For tests.
class ScopedSaveSystemCalls {
 public:
  explicit ScopedSaveSystemCalls(SaveSystemCalls& calls);
  ~ScopedSaveSystemCalls();
  ScopedSaveSystemCalls(const ScopedSaveSystemCalls&) = delete;
  ScopedSaveSystemCalls& operator=(const ScopedSaveSystemCalls&) = delete;

 private:
  SaveSystemCalls* previous_;
};

}  // namespace binx::app
