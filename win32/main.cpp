#include "main_window.h"
#include "start_arguments.h"
#include "win32_dialogs.h"

#include "app/error_text.h"
#include "app/windows_text.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> CommandLineWords() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> result;
  if (words == nullptr) return result;
  for (int index = 0; index < count; ++index) result.emplace_back(words[index]);
  LocalFree(words);
  return result;
}

std::string ProgramFileName() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return binx::app::Utf8FromWide(std::filesystem::path(path).filename().wstring());
}

int Run(int show) {
  const std::string title = binx::app::ApplicationTitle(ProgramFileName());
  const binx::win32::StartArguments arguments = binx::win32::ParseStartArguments(CommandLineWords());
  // A program without a console has nowhere else to write its help, version and usage.
  switch (arguments.What) {
    case binx::win32::StartArguments::Action::ShowHelp:
    case binx::win32::StartArguments::Action::ShowVersion:
      MessageBoxW(nullptr, arguments.Text.c_str(), binx::app::WideFromUtf8(title).c_str(), MB_OK | MB_ICONINFORMATION);
      return 0;
    case binx::win32::StartArguments::Action::UsageError:
      MessageBoxW(nullptr, arguments.Text.c_str(), binx::app::WideFromUtf8(title).c_str(), MB_OK | MB_ICONERROR);
      return 2;
    default:
      break;
  }

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The system's file dialogs want a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  binx::win32::Win32Dialogs dialogs;
  int status = 0;
  {
    TForm1 form(dialogs, title);
    form.Destroyed = [] { PostQuitMessage(0); };
    ShowWindow(form.Handle(), show);
    UpdateWindow(form.Handle());
    if (arguments.What == binx::win32::StartArguments::Action::OpenFile) {
      form.OpenWhenRunning(binx::app::Utf8FromWide(arguments.File));
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (form.PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    status = static_cast<int>(message.wParam);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  try {
    return Run(show);
  } catch (...) {
    MessageBoxW(nullptr, L"The program could not start: its windows could not be made.", L"binx-deadtime",
                MB_OK | MB_ICONERROR);
    return 1;
  }
}
