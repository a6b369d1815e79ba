// Runs a program in a console of its own and reads back what the console shows, as a user of
// cmd.exe sees it:
//
//   console_reader OUT FOLDER PROGRAM [ARG...]
//
// PROGRAM runs in FOLDER with the ARGs in this program's console, its standard output and error
// both that console's screen, with no code page set for it. This program is to be started in a
// console of its own (CREATE_NO_WINDOW, which Wine makes without a display as well; a console
// with a window needs one there). OUT (UTF-8) then holds its exit
// status on the first line, and below it the screen's lines from the top down to the cursor,
// each without the blanks the console fills it up with. Exit status 1 when the program could
// not be run or did not end within a minute, 2 for a wrong command line.
#include "windows_quoting.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using binx::testing::Quoted;

constexpr SHORT kColumns = 400;
constexpr SHORT kRows = 200;
constexpr DWORD kWaitMs = 60000;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

int Fail(const char* what) {
  std::fprintf(stderr, "console_reader: %s (error %lu)\n", what, ::GetLastError());
  return 1;
}

HANDLE OpenConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                       0, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: console_reader OUT FOLDER PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const HANDLE screen = OpenConsole(L"CONOUT$");
  const HANDLE input = OpenConsole(L"CONIN$");
  if (screen == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return Fail("the console does not open");
  // Wide and tall enough that no line of the output wraps or scrolls away.
  if (!::SetConsoleScreenBufferSize(screen, COORD{kColumns, kRows})) return Fail("the screen cannot be made wider");

  std::wstring commandLine = Quoted(argv[3]);
  for (int i = 4; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, argv[2], &startup, &process)) {
    return Fail("the program does not start");
  }
  if (::WaitForSingleObject(process.hProcess, kWaitMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    std::fputs("console_reader: the program did not end within a minute\n", stderr);
    return 1;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return Fail("the screen cannot be looked at");
  std::string shown = std::to_string(status) + "\n";
  const SHORT last = info.dwCursorPosition.X > 0 ? info.dwCursorPosition.Y : static_cast<SHORT>(info.dwCursorPosition.Y - 1);
  for (SHORT row = 0; row <= last; ++row) {
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &read)) {
      return Fail("the screen cannot be read");
    }
    line.resize(read);
    while (!line.empty() && line.back() == L' ') line.pop_back();
    shown += Utf8(line) + "\n";
  }

  const HANDLE out = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (out == INVALID_HANDLE_VALUE || !::WriteFile(out, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr) ||
      written != shown.size()) {
    return Fail("OUT cannot be written");
  }
  ::CloseHandle(out);
  return 0;
}
