#pragma once

#include "app/main_window_model.h"

#include <optional>
#include <string>

namespace binx::testing {

// The main window model's dialogs for a test that only types into its Output group: every
// question is cancelled, every box and change is let pass.
class SilentDialogs final : public app::MainWindowDialogs {
 public:
  std::optional<std::string> ChooseOpenPath() override { return std::nullopt; }
  std::optional<std::string> ChooseSavePath(const std::string&, const std::string&) override { return std::nullopt; }
  void ShowInformation(const std::string&, const std::string&) override {}
  void ShowError(const std::string&, const std::string&) override {}
  void SetBusy(bool) override {}
  void ControlsChanged() override {}
};

}  // namespace binx::testing
