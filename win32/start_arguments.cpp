#include "start_arguments.h"

#include <windows.h>

namespace binx::win32 {

namespace {

constexpr wchar_t kUsage[] = L"Usage: binx-deadtime [--help | --version] [--] [FILE]";

StartArguments Usage(const std::wstring& what) {
  return {StartArguments::Action::UsageError, {}, what + L"\n" + kUsage};
}

// As the system will read it when the file is opened, relative to the folder the program
// was started in.
std::wstring Absolute(const std::wstring& file) {
  const DWORD room = GetFullPathNameW(file.c_str(), 0, nullptr, nullptr);
  if (room == 0) return file;
  std::wstring absolute(room, L'\0');
  const DWORD length = GetFullPathNameW(file.c_str(), room, absolute.data(), nullptr);
  if (length == 0 || length >= room) return file;
  absolute.resize(length);
  return absolute;
}

}  // namespace

StartArguments ParseStartArguments(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> files;
  bool optionsEnded = false;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::wstring& word = arguments[index];
    if (!optionsEnded && word == L"--") {
      optionsEnded = true;
    } else if (!optionsEnded && (word == L"--help" || word == L"-h" || word == L"/?")) {
      return {StartArguments::Action::ShowHelp, {},
              std::wstring(kUsage) + L"\n\nChecks and changes the dead-time correction of BINX files (versions 6, 7 "
                                     L"and 8).\nFILE: the BINX file to open at start."};
    } else if (!optionsEnded && word == L"--version") {
      return {StartArguments::Action::ShowVersion, {}, L"binx-deadtime " BINX_VERSION};
    } else if (!optionsEnded && word.size() > 1 && word[0] == L'-') {
      return Usage(L"Unknown option '" + word + L"'.");
    } else {
      files.push_back(word);
    }
  }
  if (files.size() > 1) return Usage(L"Only one FILE can be opened; '" + files[1] + L"' is one too many.");
  if (files.empty()) return {};
  if (files.front().empty()) return Usage(L"FILE is empty.");
  return {StartArguments::Action::OpenFile, Absolute(files.front()), {}};
}

}  // namespace binx::win32
