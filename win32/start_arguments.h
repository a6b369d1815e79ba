#pragma once

#include <string>
#include <vector>

// What the program's words ask for: binx-deadtime.exe [--help | --version] [--] [FILE], as
// the file association calls it with "%1".
namespace binx::win32 {

struct StartArguments {
  enum class Action { Run, OpenFile, ShowHelp, ShowVersion, UsageError };
  Action What = Action::Run;
  std::wstring File;  // for OpenFile, made absolute
  std::wstring Text;  // for the help, the version and a usage error
};

// arguments as CommandLineToArgvW splits them, the program's name first.
[[nodiscard]] StartArguments ParseStartArguments(const std::vector<std::wstring>& arguments);

}  // namespace binx::win32
