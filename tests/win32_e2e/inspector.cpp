// Drives and reads another program's windows from outside, as a user would, for the checks of
// the installed programs: one subcommand per run, what it reads on standard output, and exit
// status 1 when what it waits for or expects is not so (2 for a wrong command line).
//
//   inspector find CLASS TITLE [MS]           wait for a visible top-level window, print its handle
//   inspector gone CLASS TITLE [MS]           wait until no such window is left
//   inspector windows                         every visible top-level window: handle, class, title
//   inspector controls WINDOW                 every control: class, id, visible, enabled, checked, text
//   inspector text WINDOW [CONTROL]           the window's or the control's text
//   inspector expect WINDOW CONTROL KEY=VALUE...  text=, visible=0|1, enabled=0|1, checked=0|1|-1
//   inspector click WINDOW CONTROL            BM_CLICK, posted, so that a dialog it opens does not block us
//   inspector type WINDOW CONTROL TEXT        select all, then the text character by character
//   inspector key WINDOW CONTROL VK...        each virtual-key code (decimal) pressed and released, posted
//   inspector file-dialog TITLE PATH [MS]     print the name the system's open or save dialog proposes,
//                                             type PATH into it and press OK
//   inspector message-box TITLE [MS]          print a message box's text and press OK
//   inspector close WINDOW                    WM_CLOSE
//   inspector client-area WINDOW              its client area on the screen, as WxH+X+Y
//   inspector decimal-separator               the user's locale's
//   inspector open-as-shell FILE              start the program .binx is associated with, as the shell does
//
// WINDOW is CLASS/TITLE ("-" for either means any; the first visible match, waited for up to
// 10 s) or a handle printed by find (0x...). CONTROL is CLASS:TEXT, CLASS#N or CLASS:TEXT#N
// (the Nth of that class, or of that class and text, among the window's descendants, from 1)
// or id:N. expect waits up to 10 s for the control to be as expected.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultWaitMs = 10000;
constexpr DWORD kPollMs = 50;

std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
  return text;
}

// The output goes on as UTF-8 bytes whatever the console's code page, with \n line ends.
void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "inspector: %s\n", why.c_str());
  std::exit(1);
}

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "inspector: %s (see the top of inspector.cpp)\n", why.c_str());
  std::exit(2);
}

