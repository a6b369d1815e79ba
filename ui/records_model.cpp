#include "records_model.h"

#include "text_conversion.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QStyle>

#include <algorithm>
#include <string>

namespace {

// Black on light amber is about 16:1, far above the 4.5:1 that small text needs; the text
// colour is set too, so that a dark desktop theme cannot put light text on it.
const QColor kMarkedBackground(0xFF, 0xE0, 0x8A);
const QColor kMarkedText(0x00, 0x00, 0x00);

}  // namespace

RecordsModel::RecordsModel(binx::app::RecordsWindowModel& source, QObject* parent)
    : QAbstractTableModel(parent),
      Source(source),
      WarningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void RecordsModel::ShowRows() {
  beginResetModel();
  endResetModel();
}

void RecordsModel::ShowCells() {
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void RecordsModel::sort(int column, Qt::SortOrder order) {
  const bool descending = order == Qt::DescendingOrder;
  if (column == Source.SortColumn() && descending == Source.Descending()) return;
  emit AboutToSort();
  Source.SetSort(column, descending);
  ShowRows();
  emit Sorted();
}

int RecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Source.ShownRows().size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::size_t row = Source.ShownRows()[static_cast<std::size_t>(index.row())];
  const binx::app::RecordsTable& table = Source.Table();
  const bool marked = table.Marked(row);
  switch (role) {
    case Qt::DisplayRole: return binx::ui::FromUtf8(table.Text(row, index.column()));
    case MarkedRole: return marked;
    case ListingRowRole: return static_cast<qulonglong>(row);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          Qt::Alignment((binx::app::LeftAligned(index.column()) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      if (marked) return QBrush(kMarkedBackground);
      return {};
    case Qt::ForegroundRole:
      if (marked) return QBrush(kMarkedText);
      return {};
    case Qt::DecorationRole:
      if (marked && index.column() == ColRecord) return WarningIcon;
      return {};
    case Qt::AccessibleDescriptionRole: {
      // A screen reader hears what the colour and the sign say: that the row is marked and why.
      if (!marked) return {};
      std::string reason = table.ToolTip(row, ColRecord);
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      return QStringLiteral("Marked. ") + binx::ui::FromUtf8(reason);
    }
    case Qt::ToolTipRole: {
      const std::string tip = table.ToolTip(row, index.column());
      if (tip.empty()) return {};
      return binx::ui::FromUtf8(tip);
    }
    default: return {};
  }
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromLatin1(binx::app::RecordsColumnTitle(section));
}
