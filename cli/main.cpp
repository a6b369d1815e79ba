#include "cli.h"
#include "platform.h"

#include <iostream>

#ifdef _WIN32
#include "app/windows_text.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

// cmd.exe hands wildcards on as they were typed, leaving them to the program: the C runtime
// expands each word that holds * or ? into the names it matches, as a shell does on Linux,
// and leaves a word that matches nothing as it is (no Windows name holds either character).
extern "C" {
int _dowildcard = -1;
}

// The arguments come as the system holds them, in UTF-16, and go on as UTF-8, which the
// application layer turns back into UTF-16 paths. The output is UTF-8 byte for byte, with the
// line ends of the Linux program: a console is told to show UTF-8 until the program ends, a
// pipe or a file gets the bytes as they are. A closed pipe is a write error ("Stream write
// error.", exit status 1), as for a caller on Linux that ignores SIGPIPE.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(binx::app::Utf8FromWide(argv[i]));
  binx::cli::platform::ShowUtf8OnConsole();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return binx::cli::Run(arguments, std::cout, std::cerr);
}
#else
// SIGPIPE is left as the caller set it. From a shell that is the default, so that
// "records FILE | head -1" ends quietly once head has read enough, as cat or grep would; a
// caller that ignores SIGPIPE asked for the closed pipe to be an error, and it is reported as
// a write error like a full disk.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return binx::cli::Run(arguments, std::cout, std::cerr);
}
#endif
