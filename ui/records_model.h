#pragma once

#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/extended_float.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The rows of a records listing, one per record, in file order. Texts are made when asked
// for, so a listing of many thousand records costs no more than the listing itself.
class RecordsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // After the survey's columns, what identifies the measurement, read for display only.
  enum Column {
    ColRecord, ColOffset, ColType, ColPoints, ColDTenabled, ColDeadTime, ColAgrees, ColRewrite,
    ColPosition, ColRun, ColSet, ColGrain, ColSample, ColumnCount
  };
  // The value a column sorts by (a number, never its text), and whether a row is marked: it
  // disagrees with the reference record or stops every save.
  static constexpr int SortRole = Qt::UserRole;
  static constexpr int MarkedRole = Qt::UserRole + 1;

  explicit RecordsModel(QObject* parent = nullptr);

  // Replaces every row; the dead times are written with the system locale's decimal separator
  // as it is now. file is the listing's, borrowed until the next SetListing (nullptr for none):
  // the rewrite column tries each shown record's save on a copy of it.
  void SetListing(binx::app::RecordListing listing, const binx::app::OpenedFile* file = nullptr);
  [[nodiscard]] const binx::app::RecordListing& Listing() const { return Records; }
  // The Output settings as they stand (no dead time: the text does not read as one); the
  // rewrite column says which records a save with them would fail on.
  void SetOutputSettings(bool applyCorrection, std::optional<binx::Extended> requestedDeadTimeNs);

  [[nodiscard]] bool Marked(int row) const;
  // Numbers are compared as numbers; a NaN dead time sorts after every other.
  [[nodiscard]] bool SortsBefore(int leftRow, int rightRow, int column) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  [[nodiscard]] QString Text(int row, int column) const;
  [[nodiscard]] double SortKey(int row, int column) const;
  // Worked out only for the rows asked for, once per setting: a save's trial of each of many
  // thousand records would cost more than listing them.
  [[nodiscard]] const std::optional<std::string>& SaveFailure(int row) const;

  binx::app::RecordListing Records;
  const binx::app::OpenedFile* File = nullptr;
  bool ApplyCorrection = false;
  std::optional<binx::Extended> RequestedDeadTimeNs = 0.0L;
  mutable std::vector<std::optional<std::optional<std::string>>> SaveFailures;
  QIcon WarningIcon;
  std::string DecimalSeparator;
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

// The rows of model (its display texts) as tab-separated lines under a line of the column
// titles, each line ended by a line feed.
[[nodiscard]] QString TabSeparatedRows(const QAbstractItemModel& model, const QList<int>& rows);
