#include "platform.h"

#include <cerrno>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace binx::cli::platform {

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

int FolderError(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace binx::cli::platform
