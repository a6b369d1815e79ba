#include "win32_dialogs.h"

#include "app/windows_text.h"

#include <commdlg.h>

#include <string>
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

// The part of path after its last separator.
std::wstring NameOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::wstring DialogFolder(const std::wstring& folder) {
  if (folder.size() < MAX_PATH) return folder;
  // Asked through the \\?\ form, which reaches a long path whatever the system's setting.
  const bool drive = folder.size() > 2 && folder[1] == L':';
  const std::wstring asked = drive ? L"\\\\?\\" + folder : folder;
  std::wstring shorter(kPathRoom, L'\0');
  const DWORD length = GetShortPathNameW(asked.c_str(), shorter.data(), static_cast<DWORD>(shorter.size()));
  if (length == 0 || length >= shorter.size()) return {};
  shorter.resize(length);
  if (drive && shorter.rfind(L"\\\\?\\", 0) == 0) shorter.erase(0, 4);
  return shorter.size() < MAX_PATH ? shorter : std::wstring();
}

std::wstring WithLongFolder(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return path;
  const std::wstring folder = path.substr(0, separator);
  std::wstring longer(kPathRoom, L'\0');
  const DWORD length = GetLongPathNameW(folder.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (length == 0 || length >= longer.size()) return path;
  longer.resize(length);
  return longer + path.substr(separator);
}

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
  std::wstring folder = app::WideFromUtf8(initialDirectory);
  std::wstring name = app::WideFromUtf8(fileName);
  // The dialogs take no folder of MAX_PATH characters or more, nor a name with such a folder:
  // given one they start in a folder of their own with nothing proposed. Such a folder is
  // given in its short form and the name without it, and the answer has the long form back.
  const bool longFolder = folder.size() >= MAX_PATH || name.size() >= MAX_PATH;
  if (longFolder) {
    folder = DialogFolder(folder);
    name = NameOf(name);
  }
  const auto answer = [longFolder](const std::vector<wchar_t>& chosen) {
    return app::Utf8FromWide(longFolder ? WithLongFolder(chosen.data()) : std::wstring(chosen.data()));
  };
  std::vector<wchar_t> path = PathBuffer(name);
  OPENFILENAMEW dialog = DialogOf(owner, kSaveFilter, L"binx", path);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.Flags = kCommonFlags | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameW(&dialog)) return answer(path);
  // A proposed name the dialog cannot take (too long, or not a name here) is left out
  // rather than keeping the user from saving.
  if (CommDlgExtendedError() == FNERR_INVALIDFILENAME && path[0] != L'\0') {
    path.assign(kPathRoom, L'\0');
    dialog.lpstrFile = path.data();
    if (GetSaveFileNameW(&dialog)) return answer(path);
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
