#include "model_dialogs.h"

#include "text_conversion.h"
#include "user_dialogs.h"

#include <utility>

namespace binx::ui {

ModelDialogs::ModelDialogs(UserDialogs& dialogs, QWidget& owner, std::function<void()> controlsChanged)
    : Dialogs(dialogs), Owner(owner), Changed(std::move(controlsChanged)) {}

std::optional<std::string> ModelDialogs::ChooseOpenPath() {
  const std::optional<QString> chosen = Dialogs.ChooseOpenPath(&Owner);
  if (!chosen) return std::nullopt;
  return ToUtf8(*chosen);
}

std::optional<std::string> ModelDialogs::ChooseSavePath(const std::string& initialDirectory,
                                                        const std::string& fileName) {
  const std::optional<QString> chosen = Dialogs.ChooseSavePath(&Owner, FromUtf8(initialDirectory), FromUtf8(fileName));
  if (!chosen) return std::nullopt;
  return ToUtf8(*chosen);
}

void ModelDialogs::ShowInformation(const std::string& caption, const std::string& text) {
  Dialogs.ShowInformation(&Owner, FromUtf8(caption), FromUtf8(text));
}

void ModelDialogs::ShowError(const std::string& caption, const std::string& text) {
  Dialogs.ShowError(&Owner, FromUtf8(caption), FromUtf8(text));
}

void ModelDialogs::SetBusy(bool busy) {
  if (busy) {
    Busy.emplace();
  } else {
    Busy.reset();
  }
}

void ModelDialogs::ControlsChanged() { Changed(); }

}  // namespace binx::ui
