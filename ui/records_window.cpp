#include "records_window.h"

#include "count_plot.h"
#include "records_model.h"
#include "text_conversion.h"
#include "window_font.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/opened_file.h"
#include "app/path_text.h"
#include "app/record_counts.h"
#include "app/records_plot.h"
#include "app/records_view_content.h"
#include "app/records_window_place.h"
#include "core/binx_error.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// A window of its own is a frame to assistive technology; Qt reports a plain widget as a
// client area whether it is a window or not.
QAccessibleInterface* AccessibleAsFrame(const QString& className, QObject* object) {
  if (className != QLatin1String("TfrmRecords") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

constexpr QSize kPreferredSize(binx::app::kRecordsPreferredWidth, binx::app::kRecordsPreferredHeight);

QString Sentence(const std::string& message) { return binx::ui::FromUtf8(binx::app::WithFullStop(message)); }

}  // namespace

QRect FirstRecordsFrame(const QRect& available, const QRect& ownerFrame, const QSize& preferredFrame,
                        const QRect& ownerControls) {
  const std::optional<binx::app::ScreenRect> controls =
      ownerControls.isEmpty() ? std::nullopt
                              : std::optional<binx::app::ScreenRect>(binx::app::ScreenRect{
                                    ownerControls.x(), ownerControls.y(), ownerControls.width(), ownerControls.height()});
  const binx::app::ScreenRect frame = binx::app::FirstRecordsFrame(
      {available.x(), available.y(), available.width(), available.height()},
      {ownerFrame.x(), ownerFrame.y(), ownerFrame.width(), ownerFrame.height()}, preferredFrame.width(),
      preferredFrame.height(), 1.0, controls);
  return {frame.X, frame.Y, frame.Width, frame.Height};
}

TfrmRecords::TfrmRecords(QWidget* owner) : QWidget(owner, Qt::Window) {
  static const bool frameFactory = (QAccessible::installFactory(AccessibleAsFrame), true);
  (void)frameFactory;
  setObjectName(QStringLiteral("frmRecords"));
  setWindowTitle(QStringLiteral("Records"));
  setFont(binx::ui::WindowFont());
  // Closing only hides the window; the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kPreferredSize);

  Model = new RecordsModel(this);
  Model->setObjectName(QStringLiteral("Model"));
  Proxy = new RecordsProxy(Model, this);
  Proxy->setObjectName(QStringLiteral("Proxy"));

  lblShown = new QLabel(this);
  lblShown->setObjectName(QStringLiteral("lblShown"));
  lblShown->setWordWrap(true);
  lblShown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblCount->setWordWrap(true);
  chkOnlyMarked = new QCheckBox(QString::fromLatin1(binx::app::kMarkedFilterText), this);
  chkOnlyMarked->setObjectName(QStringLiteral("chkOnlyMarked"));
  lblEmpty = new QLabel(this);
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setWordWrap(true);
  lblEmpty->hide();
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
  for (int column = 0; column < RecordsModel::ColumnCount; ++column) {
    if (const int digits = binx::app::ColumnWidthInDigits(column); digits > 0) header->resizeSection(column, digits * digit);
  }
  // In file order at first, which is the order of the record numbers.
  header->setSortIndicator(RecordsModel::ColRecord, Qt::AscendingOrder);
  tblRecords->setSortingEnabled(true);
  // Wide enough for each title beside the sort arrow, whichever column it moves to.
  for (int column = 0; column < RecordsModel::ColumnCount; ++column) {
    header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
  }
  tblRecords->setAccessibleName(QStringLiteral("Records"));
  tblRecords->setAccessibleDescription(QStringLiteral(
      "One row per record of the file, in file order unless sorted; the marked rows disagree with the reference "
      "record or stop a save."));

  actCopy = new QAction(QStringLiteral("&Copy"), this);
  actCopy->setObjectName(QStringLiteral("actCopy"));
  actCopy->setShortcut(QKeySequence::Copy);
  actCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tblRecords->addAction(actCopy);
  tblRecords->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(actCopy, &QAction::triggered, this, &TfrmRecords::CopySelectedRows);

  pltCounts = new CountPlot(splRecords);
  pltCounts->setObjectName(QStringLiteral("pltCounts"));
  pltCounts->setAccessibleName(QStringLiteral("Counts of the selected record"));
  pltCounts->setAccessibleDescription(QStringLiteral(
      "The selected record's counts per channel as stored and as a save with the Output settings would write "
      "them."));
  splRecords->addWidget(tblRecords);
  splRecords->addWidget(pltCounts);
  splRecords->setStretchFactor(0, 2);
  splRecords->setStretchFactor(1, 3);

  // The table's own Ctrl+C copies one cell, should the key reach it; whole rows are wanted.
  tblRecords->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblShown);
  layout->addWidget(lblCount);
  layout->addWidget(chkOnlyMarked);
  layout->addWidget(lblStopped);
  layout->addWidget(lblEmpty);
  layout->addWidget(splRecords, 1);

  connect(chkOnlyMarked, &QCheckBox::toggled, this, &TfrmRecords::chkOnlyMarkedToggled);
  connect(tblRecords->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmRecords::PlotCurrent);
  // Several selected records are plotted together. A click tells of the new selection before
  // it moves the current row, which is plotted at once; a selection that changes alone is
  // plotted once the events of the click are through, and only if the plot would differ.
  connect(tblRecords->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { QTimer::singleShot(0, this, &TfrmRecords::PlotCurrent); });
  // As the Output group starts: unticked, 0.
  SetOutputSettings(false, QStringLiteral("0"));
  ShowRecordsOf(nullptr);
}

