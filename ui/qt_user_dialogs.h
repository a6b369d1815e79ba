#pragma once

#include "user_dialogs.h"

#include <QString>

namespace binx::ui {

// The dialogs a user meets: Qt's file dialogs and message boxes. Each use gets a file dialog
// of its own (a reused one can leave its completion list over the main window, taking the
// next click), started where the last confirmed open left off.
class QtUserDialogs final : public UserDialogs {
 public:
  std::optional<QString> ChooseOpenPath(QWidget* owner) override;
  std::optional<QString> ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                        const QString& fileName) override;
  void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;

 private:
  QString LastOpenedPath;
};

}  // namespace binx::ui
