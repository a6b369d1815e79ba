#include "cli.h"

#include <iostream>

#ifdef _WIN32
#include "console_output.h"

#include "app/windows_text.h"

#include <memory>
#include <ostream>

// cmd.exe hands wildcards on as they were typed, leaving them to the program: the C runtime
// expands each word that holds * or ? into the names it matches, as a shell does on Linux,
// and leaves a word that matches nothing as it is (no Windows name holds either character).
extern "C" {
int _dowildcard = -1;
}

// The arguments come as the system holds them, in UTF-16, and go on as UTF-8, which the
// application layer turns back into UTF-16 paths. The output is UTF-8 with the line ends of the
// Linux program; a console is written in UTF-16 instead, and needs no code page for it. A
// closed pipe is a write error ("Stream write error.", exit status 1), as for a caller on Linux
// that ignores SIGPIPE.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(binx::app::Utf8FromWide(argv[i]));
  using binx::cli::StandardStream;
  const std::unique_ptr<binx::cli::Utf8LineBuffer> outBuffer = binx::cli::StandardStreamBuffer(StandardStream::Output);
  const std::unique_ptr<binx::cli::Utf8LineBuffer> errBuffer = binx::cli::StandardStreamBuffer(StandardStream::Error);
  std::ostream out(outBuffer.get());
  std::ostream err(errBuffer.get());
  return binx::cli::Run(arguments, out, err);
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
