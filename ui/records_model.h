#pragma once

#include "app/records_table.h"
#include "app/records_window_model.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

// The rows of the records window as binx::app::RecordsWindowModel shows them, in its order and
// with its filter, as a Qt model. Texts are made when asked for, so a listing of many thousand
// records costs no more than the listing itself.
class RecordsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    ColRecord = binx::app::ColRecord,
    ColOffset = binx::app::ColOffset,
    ColType = binx::app::ColType,
    ColPoints = binx::app::ColPoints,
    ColDTenabled = binx::app::ColDTenabled,
    ColDeadTime = binx::app::ColDeadTime,
    ColAgrees = binx::app::ColAgrees,
    ColRewrite = binx::app::ColRewrite,
    ColPosition = binx::app::ColPosition,
    ColRun = binx::app::ColRun,
    ColSet = binx::app::ColSet,
    ColGrain = binx::app::ColGrain,
    ColSample = binx::app::ColSample,
    ColumnCount = binx::app::RecordsColumnCount
  };
  // Whether a row is marked: it disagrees with the reference record or stops every save.
  static constexpr int MarkedRole = Qt::UserRole + 1;
  // The listing's row (file order from 0) that a row of the table shows.
  static constexpr int ListingRowRole = Qt::UserRole + 2;

  // source outlives the model.
  explicit RecordsModel(binx::app::RecordsWindowModel& source, QObject* parent = nullptr);

  // The window model's rows have changed: every row again. The view's selection is then the
  // window's to set.
  void ShowRows();
  // The window model's cells have changed texts, the rows standing as they are.
  void ShowCells();

  // A click on a column's title sorts through the window model.
  void sort(int column, Qt::SortOrder order) override;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // Before a click on a title reorders the rows: the view's selection is to be taken first.
  void AboutToSort();
  // The order changed by a click on a title; the selection is to be shown again.
  void Sorted();

 private:
  binx::app::RecordsWindowModel& Source;
  QIcon WarningIcon;
};
