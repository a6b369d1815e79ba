#pragma once

#include "core/extended_float.h"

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
class QSplitter;
class QTableView;
class RecordsModel;
class RecordsProxy;

namespace binx::app {
struct OpenedFile;
}

// binx::app::FirstRecordsFrame in Qt's device-independent pixels, the same at any scaling; an
// empty ownerControls where the owner shows none.
[[nodiscard]] QRect FirstRecordsFrame(const QRect& available, const QRect& ownerFrame, const QSize& preferredFrame,
                                      const QRect& ownerControls = {});

// The records of the file the main window describes, one row each, with the counts of the
// selected record as stored and as the next save would write them.
class TfrmRecords : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, in front of owner; closing it only hides it.
  explicit TfrmRecords(QWidget* owner);

  // The file the main window describes now, borrowed (it outlives the call until the next
  // ShowRecordsOf); nullptr when there is none. Called after every completed open and after
  // every save (the image is rewritten in place then), so the view always shows the records as
  // the next save will start from them. savedPath is the last completed save's output since
  // the open (UTF-8), whose records the image then holds: the caption and the line above the
  // table name it ("Records as saved to NAME"), or the file as opened ("Records of NAME").
  void ShowRecordsOf(const binx::app::OpenedFile* file, const std::optional<std::string>& savedPath = std::nullopt);
  // The Output group's settings as they stand, for the plot's second series; the text is read
  // with app::ParseDeadTimeNs(text, decimalSeparator) and an invalid text leaves only the
  // stored series with a short sentence why.
  void SetOutputSettings(bool applyCorrection, const QString& deadTimeText);
  // Shows it without waiting, restored if minimised, raised and activated; the first time
  // beside the owner, fitted to its screen (FirstRecordsFrame).
  void ShowInFront();

 private slots:
  void chkOnlyMarkedToggled(bool checked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CopySelectedRows();
  void PlaceBesideOwner();
  void PlotCurrent();
  void ShowEmptyState();
  void SelectRecord(std::int64_t number);
  [[nodiscard]] std::int64_t CurrentRecordNumber() const;

  const binx::app::OpenedFile* File = nullptr;
  std::filesystem::path ShownPath;  // File's path when it was last shown
  bool Placed = false;
  bool ApplyCorrection = false;
  std::optional<binx::Extended> RequestedDeadTimeNs = 0.0L;
  QString DeadTimeTextError;
  std::vector<std::size_t> PlottedRows;  // the rows of the plot as it stands
  bool PlotStale = true;                 // the file or the settings have changed since

  RecordsModel* Model = nullptr;
  RecordsProxy* Proxy = nullptr;

  QLabel* lblShown = nullptr;
  QLabel* lblCount = nullptr;
  QCheckBox* chkOnlyMarked = nullptr;
  QAction* actCopy = nullptr;
  QLabel* lblStopped = nullptr;
  QLabel* lblEmpty = nullptr;
  QSplitter* splRecords = nullptr;
  QTableView* tblRecords = nullptr;
  CountPlot* pltCounts = nullptr;
};
