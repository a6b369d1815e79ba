#pragma once

#include "core/extended_float.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>

class CountPlot;
class QCheckBox;
class QLabel;
class QSplitter;
class QTableView;
class RecordsModel;
class RecordsProxy;

namespace binx::app {
struct OpenedFile;
}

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
  // the next save will start from them. Caption "Records of NAME", NAME the file name of
  // file->Path (no folder).
  void ShowRecordsOf(const binx::app::OpenedFile* file);
  // The Output group's settings as they stand, for the plot's second series; the text is read
  // with app::ParseDeadTimeNs(text, decimalSeparator) and an invalid text leaves only the
  // stored series with a short sentence why.
  void SetOutputSettings(bool applyCorrection, const QString& deadTimeText);
  // Shows it without waiting, restored if minimised, raised and activated.
  void ShowInFront();

 private slots:
  void chkOnlyDisagreeingToggled(bool checked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CopySelectedRows();
  void PlotCurrent();
  void SelectRecord(std::int64_t number);
  [[nodiscard]] std::int64_t CurrentRecordNumber() const;

  const binx::app::OpenedFile* File = nullptr;
  std::filesystem::path ShownPath;  // File's path when it was last shown
  bool ApplyCorrection = false;
  std::optional<binx::Extended> RequestedDeadTimeNs = 0.0L;
  QString DeadTimeTextError;

  RecordsModel* Model = nullptr;
  RecordsProxy* Proxy = nullptr;

  QCheckBox* chkOnlyDisagreeing = nullptr;
  QLabel* lblStopped = nullptr;
  QSplitter* splRecords = nullptr;
  QTableView* tblRecords = nullptr;
  CountPlot* pltCounts = nullptr;
};
