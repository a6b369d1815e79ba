#include "win32_dialogs.h"

#include "app/windows_text.h"

#include <commdlg.h>

#include <vector>

namespace binx::win32 {

namespace {

// Room for a long path (\\?\ and 32,767 characters), which the manifest allows.
constexpr std::size_t kPathRoom = 32768;

constexpr wchar_t kOpenFilter[] = L"BIN files\0*.binx\0All files\0*.*\0";
constexpr wchar_t kSaveFilter[] = L"bin file\0*.binx\0All files\0*.*\0";

// The read-only box hidden, the dialog resizable; the working folder left where it was.
constexpr DWORD kCommonFlags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;

std::vector<wchar_t> PathBuffer(const std::wstring& start) {
  std::vector<wchar_t> buffer(kPathRoom, L'\0');
  if (start.size() < kPathRoom) start.copy(buffer.data(), start.size());
  return buffer;
}

OPENFILENAMEW DialogOf(HWND owner, const wchar_t* filter, const wchar_t* defaultExtension, std::vector<wchar_t>& path) {
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrDefExt = defaultExtension;
  return dialog;
}

}  // namespace

std::optional<std::string> Win32Dialogs::ChooseOpenPath(HWND owner) {
  std::vector<wchar_t> path = PathBuffer(LastOpened);
  OPENFILENAMEW dialog = DialogOf(owner, kOpenFilter, L"bin", path);
  dialog.Flags = kCommonFlags;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  LastOpened = path.data();
  return app::Utf8FromWide(LastOpened);
}

std::optional<std::string> Win32Dialogs::ChooseSavePath(HWND owner, const std::string& initialDirectory,
                                                        const std::string& fileName) {
  const std::wstring folder = app::WideFromUtf8(initialDirectory);
  std::vector<wchar_t> path = PathBuffer(app::WideFromUtf8(fileName));
  OPENFILENAMEW dialog = DialogOf(owner, kSaveFilter, L"binx", path);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.Flags = kCommonFlags | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameW(&dialog)) return app::Utf8FromWide(path.data());
  // A proposed name the dialog cannot take (too long, or not a name here) is left out
  // rather than keeping the user from saving.
  if (CommDlgExtendedError() == FNERR_INVALIDFILENAME && path[0] != L'\0') {
    path.assign(kPathRoom, L'\0');
    dialog.lpstrFile = path.data();
    if (GetSaveFileNameW(&dialog)) return app::Utf8FromWide(path.data());
  }
  return std::nullopt;
}

void Win32Dialogs::ShowInformation(HWND owner, const std::string& caption, const std::string& text) {
  MessageBoxW(owner, app::WideFromUtf8(text).c_str(), app::WideFromUtf8(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void Win32Dialogs::ShowError(HWND owner, const std::string& caption, const std::string& text) {
  MessageBoxW(owner, app::WideFromUtf8(text).c_str(), app::WideFromUtf8(caption).c_str(), MB_OK | MB_ICONERROR);
}

void Win32Dialogs::SetBusy(bool busy) {
  // No message is handled while a file loads, so the cursor set here stays until set back.
  if (busy) {
    BeforeBusy = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    SetCursor(BeforeBusy != nullptr ? BeforeBusy : LoadCursorW(nullptr, IDC_ARROW));
    BeforeBusy = nullptr;
  }
}

}  // namespace binx::win32
