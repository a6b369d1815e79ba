#include "standard_output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace binx::cli {

bool IsStandardOutput(const std::string& path) {
  struct stat target {};
  struct stat standardOutput {};
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &standardOutput) == 0 &&
         target.st_dev == standardOutput.st_dev && target.st_ino == standardOutput.st_ino;
}

}  // namespace binx::cli
