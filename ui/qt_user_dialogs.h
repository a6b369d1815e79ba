#pragma once

#include "user_dialogs.h"

#include <QPointer>

class QFileDialog;

namespace binx::ui {

// The dialogs a user meets: Qt's file dialogs and message boxes. Each file dialog is made
// once, as a child of the first owner it is used with, so that it keeps the place and name
// last confirmed in it from one use to the next.
class QtUserDialogs final : public UserDialogs {
 public:
  std::optional<QString> ChooseOpenPath(QWidget* owner) override;
  std::optional<QString> ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                        const QString& fileName) override;
  void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;

 private:
  QPointer<QFileDialog> dlgBIN;
  QPointer<QFileDialog> dlgSaveBin;
};

}  // namespace binx::ui
