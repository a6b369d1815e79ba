#pragma once

#include <QDialog>

class QPlainTextEdit;

// The help window: a fixed text beside the main window, made once and hidden on close.
class TfrmHelp : public QDialog {
  Q_OBJECT

 public:
  // owner keeps the window in front of it and without a task-bar entry of its own.
  explicit TfrmHelp(QWidget* owner);

  // Shows the window without waiting and brings it to the front: centred on the screen at
  // the first showing, and where it was last left at every later one.
  void ShowInFront();

 private:
  QPlainTextEdit* Memo1 = nullptr;
  bool ShownBefore = false;
};
