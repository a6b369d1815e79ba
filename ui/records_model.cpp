#include "records_model.h"

#include "text_conversion.h"

#include "app/dead_time_text.h"
#include "app/records_view_content.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QStyle>

#include <cmath>
#include <utility>

namespace {

using binx::ReferenceAgreement;

// Black on light amber is about 16:1, far above the 4.5:1 that small text needs; the text
// colour is set too, so that a dark desktop theme cannot put light text on it.
const QColor kMarkedBackground(0xFF, 0xE0, 0x8A);
const QColor kMarkedText(0x00, 0x00, 0x00);

const char* const kColumnTitles[RecordsModel::ColumnCount] = {
    "record", "offset", "type", "points", "DTenabled", "dead time (ns)", "agrees", "rewrite",
    "position", "run", "set", "grain", "sample"};

// The order of the agrees column: the reference, those that agree, those that do not.
int AgreementRank(ReferenceAgreement agreement) {
  switch (agreement) {
    case ReferenceAgreement::Reference: return 0;
    case ReferenceAgreement::Agrees: return 1;
    case ReferenceAgreement::Differs: return 2;
    case ReferenceAgreement::NotComparable: return 3;
    case ReferenceAgreement::NotCorrectable: break;
  }
  return 4;
}

// The file says nothing of its encoding: UTF-8 where the bytes are that, otherwise Latin-1,
// which shows every byte as some character.
QString SampleText(const std::string& sample) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(QByteArrayView(sample.data(), static_cast<qsizetype>(sample.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(sample.data(), static_cast<qsizetype>(sample.size()));
}

}  // namespace

RecordsModel::RecordsModel(QObject* parent)
    : QAbstractTableModel(parent), WarningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void RecordsModel::SetListing(binx::app::RecordListing listing, const binx::app::OpenedFile* file) {
  beginResetModel();
  Records = std::move(listing);
  File = file;
  SaveFailures.assign(Records.Records.size(), std::nullopt);
  DecimalSeparator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  endResetModel();
}

void RecordsModel::SetOutputSettings(bool applyCorrection, std::optional<binx::Extended> requestedDeadTimeNs) {
  ApplyCorrection = applyCorrection;
  RequestedDeadTimeNs = requestedDeadTimeNs;
  SaveFailures.assign(Records.Records.size(), std::nullopt);
  if (rowCount() == 0) return;
  emit dataChanged(index(0, ColRewrite), index(rowCount() - 1, ColRewrite));
}

const std::optional<std::string>& RecordsModel::SaveFailure(int row) const {
  const auto r = static_cast<std::size_t>(row);
  if (!SaveFailures[r]) {
    SaveFailures[r] = File == nullptr ? std::nullopt
                                      : binx::app::SaveFailure(*File, Records.Records[r], ApplyCorrection,
                                                               RequestedDeadTimeNs);
  }
  return *SaveFailures[r];
}

bool RecordsModel::Marked(int row) const { return binx::app::IsMarked(Records.Records[static_cast<std::size_t>(row)]); }

double RecordsModel::SortKey(int row, int column) const {
  const binx::RecordReport& r = Records.Records[static_cast<std::size_t>(row)].Report;
  switch (column) {
    case ColRecord: return static_cast<double>(r.Number);
    case ColOffset: return static_cast<double>(r.Offset);
    case ColType: return r.Roi ? 256 : r.MeasType;
    case ColPoints: return r.PointCount;
    case ColDTenabled: return r.DTenabled;
    case ColDeadTime: return r.DeadTime;
    case ColAgrees: return AgreementRank(r.Agreement);
    // Those a save passes, those it fails on with these settings, those that stop every save.
    case ColRewrite: return !r.Correctable ? 3 : r.ChannelTimeFails ? 2 : SaveFailure(row) ? 1 : 0;
    case ColPosition: return r.Position;
    case ColRun: return r.Run;
    case ColSet: return r.Set;
    case ColGrain: return r.Grain;
    default: return 0;
  }
}

bool RecordsModel::SortsBefore(int leftRow, int rightRow, int column) const {
  if (column == ColSample) {
    return Records.Records[static_cast<std::size_t>(leftRow)].Report.Sample <
           Records.Records[static_cast<std::size_t>(rightRow)].Report.Sample;
  }
  const double left = SortKey(leftRow, column);
  const double right = SortKey(rightRow, column);
  // A NaN compared as it is would make the order inconsistent, which the sort may not meet.
  if (std::isnan(left) || std::isnan(right)) return !std::isnan(left) && std::isnan(right);
  return left < right;
}

int RecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Records.Records.size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString RecordsModel::Text(int row, int column) const {
  const binx::app::ListedRecord& record = Records.Records[static_cast<std::size_t>(row)];
  const binx::RecordReport& r = record.Report;
  switch (column) {
    case ColRecord: return QString::number(r.Number);
    case ColOffset: return QString::number(r.Offset);
    case ColType:
      // An ROI record's type byte means nothing; showing it beside a type name would mislead.
      if (r.Roi) return QStringLiteral("ROI");
      return QStringLiteral("%1 %2").arg(r.MeasType).arg(QString::fromLatin1(binx::app::MeasTypeName(r.MeasType)));
    case ColPoints: return QString::number(r.PointCount);
    case ColDTenabled: return QString::number(r.DTenabled);
    case ColDeadTime:
      return binx::ui::FromUtf8(binx::app::FormatFixed(static_cast<double>(r.DeadTime) * 1e9, 3, DecimalSeparator));
    case ColAgrees: return QString::fromLatin1(binx::app::AgreementText(r.Agreement));
    case ColRewrite:
      return binx::ui::FromUtf8(binx::app::RewriteText(record, r.Correctable ? SaveFailure(row) : std::nullopt));
    case ColPosition: return QString::number(r.Position);
    case ColRun: return QString::number(r.Run);
    case ColSet: return QString::number(r.Set);
    case ColGrain: return QString::number(r.Grain);
    case ColSample: return SampleText(r.Sample);
    default: return {};
  }
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const binx::app::ListedRecord& record = Records.Records[static_cast<std::size_t>(index.row())];
  const bool marked = Marked(index.row());
  switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    case SortRole: return SortKey(index.row(), index.column());
    case MarkedRole: return marked;
    case Qt::TextAlignmentRole:
      if (index.column() == ColType || index.column() == ColAgrees || index.column() == ColRewrite ||
          index.column() == ColSample) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
      }
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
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
      std::string tip = binx::app::MarkReason(record, Records.ReferenceNumber);
      // One that stops every save says so already; the others fail only with these settings.
      if (index.column() == ColRewrite && record.Report.Correctable && !record.Report.ChannelTimeFails &&
          SaveFailure(index.row())) {
        if (!tip.empty()) tip += '\n';
        tip += "A save with the Output settings as they stand fails on it: " + *SaveFailure(index.row()) + ".";
      }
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
  return QString::fromLatin1(kColumnTitles[section]);
}

RecordsProxy::RecordsProxy(RecordsModel* source, QObject* parent) : QSortFilterProxyModel(parent), Source(source) {
  setSourceModel(source);
  setSortRole(RecordsModel::SortRole);
}

void RecordsProxy::SetOnlyMarked(bool only) {
  if (only == OnlyMarked) return;
  OnlyMarked = only;
  invalidateFilter();
}

bool RecordsProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return !OnlyMarked || Source->Marked(sourceRow);
}

// Straight to the reports: going through data() would make two variants per comparison.
bool RecordsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return Source->SortsBefore(left.row(), right.row(), left.column());
}

QString TabSeparatedRows(const QAbstractItemModel& model, const QList<int>& rows) {
  const int columns = model.columnCount();
  QStringList cells;
  QString text;
  for (int c = 0; c < columns; ++c) cells << model.headerData(c, Qt::Horizontal).toString();
  text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  for (int row : rows) {
    cells.clear();
    for (int c = 0; c < columns; ++c) cells << model.index(row, c).data().toString();
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}
