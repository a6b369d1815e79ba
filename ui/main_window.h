#pragma once

#include "model_dialogs.h"

#include "app/main_window_model.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmHelp;
class TfrmRecords;

namespace binx::ui {
class UserDialogs;
}

// The main window: opens a BINX file, shows whether its dead-time correction is the same
// throughout, and saves a copy with the counts corrected anew. What it shows and does is the
// model's; the window shows the model and passes clicks, typing and drops on.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // dialogs answers the window's file dialogs and shows its message boxes; it must outlive
  // the window.
  explicit TForm1(binx::ui::UserDialogs& dialogs, QWidget* parent = nullptr);

  // The help window that btnHelp shows; the window does not take ownership.
  void SetHelpWindow(TfrmHelp* help);

  // The open workflow for a path chosen elsewhere than in the open dialog (the command line,
  // a drop): the same busy cursor, boxes and state afterwards as btnOpen.
  void OpenFile(const QString& path);

 protected:
  // One local file dropped on the window opens as if chosen in the open dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void btnOpenClick();
  void btnSaveClick();
  void btnHelpClick();
  void btnRecordsClick();

 private:
  // Runs a click's work that the model does not; a failure ends it and is shown in the error
  // box, so that no exception reaches Qt's event loop.
  template <typename Action>
  void Guarded(Action&& action);
  // The controls of the window's table, each in its member.
  void BuildControls();
  // Copies what the model says of each control onto it.
  void ShowModel();
  void ShowPathToolTip();
  // The records view, when there is one, shows what the window describes now.
  void RefreshRecords();
  void PassOutputSettings();

  binx::ui::UserDialogs& Dialogs;
  TfrmHelp* HelpWindow = nullptr;
  TfrmRecords* RecordsWindow = nullptr;  // made at the first click of btnRecords, owned here
  QString ApplicationTitle;

  binx::ui::ModelDialogs ModelSide;
  binx::app::MainWindowModel Model;
  // The model's file revision the records view last showed.
  std::uint64_t RecordsRevision = 0;

  QPushButton* btnHelp = nullptr;
  QPushButton* btnRecords = nullptr;
  QGroupBox* grpInput = nullptr;
  QLabel* lblDT_In = nullptr;
  QLabel* lblBINfilename = nullptr;
  QLabel* lblDTconsistancy = nullptr;
  QPushButton* btnOpen = nullptr;
  QCheckBox* chkDTenabledIn = nullptr;
  QLineEdit* edtDT_In = nullptr;
  QGroupBox* grpOutput = nullptr;
  QLabel* lblDT_Out = nullptr;
  QPushButton* btnSave = nullptr;
  QCheckBox* chkDTenabledOut = nullptr;
  QLineEdit* edtDT_Out = nullptr;
};
