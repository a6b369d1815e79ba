#include "records_window.h"

#include "count_plot.h"
#include "records_model.h"
#include "text_conversion.h"
#include "window_font.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/binx_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

const QString kNoSelection = QStringLiteral("Select a record to plot its counts.");

QString Sentence(const std::string& message) { return binx::ui::FromUtf8(binx::app::WithFullStop(message)); }

}  // namespace

TfrmRecords::TfrmRecords(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("frmRecords"));
  setWindowTitle(QStringLiteral("Records"));
  setFont(binx::ui::WindowFont());
  // Closing only hides the window; the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(780, 640);

  Model = new RecordsModel(this);
  Model->setObjectName(QStringLiteral("Model"));
  Proxy = new RecordsProxy(Model, this);
  Proxy->setObjectName(QStringLiteral("Proxy"));

  chkOnlyDisagreeing = new QCheckBox(QStringLiteral("Only records that disagree"), this);
  chkOnlyDisagreeing->setObjectName(QStringLiteral("chkOnlyDisagreeing"));
  lblStopped = new QLabel(this);
  lblStopped->setObjectName(QStringLiteral("lblStopped"));
  lblStopped->setWordWrap(true);
  lblStopped->hide();

  splRecords = new QSplitter(Qt::Vertical, this);
  splRecords->setObjectName(QStringLiteral("splRecords"));
  splRecords->setChildrenCollapsible(false);
  tblRecords = new QTableView(splRecords);
  tblRecords->setObjectName(QStringLiteral("tblRecords"));
  tblRecords->setModel(Proxy);
  tblRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblRecords->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tblRecords->setWordWrap(false);
  tblRecords->verticalHeader()->hide();
  // Rows of one height and columns of set widths: measuring the contents would visit every row.
  tblRecords->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tblRecords->verticalHeader()->setDefaultSectionSize(tblRecords->fontMetrics().height() + 6);
  QHeaderView* header = tblRecords->horizontalHeader();
  header->setStretchLastSection(true);
  const int digit = tblRecords->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (const auto& [column, digits] : {std::pair{RecordsModel::ColRecord, 9}, {RecordsModel::ColOffset, 12},
                                       {RecordsModel::ColType, 11}, {RecordsModel::ColPoints, 10},
                                       {RecordsModel::ColDTenabled, 10}, {RecordsModel::ColDeadTime, 14},
                                       {RecordsModel::ColAgrees, 7}}) {
    header->resizeSection(column, digits * digit);
  }
  // In file order at first, which is the order of the record numbers.
  header->setSortIndicator(RecordsModel::ColRecord, Qt::AscendingOrder);
  tblRecords->setSortingEnabled(true);

  pltCounts = new CountPlot(splRecords);
  pltCounts->setObjectName(QStringLiteral("pltCounts"));
  splRecords->addWidget(tblRecords);
  splRecords->addWidget(pltCounts);
  splRecords->setStretchFactor(0, 1);
  splRecords->setStretchFactor(1, 1);

  // The table's own Ctrl+C copies one cell; whole rows are wanted.
  tblRecords->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkOnlyDisagreeing);
  layout->addWidget(lblStopped);
  layout->addWidget(splRecords, 1);

  connect(chkOnlyDisagreeing, &QCheckBox::toggled, this, &TfrmRecords::chkOnlyDisagreeingToggled);
  connect(tblRecords->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmRecords::PlotCurrent);
  ShowRecordsOf(nullptr);
}

void TfrmRecords::ShowRecordsOf(const binx::app::OpenedFile* file) {
  // A save rewrites the file in place: the record looked at stays selected. The main window
  // opens each file into the same object, so only the path tells a new file from a save.
  const bool sameFile = file != nullptr && File != nullptr && file->Path == ShownPath;
  const std::int64_t keep = sameFile ? CurrentRecordNumber() : 0;
  File = file;
  ShownPath = file != nullptr ? file->Path : std::filesystem::path();
  binx::app::RecordListing listing;
  QString stopped;
  if (file != nullptr) {
    try {
      listing = binx::app::ListRecords(*file);
      stopped = binx::ui::FromUtf8(binx::app::StopText(listing));
    } catch (const std::exception&) {
      stopped = Sentence(binx::app::CurrentFailure().Message);
    }
  }
  Model->SetListing(std::move(listing));
  lblStopped->setText(stopped);
  lblStopped->setVisible(!stopped.isEmpty());
  setWindowTitle(file == nullptr ? QStringLiteral("Records")
                                 : QStringLiteral("Records of %1").arg(binx::ui::FromUtf8(file->Path.filename().string())));
  if (keep != 0) SelectRecord(keep);
  PlotCurrent();
}

