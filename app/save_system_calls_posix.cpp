#include "save_system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace binx::app {

int SaveSystemCalls::OpenAt(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}

ssize_t SaveSystemCalls::Write(int fd, const void* bytes, std::size_t n) { return ::write(fd, bytes, n); }

int SaveSystemCalls::Fsync(int fd) { return ::fsync(fd); }

int SaveSystemCalls::Close(int fd) { return ::close(fd); }

int SaveSystemCalls::LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

int SaveSystemCalls::RenameAt(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

}  // namespace binx::app
