#pragma once

#include "user_prompts.h"

#include <string>

// The system's open and save dialogs, its message boxes and its busy cursor.
namespace binx::win32 {

// folder in a form of fewer than MAX_PATH characters, the most the system's file dialogs take
// for a folder to start in: as it is, or its short form; empty if it has none that short.
[[nodiscard]] std::wstring DialogFolder(const std::wstring& folder);

// path with its folder in the long form the system knows it by (as it is where it has none).
[[nodiscard]] std::wstring WithLongFolder(const std::wstring& path);

class Win32Dialogs final : public UserPrompts {
 public:
  std::optional<std::string> ChooseOpenPath(HWND owner) override;
  std::optional<std::string> ChooseSavePath(HWND owner, const std::string& initialDirectory,
                                            const std::string& fileName) override;
  void ShowInformation(HWND owner, const std::string& caption, const std::string& text) override;
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override;
  void SetBusy(bool busy) override;

 private:
  // The open dialog starts from the path last confirmed in it.
  std::wstring LastOpened;
  HCURSOR BeforeBusy = nullptr;
};

}  // namespace binx::win32
