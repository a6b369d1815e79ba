#pragma once

#include "app/record_counts.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QString>

#include <string>

// The rows of a records listing, one per record, in file order. Texts are made when asked
// for, so a listing of many thousand records costs no more than the listing itself.
class RecordsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { ColRecord, ColOffset, ColType, ColPoints, ColDTenabled, ColDeadTime, ColAgrees, ColRewrite, ColumnCount };
  // The value a column sorts by (a number, never its text), and whether a row disagrees with
  // the reference record.
  static constexpr int SortRole = Qt::UserRole;
  static constexpr int DisagreesRole = Qt::UserRole + 1;

  explicit RecordsModel(QObject* parent = nullptr);

  // Replaces every row; the dead times are written with the system locale's decimal separator
  // as it is now.
  void SetListing(binx::app::RecordListing listing);
  [[nodiscard]] const binx::app::RecordListing& Listing() const { return Records; }

  [[nodiscard]] bool Disagrees(int row) const;
  // Numbers are compared as numbers; a NaN dead time sorts after every other.
  [[nodiscard]] bool SortsBefore(int leftRow, int rightRow, int column) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  [[nodiscard]] QString Text(const binx::app::ListedRecord& record, int column) const;
  [[nodiscard]] double SortKey(const binx::RecordReport& report, int column) const;

  binx::app::RecordListing Records;
  QIcon WarningIcon;
  std::string DecimalSeparator;
};

// The records as the view shows them: sorted by any column, and if asked, only those that
// disagree with the reference record. The source is always a RecordsModel.
class RecordsProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit RecordsProxy(RecordsModel* source, QObject* parent = nullptr);

  void SetOnlyDisagreeing(bool only);

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  RecordsModel* Source;
  bool OnlyDisagreeing = false;
};

// The rows of model (its display texts) as tab-separated lines under a line of the column
// titles, each line ended by a line feed.
[[nodiscard]] QString TabSeparatedRows(const QAbstractItemModel& model, const QList<int>& rows);
