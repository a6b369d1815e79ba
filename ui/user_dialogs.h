#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace binx::ui {

// The modal questions and messages of the main window, so that tests can answer them.
// owner is the window the dialog or box belongs to.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // The path confirmed in the open dialog, or nothing when the user cancels.
  virtual std::optional<QString> ChooseOpenPath(QWidget* owner) = 0;
  // The path confirmed in the save dialog, started in initialDirectory with fileName proposed
  // (an overwrite is confirmed by the dialog itself), or nothing when the user cancels.
  virtual std::optional<QString> ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                                const QString& fileName) = 0;
  // Modal boxes with one OK button: the information icon, and the error icon.
  virtual void ShowInformation(QWidget* owner, const QString& caption, const QString& text) = 0;
  virtual void ShowError(QWidget* owner, const QString& caption, const QString& text) = 0;
};

}  // namespace binx::ui
