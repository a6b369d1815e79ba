#pragma once

#include "app/opened_file.h"
#include "app/record_counts.h"
#include "app/records_table.h"
#include "core/extended_float.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The rows of a records listing, one per record, in file order: binx::app::RecordsTable as a
// Qt model. Texts are made when asked for, so a listing of many thousand records costs no more
// than the listing itself.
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

  explicit RecordsModel(QObject* parent = nullptr);

  // Replaces every row; the dead times are written with the system locale's decimal separator
  // as it is now. file is the listing's, borrowed until the next SetListing (nullptr for none).
  void SetListing(binx::app::RecordListing listing, const binx::app::OpenedFile* file = nullptr);
  [[nodiscard]] const binx::app::RecordListing& Listing() const { return Table.Listing(); }
  [[nodiscard]] const binx::app::RecordsTable& Rows() const { return Table; }
  // The Output settings as they stand (no dead time: the text does not read as one).
  void SetOutputSettings(bool applyCorrection, std::optional<binx::Extended> requestedDeadTimeNs);

  [[nodiscard]] bool Marked(int row) const;
  [[nodiscard]] bool SortsBefore(int leftRow, int rightRow, int column) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  binx::app::RecordsTable Table;
  QIcon WarningIcon;
};

// The records as the view shows them: sorted by any column, and if asked, only the marked
// ones. The source is always a RecordsModel.
class RecordsProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit RecordsProxy(RecordsModel* source, QObject* parent = nullptr);

  void SetOnlyMarked(bool only);

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  RecordsModel* Source;
  bool OnlyMarked = false;
};
