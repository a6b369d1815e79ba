#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
// windows.h makes FormatMessage a macro for FormatMessageW; the one meant here is binx::FormatMessage.
#undef FormatMessage
#else
#include <sys/types.h>
#endif

namespace binx::app {

// The system calls by which a save creates, fills, flushes, names and removes the new file,
// each in its own system's form. A save makes them through the object put in place here, so
// that a test can fail one of them or see that it was made; everything else a save does goes
// to the system directly.
class SaveSystemCalls {
 public:
  virtual ~SaveSystemCalls() = default;
#ifdef _WIN32
  // CreateFileW, WriteFile, FlushFileBuffers, CloseHandle, SetFileInformationByHandle (the
  // removal on close and the attributes), MoveFileExW and DeleteFileW.
  virtual HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  virtual BOOL Write(HANDLE file, const void* bytes, DWORD n, DWORD* written);
  virtual BOOL Flush(HANDLE file);
  virtual BOOL Close(HANDLE file);
  virtual BOOL SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size);
  virtual BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags);
  virtual BOOL Delete(const wchar_t* path);
#else
  virtual int OpenAt(int folder, const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t n);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);
#endif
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