void TfrmRecords::SetOutputSettings(bool applyCorrection, const QString& deadTimeText) {
  ApplyCorrection = applyCorrection;
  try {
    RequestedDeadTimeNs = binx::app::ParseDeadTimeNs(binx::ui::ToUtf8(deadTimeText),
                                                     binx::ui::ToUtf8(QLocale::system().decimalPoint()));
    DeadTimeTextError.clear();
  } catch (const binx::BinxError& error) {
    RequestedDeadTimeNs.reset();
    DeadTimeTextError = Sentence(error.what());
  }
  PlotCurrent();
}

void TfrmRecords::ShowInFront() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfrmRecords::chkOnlyDisagreeingToggled(bool checked) { Proxy->SetOnlyDisagreeing(checked); }

bool TfrmRecords::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tblRecords && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopySelectedRows();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmRecords::CopySelectedRows() {
  QList<int> rows;
  for (const QModelIndex& index : tblRecords->selectionModel()->selectedRows()) rows << index.row();
  if (rows.isEmpty()) return;
  std::sort(rows.begin(), rows.end());
  QApplication::clipboard()->setText(TabSeparatedRows(*Proxy, rows));
}

std::int64_t TfrmRecords::CurrentRecordNumber() const {
  const QModelIndex current = Proxy->mapToSource(tblRecords->currentIndex());
  if (!current.isValid()) return 0;
  return Model->Listing().Records[static_cast<std::size_t>(current.row())].Report.Number;
}

void TfrmRecords::SelectRecord(std::int64_t number) {
  // Numbers count the records from 1 in file order, which is the model's order.
  const auto& records = Model->Listing().Records;
  if (number < 1 || number > static_cast<std::int64_t>(records.size())) return;
  const QModelIndex index = Proxy->mapFromSource(Model->index(static_cast<int>(number - 1), 0));
  if (!index.isValid()) return;
  tblRecords->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmRecords::PlotCurrent() {
  const QModelIndex current = Proxy->mapToSource(tblRecords->currentIndex());
  if (File == nullptr || !current.isValid()) {
    pltCounts->Clear(File == nullptr ? QStringLiteral("No file is open.") : kNoSelection);
    return;
  }
  const binx::RecordReport& record = Model->Listing().Records[static_cast<std::size_t>(current.row())].Report;
  if (record.Roi) {
    pltCounts->Clear(QStringLiteral("Record %1 is ROI: region definitions, no counts.").arg(record.Number));
    return;
  }
  if (!record.Correctable) {
    const QString name = QString::fromLatin1(binx::app::MeasTypeName(record.MeasType));
    pltCounts->Clear(QStringLiteral("Record %1 is %2: its counts are not corrected.")
                         .arg(record.Number)
                         .arg(name == QLatin1String("-") ? QStringLiteral("of type %1").arg(record.MeasType) : name));
    return;
  }
  try {
    // Without a dead time to save with, the stored counts alone.
    const binx::app::RecordCounts counts =
        binx::app::ReadRecordCounts(*File, record, RequestedDeadTimeNs ? ApplyCorrection : false,
                                    RequestedDeadTimeNs.value_or(0.0L));
    const std::optional<double> outputDeadTime =
        RequestedDeadTimeNs && ApplyCorrection ? std::optional<double>(static_cast<double>(*RequestedDeadTimeNs) * 1e-9)
                                               : std::nullopt;
    pltCounts->SetExportSource({File->Path.string(), record.Number, ApplyCorrection,
                                RequestedDeadTimeNs ? std::optional<double>(static_cast<double>(*RequestedDeadTimeNs))
                                                    : std::nullopt});
    // A record whose channel time fails stops every save, whatever the dead time text.
    if (counts.RewriteError && (RequestedDeadTimeNs || counts.Time.Fault != binx::FpFault::None)) {
      // Its stored counts are still shown, with the channels the correction fails on marked.
      pltCounts->Plot(counts, outputDeadTime,
                      QStringLiteral("Record %1 cannot be rewritten: %2")
                          .arg(record.Number)
                          .arg(Sentence(counts.RewriteError->what())));
    } else if (!RequestedDeadTimeNs) {
      binx::app::RecordCounts storedOnly = counts;
      storedOnly.Saved.clear();
      pltCounts->Plot(std::move(storedOnly), std::nullopt,
                      QStringLiteral("No counts as saved: %1").arg(DeadTimeTextError));
    } else {
      pltCounts->Plot(counts, outputDeadTime, QString());
    }
  } catch (const std::exception&) {
    pltCounts->Clear(Sentence(binx::app::CurrentFailure().Message));
  }
}
