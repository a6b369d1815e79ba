#include "records_model.h"

#include "text_conversion.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QLocale>
#include <QStyle>

#include <utility>

namespace {

// Black on light amber is about 16:1, far above the 4.5:1 that small text needs; the text
// colour is set too, so that a dark desktop theme cannot put light text on it.
const QColor kMarkedBackground(0xFF, 0xE0, 0x8A);
const QColor kMarkedText(0x00, 0x00, 0x00);

}  // namespace

RecordsModel::RecordsModel(QObject* parent)
    : QAbstractTableModel(parent), WarningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void RecordsModel::SetListing(binx::app::RecordListing listing, const binx::app::OpenedFile* file) {
  beginResetModel();
  Table.SetListing(std::move(listing), file, binx::ui::ToUtf8(QLocale::system().decimalPoint()));
  endResetModel();
}

void RecordsModel::SetOutputSettings(bool applyCorrection, std::optional<binx::Extended> requestedDeadTimeNs) {
  Table.SetOutputSettings(applyCorrection, requestedDeadTimeNs);
  if (rowCount() == 0) return;
  emit dataChanged(index(0, ColRewrite), index(rowCount() - 1, ColRewrite));
}

bool RecordsModel::Marked(int row) const { return Table.Marked(static_cast<std::size_t>(row)); }

bool RecordsModel::SortsBefore(int leftRow, int rightRow, int column) const {
  return Table.SortsBefore(static_cast<std::size_t>(leftRow), static_cast<std::size_t>(rightRow), column);
}

int RecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Table.Size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const bool marked = Marked(index.row());
  switch (role) {
    case Qt::DisplayRole: return binx::ui::FromUtf8(Table.Text(row, index.column()));
    case MarkedRole: return marked;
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
    case Qt::ToolTipRole: {
      const std::string tip = Table.ToolTip(row, index.column());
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

RecordsProxy::RecordsProxy(RecordsModel* source, QObject* parent) : QSortFilterProxyModel(parent), Source(source) {
  setSourceModel(source);
}

void RecordsProxy::SetOnlyMarked(bool only) {
  if (only == OnlyMarked) return;
  OnlyMarked = only;
  invalidateFilter();
}

bool RecordsProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return !OnlyMarked || Source->Marked(sourceRow);
}

// Straight to the table: going through data() would make two variants per comparison.
bool RecordsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return Source->SortsBefore(left.row(), right.row(), left.column());
}
