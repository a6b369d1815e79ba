#pragma once

#include "busy_cursor.h"

#include "app/main_window_model.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace binx::ui {

class UserDialogs;

// The main window model's dialogs, boxes and busy cursor as the Qt window shows them: through
// UserDialogs (which tests script), owned by owner, in UTF-16.
class ModelDialogs final : public app::MainWindowDialogs {
 public:
  // controlsChanged shows the model's controls again; dialogs must outlive this.
  ModelDialogs(UserDialogs& dialogs, QWidget& owner, std::function<void()> controlsChanged);

  std::optional<std::string> ChooseOpenPath() override;
  std::optional<std::string> ChooseSavePath(const std::string& initialDirectory, const std::string& fileName) override;
  void ShowInformation(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  void SetBusy(bool busy) override;
  void ControlsChanged() override;

 private:
  UserDialogs& Dialogs;
  QWidget& Owner;
  std::function<void()> Changed;
  std::optional<BusyCursor> Busy;
};

}  // namespace binx::ui