// WM_GETTEXT through SendMessageTimeout: a window whose program hangs is a failure to report,
// not a reason to hang with it.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    Fail("the window does not answer WM_GETTEXTLENGTH");
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           5000, &copied))
    Fail("the window does not answer WM_GETTEXT");
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string Handle(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

struct TopLevelQuery {
  std::wstring class_name;  // empty: any
  std::wstring title;       // empty: any
  bool any_title = true;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data) {
  auto* query = reinterpret_cast<TopLevelQuery*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  if (!query->class_name.empty() && ClassOf(window) != query->class_name) return TRUE;
  if (!query->any_title && TextOf(window) != query->title) return TRUE;
  query->found = window;
  return FALSE;
}

HWND FindTopLevel(const std::string& class_name, const std::string& title) {
  TopLevelQuery query;
  if (class_name != "-") query.class_name = Wide(class_name.c_str());
  if (title != "-") {
    query.title = Wide(title.c_str());
    query.any_title = false;
  }
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND WaitForTopLevel(const std::string& class_name, const std::string& title, DWORD wait_ms) {
  const ULONGLONG until = GetTickCount64() + wait_ms;
  for (;;) {
    if (HWND window = FindTopLevel(class_name, title)) return window;
    if (GetTickCount64() >= until) Fail("no window of class " + class_name + " titled \"" + title + "\"");
    Sleep(kPollMs);
  }
}

HWND WindowNamed(const std::string& pattern) {
  if (pattern.rfind("0x", 0) == 0) {
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(pattern.c_str() + 2, nullptr, 16)));
    if (!IsWindow(window)) Fail("the window " + pattern + " is gone");
    return window;
  }
  const auto slash = pattern.find('/');
  if (slash == std::string::npos) Usage("a window is CLASS/TITLE or 0x...: " + pattern);
  return WaitForTopLevel(pattern.substr(0, slash), pattern.substr(slash + 1), kDefaultWaitMs);
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> all;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// CLASS:TEXT, CLASS#N, CLASS:TEXT#N (the Nth match, from 1) or id:N.
std::optional<HWND> FindControl(HWND window, const std::string& pattern) {
  if (pattern.rfind("id:", 0) == 0) {
    const int id = std::atoi(pattern.c_str() + 3);
    for (HWND child : Descendants(window))
      if (GetDlgCtrlID(child) == id) return child;
    return std::nullopt;
  }
  std::string rest = pattern;
  int wanted = 1;
  const auto hash = rest.rfind('#');
  if (hash != std::string::npos && hash + 1 < rest.size() &&
      rest.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
    wanted = std::atoi(rest.c_str() + hash + 1);
    rest.resize(hash);
  }
  const auto colon = rest.find(':');
  const std::wstring class_name = Wide(rest.substr(0, colon).c_str());
  const std::optional<std::wstring> text =
      colon == std::string::npos ? std::nullopt : std::optional(Wide(rest.substr(colon + 1).c_str()));
  if (class_name.empty() || wanted < 1) Usage("a control is CLASS:TEXT, CLASS#N, CLASS:TEXT#N or id:N: " + pattern);
  for (HWND child : Descendants(window))
    if (ClassOf(child) == class_name && (!text || TextOf(child) == *text) && --wanted == 0) return child;
  return std::nullopt;
}

HWND Control(HWND window, const std::string& pattern) {
  const std::optional<HWND> control = FindControl(window, pattern);
  if (!control) Fail("no control " + pattern + " in " + Utf8(ClassOf(window)) + " \"" + Utf8(TextOf(window)) + "\"");
  return *control;
}

bool IsCheckable(HWND control) {
  if (ClassOf(control) != L"Button") return false;
  const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_3STATE || style == BS_AUTO3STATE ||
         style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON;
}

int CheckedOf(HWND control) {
  return IsCheckable(control) ? static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)) : -1;
}

std::string Describe(HWND control) {
  return Utf8(ClassOf(control)) + "\tid=" + std::to_string(GetDlgCtrlID(control)) +
         "\tvisible=" + (IsWindowVisible(control) ? "1" : "0") + "\tenabled=" + (IsWindowEnabled(control) ? "1" : "0") +
         "\tchecked=" + std::to_string(CheckedOf(control)) + "\ttext=" + Utf8(TextOf(control));
}

DWORD WaitMs(int argc, char** argv, int index) {
  return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : kDefaultWaitMs;
}

// Wine's open and save dialogs are its own, not Windows', and come in two kinds: the classic one
// keeps its name in the combo box cmb13 (1148, an edit inside a combo box inside another) or the
// edit edt1 (1152), the item dialog in an edit of its own. Each kind has one edit that takes a typed name; OK is IDOK in every kind.
HWND FileNameEdit(HWND dialog) {
  for (int id : {1148, 1152}) {
    if (HWND control = GetDlgItem(dialog, id)) {
      if (ClassOf(control) == L"Edit") return control;
      for (HWND inner : Descendants(control))
        if (ClassOf(inner) == L"Edit") return inner;
    }
  }
  for (HWND child : Descendants(dialog))
    if (ClassOf(child) == L"Edit" && IsWindowVisible(child) && IsWindowEnabled(child)) return child;
  Fail("the dialog \"" + Utf8(TextOf(dialog)) + "\" has no file name edit");
}

