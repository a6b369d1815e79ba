#pragma once

#include <memory>

class TForm1;
class TfrmHelp;

namespace binx::ui {

class UserDialogs;

// The application's settings that do not belong to a window: the version, the desktop entry
// and the font. Call once the application object exists.
void PrepareApplication();

// The two windows as the program starts: the main window, then the help window, hidden and
// owned by the main window so that closing the main window ends the program whatever the help
// window is doing.
struct StartWindows {
  std::unique_ptr<TForm1> Form1;
  TfrmHelp* frmHelp = nullptr;
};
[[nodiscard]] StartWindows CreateWindows(UserDialogs& dialogs);

}  // namespace binx::ui
