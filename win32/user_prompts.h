#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The main window's modal dialogs and boxes and its busy cursor, as the window asks for them:
// the system's in the program, a script in the tests. Texts and paths in UTF-8.
namespace binx::win32 {

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  virtual std::optional<std::string> ChooseOpenPath(HWND owner) = 0;
  virtual std::optional<std::string> ChooseSavePath(HWND owner, const std::string& initialDirectory,
                                                    const std::string& fileName) = 0;
  virtual void ShowInformation(HWND owner, const std::string& caption, const std::string& text) = 0;
  virtual void ShowError(HWND owner, const std::string& caption, const std::string& text) = 0;
  virtual void SetBusy(bool busy) = 0;
};

}  // namespace binx::win32