int AnswerFileDialog(const std::string& title, const std::string& path, DWORD wait_ms) {
  HWND dialog = WaitForTopLevel("#32770", title, wait_ms);
  HWND edit = FileNameEdit(dialog);
  // What the program proposed, for the caller to check.
  Print(Utf8(TextOf(edit)));
  const std::wstring wide = Wide(path.c_str());
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  if (TextOf(edit) != wide) Fail("the file name edit did not take " + path);
  HWND ok = GetDlgItem(dialog, IDOK);
  if (!ok) Fail("the dialog \"" + title + "\" has no OK button");
  PostMessageW(ok, BM_CLICK, 0, 0);
  // The dialog goes once it has taken the name; if it stays, it has asked something of its own.
  const ULONGLONG until = GetTickCount64() + wait_ms;
  while (IsWindow(dialog) && IsWindowVisible(dialog)) {
    if (GetTickCount64() >= until) Fail("the dialog \"" + title + "\" did not take " + path);
    Sleep(kPollMs);
  }
  return 0;
}

// A message box's text is the static control 0xFFFF, as in every MessageBox dialog.
int AnswerMessageBox(const std::string& title, DWORD wait_ms) {
  HWND box = WaitForTopLevel("#32770", title, wait_ms);
  HWND text = GetDlgItem(box, 0xFFFF);
  if (!text) Fail("the box \"" + title + "\" has no text");
  Print(Utf8(TextOf(text)));
  HWND ok = GetDlgItem(box, IDOK);
  if (!ok) Fail("the box \"" + title + "\" has no OK button");
  PostMessageW(ok, BM_CLICK, 0, 0);
  return 0;
}

// The failures of one look at the control, "" when everything is as expected.
std::string Mismatches(HWND control, int argc, char** argv, int first) {
  std::string mismatches;
  for (int i = first; i < argc; ++i) {
    const std::string condition = argv[i];
    const auto equals = condition.find('=');
    if (equals == std::string::npos) Usage("an expectation is KEY=VALUE: " + condition);
    const std::string key = condition.substr(0, equals);
    const std::string wanted = condition.substr(equals + 1);
    std::string actual;
    if (key == "text") actual = Utf8(TextOf(control));
    else if (key == "visible") actual = IsWindowVisible(control) ? "1" : "0";
    else if (key == "enabled") actual = IsWindowEnabled(control) ? "1" : "0";
    else if (key == "checked") actual = std::to_string(CheckedOf(control));
    else Usage("no such expectation: " + key);
    if (actual != wanted) mismatches += key + " is \"" + actual + "\", expected \"" + wanted + "\"; ";
  }
  return mismatches;
}

// A click is posted and a file loads in the program's own time: the state is looked at again
// until it is as expected or the wait is over.
int Expect(HWND window, const std::string& pattern, int argc, char** argv, int first) {
  const ULONGLONG until = GetTickCount64() + kDefaultWaitMs;
  for (;;) {
    const std::optional<HWND> control = FindControl(window, pattern);
    const std::string mismatches = control ? Mismatches(*control, argc, argv, first) : "there is no such control";
    if (mismatches.empty()) return 0;
    if (GetTickCount64() >= until) {
      std::fprintf(stderr, "inspector: %s: %s(%s)\n", pattern.c_str(), mismatches.c_str(),
                   control ? Describe(*control).c_str() : "");
      return 1;
    }
    Sleep(kPollMs);
  }
}

std::wstring RegistryText(const std::wstring& key, const wchar_t* value) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    Fail("HKCU\\" + Utf8(key) + " has no text value");
  std::wstring text(size / sizeof(wchar_t), L'\0');
  RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text.data(), &size);
  text.resize(wcslen(text.c_str()));
  return text;
}

