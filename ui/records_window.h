#pragma once

#include "app/main_window_model.h"
#include "app/records_window_model.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CountPlot;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QSplitter;
class QTableView;
class RecordsModel;

// binx::app::FirstRecordsFrame in Qt's device-independent pixels, the same at any scaling; an
// empty ownerControls where the owner shows none.
[[nodiscard]] QRect FirstRecordsFrame(const QRect& available, const QRect& ownerFrame, const QSize& preferredFrame,
                                      const QRect& ownerControls = {});

// The records of the file the main window describes, one row each, with the counts of the
// selected record as stored and as the next save would write them. What it shows is
// binx::app::RecordsWindowModel's; this window draws it and passes clicks on.
class TfrmRecords : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, in front of owner; closing it only hides it.
  explicit TfrmRecords(QWidget* owner);

  // What the main window model describes now: called after every completed open and every
  // save (the image is rewritten in place then), so the view always shows the records as the
  // next save will start from them, and after every change of the Output settings.
  void Follow(const binx::app::MainWindowModel& main);
  // The same from its parts: file borrowed until the next call (nullptr for none), the open
  // revision it comes from (a save keeps it, and the selection with it) and the last
  // completed save's output since that open (UTF-8).
  void ShowRecordsOf(const binx::app::OpenedFile* file, std::uint64_t openRevision,
                     const std::optional<std::string>& savedPath = std::nullopt);
  void SetOutput(const binx::app::OutputSettings& settings);
  // Shows it without waiting, restored if minimised, raised and activated; the first time
  // beside the owner, fitted to its screen (FirstRecordsFrame).
  void ShowInFront();

  [[nodiscard]] const binx::app::RecordsWindowModel& WindowModel() const { return App; }

  // What "Save report…" and "Save channels…" store at path once it is chosen: the last save's
  // report, and every selected record's channels in one table (comment lines as
  // chkCommentLines says), atomically, with this system's line ends. False when there is
  // nothing to store or the file cannot be written, SaveError saying why.
  [[nodiscard]] bool SaveReport(const QString& path);
  [[nodiscard]] bool SaveChannels(const QString& path);
  [[nodiscard]] const QString& SaveError() const { return LastSaveError; }

 private slots:
  void chkOnlyMarkedToggled(bool checked);
  void btnSaveReportClicked();
  void btnSaveChannelsClicked();
  void edtCompareChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CopySelectedRows();
  void PlaceBesideOwner();
  // The model's texts, rows and selection onto the controls.
  void ShowTexts();
  // keepScroll: the rows stay where the user scrolled them (the figures have come in); otherwise
  // the current row is brought into view.
  void ShowRows(bool keepScroll = false);
  void ShowSelection(bool keepScroll = false);
  // The view's selection into the model, and the plot when its rows have changed.
  void TakeSelection();
  void PlotIfChanged();
  // A step of the save's figures, from the window's idle time.
  void WorkOnImpact();
  void ShowThresholdProblem(QLineEdit* edit, const std::string& problem);
  void FitRewriteColumn();
  void ShowSaveButtons();
  [[nodiscard]] bool WriteText(const QString& path, const std::optional<std::string>& text, const char* whyNone);

  binx::app::RecordsWindowModel App;
  bool Placed = false;
  bool ShowingSelection = false;         // the view's selection is being set from the model
  std::vector<std::size_t> PlottedRows;  // the rows of the plot as it stands
  bool PlotStale = true;                 // the file or the settings have changed since
  QString LastSaveError;

  RecordsModel* Model = nullptr;

  QLabel* lblShown = nullptr;
  QLabel* lblCount = nullptr;
  QLabel* lblImpact = nullptr;
  QCheckBox* chkOnlyMarked = nullptr;
  QLineEdit* edtLoadThreshold = nullptr;
  QLineEdit* edtChangeThreshold = nullptr;
  QPushButton* btnSaveChannels = nullptr;
  QCheckBox* chkCommentLines = nullptr;
  QPushButton* btnSaveReport = nullptr;
  QLineEdit* edtCompare = nullptr;
  QTimer* tmrImpact = nullptr;
  QAction* actCopy = nullptr;
  QLabel* lblStopped = nullptr;
  QLabel* lblEmpty = nullptr;
  QSplitter* splRecords = nullptr;
  QTableView* tblRecords = nullptr;
  CountPlot* pltCounts = nullptr;
};