void TfrmRecords::ShowRecordsOf(const binx::app::OpenedFile* file, const std::optional<std::string>& savedPath) {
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
  Model->SetListing(std::move(listing), file);
  Model->SetOutputSettings(ApplyCorrection, RequestedDeadTimeNs);
  lblStopped->setText(stopped);
  lblStopped->setVisible(!stopped.isEmpty());
  std::optional<binx::app::RecordsShown> shown;
  if (file != nullptr) shown = binx::app::RecordsShown{binx::app::Utf8Text(file->Path), savedPath};
  setWindowTitle(binx::ui::FromUtf8(binx::app::RecordsTitle(shown)));
  lblShown->setText(binx::ui::FromUtf8(binx::app::RecordsShownLine(shown)));
  lblCount->setText(binx::ui::FromUtf8(
      binx::app::RecordsCountLine(Model->Listing(), binx::ui::ToUtf8(QLocale::system().groupSeparator()))));
  lblCount->setVisible(!lblCount->text().isEmpty());
  ShowEmptyState();
  if (keep != 0) SelectRecord(keep);
  PlotStale = true;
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
  Model->SetOutputSettings(ApplyCorrection, RequestedDeadTimeNs);
  pltCounts->SetSavedLegend(binx::ui::FromUtf8(binx::app::SavedLegend(
      ApplyCorrection, RequestedDeadTimeNs, binx::ui::ToUtf8(QLocale::system().decimalPoint()))));
  PlotStale = true;
  PlotCurrent();
}

void TfrmRecords::ShowInFront() {
  if (!Placed) PlaceBesideOwner();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfrmRecords::PlaceBesideOwner() {
  Placed = true;
  const QWidget* owner = parentWidget();
  if (owner == nullptr || owner->screen() == nullptr) return;
  // Before the first show the window has no frame of its own; the owner's is the best guess.
  const QSize frame = owner->frameGeometry().size() - owner->geometry().size();
  // Where the owner's controls are, so that a window that cannot go beside the owner leaves them
  // free where it can: in front of its owner, it would hide them until moved away.
  QRect controls;
  for (const QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && child->isVisible()) controls |= QRect(child->mapToGlobal(QPoint(0, 0)), child->size());
  }
  const QRect placed = FirstRecordsFrame(owner->screen()->availableGeometry(), owner->frameGeometry(),
                                         kPreferredSize + frame, controls);
  resize(placed.size() - frame);
  move(placed.topLeft());
}

void TfrmRecords::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmRecords::chkOnlyMarkedToggled(bool checked) {
  Proxy->SetOnlyMarked(checked);
  ShowEmptyState();
}

void TfrmRecords::ShowEmptyState() {
  const QString text =
      File == nullptr ? QString()
                      : binx::ui::FromUtf8(binx::app::EmptyTableText(Model->Listing(), chkOnlyMarked->isChecked()));
  lblEmpty->setText(text);
  lblEmpty->setVisible(!text.isEmpty());
}

bool TfrmRecords::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tblRecords && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    actCopy->trigger();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmRecords::CopySelectedRows() {
  QList<int> shown;
  for (const QModelIndex& index : tblRecords->selectionModel()->selectedRows()) shown << index.row();
  if (shown.isEmpty()) return;
  // In the order the table shows them.
  std::sort(shown.begin(), shown.end());
  std::vector<std::size_t> rows;
  for (const int row : shown) rows.push_back(static_cast<std::size_t>(Proxy->mapToSource(Proxy->index(row, 0)).row()));
  QApplication::clipboard()->setText(binx::ui::FromUtf8(Model->Rows().TabSeparated(rows)));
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
  // The current record first, then, when it is one of the selected ones, the others in the
  // order the table shows them. A click moves the current row before it selects: the row left
  // behind is not plotted with the new one meanwhile.
  std::vector<std::size_t> rows;
  const QModelIndex currentShown = tblRecords->currentIndex();
  const QModelIndex current = Proxy->mapToSource(currentShown);
  if (current.isValid()) rows.push_back(static_cast<std::size_t>(current.row()));
  QList<int> shown;
  if (current.isValid() && tblRecords->selectionModel()->isRowSelected(currentShown.row(), QModelIndex())) {
    for (const QModelIndex& index : tblRecords->selectionModel()->selectedRows()) shown << index.row();
  }
  std::sort(shown.begin(), shown.end());
  for (const int row : shown) {
    const auto source = static_cast<std::size_t>(Proxy->mapToSource(Proxy->index(row, 0)).row());
    if (rows.empty() || source != rows.front()) rows.push_back(source);
  }
  if (!PlotStale && rows == PlottedRows) return;
  PlotStale = false;
  PlottedRows = rows;
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  binx::app::RecordsPlot plot = binx::app::PlotOfRows(
      File, Model->Listing(), rows,
      {ApplyCorrection, RequestedDeadTimeNs, binx::ui::ToUtf8(DeadTimeTextError), separator});
  if (plot.Export) pltCounts->SetExportSource(std::move(*plot.Export));
  if (!plot.Content) {
    pltCounts->Clear(binx::ui::FromUtf8(plot.Note));
    return;
  }
  pltCounts->Plot(std::move(*plot.Content), binx::ui::FromUtf8(plot.Note));
}