// What the shell does with a double-click: .binx names a ProgID, whose open command gets the
// file's full path for %1. The command is printed, the program started and left running; under
// Wine it holds the inspector's standard output open while it runs, so give that a file, not a pipe.
int OpenAsShell(const std::string& file) {
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring prog_id = RegistryText(classes + L".binx", nullptr);
  std::wstring command = RegistryText(classes + prog_id + L"\\shell\\open\\command", nullptr);
  wchar_t full[MAX_PATH];
  if (!GetFullPathNameW(Wide(file.c_str()).c_str(), MAX_PATH, full, nullptr)) Fail("no full path for " + file);
  const auto placeholder = command.find(L"%1");
  if (placeholder == std::wstring::npos) Fail("the open command has no %1: " + Utf8(command));
  command.replace(placeholder, 2, full);
  Print(Utf8(command));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    Fail("the open command did not start (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) Usage("no subcommand");
  const std::string command = argv[1];
  auto need = [&](int count) {
    if (argc < 2 + count) Usage(command + " needs " + std::to_string(count) + " argument(s)");
  };
  if (command == "find") {
    need(2);
    Print(Handle(WaitForTopLevel(argv[2], argv[3], WaitMs(argc, argv, 4))));
    return 0;
  }
  if (command == "gone") {
    need(2);
    const ULONGLONG until = GetTickCount64() + WaitMs(argc, argv, 4);
    while (FindTopLevel(argv[2], argv[3])) {
      if (GetTickCount64() >= until) Fail(std::string("the window \"") + argv[3] + "\" is still there");
      Sleep(kPollMs);
    }
    return 0;
  }
  if (command == "windows") {
    EnumWindows(
        [](HWND window, LPARAM) {
          if (IsWindowVisible(window)) Print(Handle(window) + "\t" + Utf8(ClassOf(window)) + "\t" + Utf8(TextOf(window)));
          return TRUE;
        },
        0);
    return 0;
  }
  if (command == "controls") {
    need(1);
    for (HWND child : Descendants(WindowNamed(argv[2]))) Print(Describe(child));
    return 0;
  }
  if (command == "text") {
    need(1);
    HWND window = WindowNamed(argv[2]);
    Print(Utf8(TextOf(argc > 3 ? Control(window, argv[3]) : window)));
    return 0;
  }
  if (command == "expect") {
    need(3);
    return Expect(WindowNamed(argv[2]), argv[3], argc, argv, 4);
  }
  if (command == "click") {
    need(2);
    PostMessageW(Control(WindowNamed(argv[2]), argv[3]), BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "type") {
    need(3);
    HWND edit = Control(WindowNamed(argv[2]), argv[3]);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t c : Wide(argv[4])) SendMessageW(edit, WM_CHAR, c, 1);
    if (TextOf(edit) != Wide(argv[4])) Fail(std::string("the edit shows \"") + Utf8(TextOf(edit)) + "\" after typing");
    return 0;
  }
  if (command == "key") {
    need(3);
    // Posted, so that they pass the program's message loop as a user's keys do.
    HWND control = Control(WindowNamed(argv[2]), argv[3]);
    for (int i = 4; i < argc; ++i) {
      const auto key = static_cast<WPARAM>(std::strtoul(argv[i], nullptr, 10));
      PostMessageW(control, WM_KEYDOWN, key, 1);
      PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001U));
    }
    return 0;
  }
  if (command == "file-dialog") {
    need(2);
    return AnswerFileDialog(argv[2], argv[3], WaitMs(argc, argv, 4));
  }
  if (command == "message-box") {
    need(1);
    return AnswerMessageBox(argv[2], WaitMs(argc, argv, 3));
  }
  if (command == "close") {
    need(1);
    PostMessageW(WindowNamed(argv[2]), WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "client-area") {
    need(1);
    HWND window = WindowNamed(argv[2]);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    Print(std::to_string(client.right) + "x" + std::to_string(client.bottom) + "+" + std::to_string(origin.x) + "+" +
          std::to_string(origin.y));
    return 0;
  }
  if (command == "decimal-separator") {
    wchar_t separator[8] = {};
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8)) Fail("no decimal separator");
    Print(Utf8(separator));
    return 0;
  }
  if (command == "open-as-shell") {
    need(1);
    return OpenAsShell(argv[2]);
  }
  Usage("no such subcommand: " + command);
}

}  // namespace

// The arguments are read in UTF-16, so that a path in any script reaches the windows intact.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Run(argc, pointers.data());
}
