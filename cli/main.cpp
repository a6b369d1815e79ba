#include "cli.h"

#include <iostream>

// SIGPIPE is left as the caller set it. From a shell that is the default, so that
// "records FILE | head -1" ends quietly once head has read enough, as cat or grep would; a
// caller that ignores SIGPIPE asked for the closed pipe to be an error, and it is reported as
// a write error like a full disk.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return binx::cli::Run(arguments, std::cout, std::cerr);
}
