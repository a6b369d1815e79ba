#include "records_window.h"

#include "count_plot.h"
#include "records_model.h"
#include "text_conversion.h"
#include "window_font.h"

#include "app/atomic_save.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/opened_file.h"
#include "app/path_text.h"
#include "app/plot_export.h"
#include "app/records_plot.h"
#include "app/records_view_content.h"
#include "app/records_window_place.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QLocale>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <span>
#include <utility>

namespace {

// A window of its own is a frame to assistive technology; Qt reports a plain widget as a
// client area whether it is a window or not.
QAccessibleInterface* AccessibleAsFrame(const QString& className, QObject* object) {
  if (className != QLatin1String("TfrmRecords") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

constexpr QSize kPreferredSize(binx::app::kRecordsPreferredWidth, binx::app::kRecordsPreferredHeight);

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

TfrmRecords::TfrmRecords(QWidget* owner)
    : QWidget(owner, Qt::Window),
      App(binx::ui::ToUtf8(QLocale::system().decimalPoint()), binx::ui::ToUtf8(QLocale::system().groupSeparator())) {
  static const bool frameFactory = (QAccessible::installFactory(AccessibleAsFrame), true);
  (void)frameFactory;
  setObjectName(QStringLiteral("frmRecords"));
  setWindowTitle(QStringLiteral("Records"));
  setFont(binx::ui::WindowFont());
  // Closing only hides the window; the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kPreferredSize);

  Model = new RecordsModel(App, this);
  Model->setObjectName(QStringLiteral("Model"));

  lblShown = new QLabel(this);
  lblShown->setObjectName(QStringLiteral("lblShown"));
  lblShown->setWordWrap(true);
  lblShown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblCount->setWordWrap(true);
  lblImpact = new QLabel(this);
  lblImpact->setObjectName(QStringLiteral("lblImpact"));
  lblImpact->setWordWrap(true);
  lblImpact->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Letters of their own: the plot beside them takes L, R, P and C.
  chkOnlyMarked = new QCheckBox(QStringLiteral("Only &marked records"), this);
  chkOnlyMarked->setObjectName(QStringLiteral("chkOnlyMarked"));
  edtLoadThreshold = new QLineEdit(binx::ui::FromUtf8(App.ThresholdText(App.Thresholds().Load)), this);
  edtLoadThreshold->setObjectName(QStringLiteral("edtLoadThreshold"));
  auto* lblLoadThreshold = new QLabel(QStringLiteral("Mark a loa&d from"), this);
  lblLoadThreshold->setBuddy(edtLoadThreshold);
  edtChangeThreshold = new QLineEdit(binx::ui::FromUtf8(App.ThresholdText(App.Thresholds().ChangePercent)), this);
  edtChangeThreshold->setObjectName(QStringLiteral("edtChangeThreshold"));
  auto* lblChangeThreshold = new QLabel(QStringLiteral("or a c&hange from (%)"), this);
  lblChangeThreshold->setBuddy(edtChangeThreshold);
  for (QLineEdit* edit : {edtLoadThreshold, edtChangeThreshold}) {
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  }
  // Rows marked by what a save would change follow the thresholds as they are typed.
  connect(edtLoadThreshold, &QLineEdit::textChanged, this, [this](const QString& text) {
    ShowThresholdProblem(edtLoadThreshold, App.SetLoadThresholdText(binx::ui::ToUtf8(text)));
  });
  connect(edtChangeThreshold, &QLineEdit::textChanged, this, [this](const QString& text) {
    ShowThresholdProblem(edtChangeThreshold, App.SetChangeThresholdText(binx::ui::ToUtf8(text)));
  });
  // Letters of their own as well: S, I and T are free beside the plot's and the marks'.
  btnSaveChannels = new QPushButton(QStringLiteral("&Save channels\u2026"), this);
  btnSaveChannels->setObjectName(QStringLiteral("btnSaveChannels"));
  btnSaveChannels->setToolTip(QStringLiteral("Every selected record's channels in one table"));
  // Without them a spreadsheet opens the file as a table at once.
  chkCommentLines = new QCheckBox(QStringLiteral("with comment l&ines"), this);
  chkCommentLines->setObjectName(QStringLiteral("chkCommentLines"));
  chkCommentLines->setChecked(true);
  btnSaveReport = new QPushButton(QStringLiteral("Save repor&t\u2026"), this);
  btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
  btnSaveReport->setToolTip(QStringLiteral("What the last save read, stored and changed, for a lab notebook"));
  connect(btnSaveChannels, &QPushButton::clicked, this, &TfrmRecords::btnSaveChannelsClicked);
  connect(btnSaveReport, &QPushButton::clicked, this, &TfrmRecords::btnSaveReportClicked);
  edtCompare = new QLineEdit(this);
  edtCompare->setObjectName(QStringLiteral("edtCompare"));
  edtCompare->setMaximumWidth(edtCompare->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  auto* lblCompare = new QLabel(QStringLiteral("Compare &with:"), this);
  lblCompare->setBuddy(edtCompare);
  auto* lblCompareUnit = new QLabel(QStringLiteral("ns"), this);
  connect(edtCompare, &QLineEdit::textChanged, this, &TfrmRecords::edtCompareChanged);
  // The figures are worked out in steps while the window is idle, so that typing a dead time
  // never waits for them.
  tmrImpact = new QTimer(this);
  tmrImpact->setObjectName(QStringLiteral("tmrImpact"));
  tmrImpact->setInterval(0);
  connect(tmrImpact, &QTimer::timeout, this, &TfrmRecords::WorkOnImpact);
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
  tblRecords->setModel(Model);
  tblRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblRecords->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tblRecords->setWordWrap(false);
  // Tab leaves the table for the next control, as Ctrl+Tab does (eventFilter); the arrows move
  // within it.
  tblRecords->setTabKeyNavigation(false);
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
  header->setSortIndicator(App.SortColumn(), App.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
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
  layout->addWidget(lblImpact);
  // The compared dead time beside the filter, where the line has room to spare.
  auto* filterAndCompare = new QHBoxLayout;
  filterAndCompare->addWidget(chkOnlyMarked);
  filterAndCompare->addSpacing(24);
  filterAndCompare->addWidget(lblCompare);
  filterAndCompare->addWidget(edtCompare);
  filterAndCompare->addWidget(lblCompareUnit);
  filterAndCompare->addStretch(1);
  layout->addLayout(filterAndCompare);
  auto* marks = new QHBoxLayout;
  marks->addWidget(lblLoadThreshold);
  marks->addWidget(edtLoadThreshold);
  marks->addWidget(lblChangeThreshold);
  marks->addWidget(edtChangeThreshold);
  marks->addStretch(1);
  layout->addLayout(marks);
  auto* saves = new QHBoxLayout;
  saves->addWidget(btnSaveChannels);
  saves->addWidget(chkCommentLines);
  saves->addWidget(btnSaveReport);
  saves->addStretch(1);
  layout->addLayout(saves);
  layout->addWidget(lblStopped);
  layout->addWidget(lblEmpty);
  layout->addWidget(splRecords, 1);

  // The window opens on its table, where the arrow keys go through the records.
  tblRecords->setFocus();

  connect(chkOnlyMarked, &QCheckBox::toggled, this, &TfrmRecords::chkOnlyMarkedToggled);
  connect(Model, &RecordsModel::AboutToSort, this, &TfrmRecords::TakeSelection);
  connect(Model, &RecordsModel::Sorted, this, [this] { ShowSelection(); });
  // Each step of a click is taken as it comes; the plot is drawn again only where its rows
  // differ, so a step that leaves them as they were costs nothing.
  connect(tblRecords->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmRecords::TakeSelection);
  connect(tblRecords->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmRecords::TakeSelection);
  ShowRecordsOf(nullptr, 0);
}

void TfrmRecords::Follow(const binx::app::MainWindowModel& main) {
  App.Follow(main);
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::ShowRecordsOf(const binx::app::OpenedFile* file, std::uint64_t openRevision,
                                const std::optional<std::string>& savedPath) {
  App.ShowFile(file, openRevision, savedPath);
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::SetOutput(const binx::app::OutputSettings& settings) {
  const std::uint64_t revision = App.RowsRevision();
  App.SetOutput(settings);
  if (App.RowsRevision() == revision) return;
  // The rewrite column says what a save with these settings would do, and the marks of the
  // old figures are gone.
  TakeSelection();
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::WorkOnImpact() {
  if (!App.ImpactPending()) {
    tmrImpact->stop();
    return;
  }
  // About a frame's time per step.
  if (App.WorkOnImpact(std::chrono::milliseconds(15))) {
    tmrImpact->stop();
    // The figures come in while the user may be scrolling through the rows: the same rows stay
    // where they are; rows the marks bring or take away are shown from the current one.
    const bool sameRows = static_cast<std::size_t>(tblRecords->verticalHeader()->count()) == App.ShownRows().size();
    TakeSelection();
    ShowRows(sameRows);
  } else {
    lblImpact->setText(binx::ui::FromUtf8(App.ImpactLineText()));
  }
}

void TfrmRecords::ShowThresholdProblem(QLineEdit* edit, const std::string& problem) {
  edit->setStyleSheet(problem.empty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c00000; }"));
  edit->setToolTip(binx::ui::FromUtf8(problem));
  edit->setAccessibleDescription(binx::ui::FromUtf8(problem));
  if (!problem.empty()) return;
  TakeSelection();
  ShowRows();
}

void TfrmRecords::edtCompareChanged(const QString& text) {
  const std::string problem = App.SetCompareText(binx::ui::ToUtf8(text));
  edtCompare->setStyleSheet(problem.empty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c00000; }"));
  edtCompare->setToolTip(binx::ui::FromUtf8(problem));
  edtCompare->setAccessibleDescription(binx::ui::FromUtf8(problem));
  PlotStale = true;
  PlotIfChanged();
}

void TfrmRecords::FitRewriteColumn() {
  // Wide enough for the longest reason a save fails that is known, so that none is cut.
  const int wanted =
      tblRecords->fontMetrics().horizontalAdvance(binx::ui::FromUtf8(App.Table().WidestText(RecordsModel::ColRewrite))) + 16;
  QHeaderView* header = tblRecords->horizontalHeader();
  if (header->sectionSize(RecordsModel::ColRewrite) < wanted) header->resizeSection(RecordsModel::ColRewrite, wanted);
}

void TfrmRecords::ShowTexts() {
  const auto showLine = [](QLabel* label, const std::string& text) {
    label->setText(binx::ui::FromUtf8(text));
    label->setVisible(!text.empty());
  };
  setWindowTitle(binx::ui::FromUtf8(App.Title()));
  lblShown->setText(binx::ui::FromUtf8(App.ShownLine()));
  showLine(lblCount, App.CountLine());
  showLine(lblImpact, App.ImpactLineText());
  showLine(lblStopped, App.StopLine());
  showLine(lblEmpty, App.EmptyLine());
  if (chkOnlyMarked->isChecked() != App.OnlyMarked()) {
    const QSignalBlocker quiet(chkOnlyMarked);
    chkOnlyMarked->setChecked(App.OnlyMarked());
  }
  pltCounts->SetSavedLegend(binx::ui::FromUtf8(App.SavedLegendText()));
  ShowSaveButtons();
}

void TfrmRecords::ShowSaveButtons() {
  btnSaveChannels->setEnabled(App.File() != nullptr && !App.Selected().empty());
  btnSaveReport->setEnabled(App.CanSaveReport());
}

bool TfrmRecords::WriteText(const QString& path, const std::optional<std::string>& text, const char* whyNone) {
  LastSaveError.clear();
  if (!text) {
    LastSaveError = QString::fromUtf8(whyNone);
    return false;
  }
  try {
    // A window cannot wait for a FIFO's reader, as every save of this window.
    binx::app::SaveAtomically(binx::app::PathFromUtf8(binx::ui::ToUtf8(path)),
                              std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()),
                              binx::app::ReaderWait::FailAtOnce);
    return true;
  } catch (const std::exception&) {
    LastSaveError = binx::ui::FromUtf8(binx::app::WithFullStop(binx::app::CurrentFailure().Message));
    return false;
  }
}

bool TfrmRecords::SaveReport(const QString& path) {
  return WriteText(path, App.SaveReportText(binx::app::kSystemLineEnd), "No save has completed since the file was opened.");
}

bool TfrmRecords::SaveChannels(const QString& path) {
  TakeSelection();
  return WriteText(path, App.SelectedChannelsCsv({binx::app::kSystemLineEnd, chkCommentLines->isChecked()}),
                   "None of the selected records has counts to save.");
}

void TfrmRecords::btnSaveReportClicked() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save report"),
                                                    binx::ui::FromUtf8(App.SaveReportPath()),
                                                    QStringLiteral("Text (*.txt)"));
  if (path.isEmpty()) return;
  if (!SaveReport(path)) QMessageBox::warning(this, QStringLiteral("Save report"), LastSaveError);
}

void TfrmRecords::btnSaveChannelsClicked() {
  if (App.File() == nullptr) return;
  // Beside the opened file, named for it, the records and the Output settings.
  const QFileInfo opened(binx::ui::FromUtf8(binx::app::Utf8Text(App.File()->Path)));
  const QString proposed =
      QDir(opened.absolutePath()).filePath(binx::ui::FromUtf8(App.SelectedChannelsFileName()));
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save channels"), proposed,
                                                    QStringLiteral("Comma-separated values (*.csv)"));
  if (path.isEmpty()) return;
  if (!SaveChannels(path)) QMessageBox::warning(this, QStringLiteral("Save channels"), LastSaveError);
}

void TfrmRecords::ShowRows(bool keepScroll) {
  ShowTexts();
  const int scrolled = tblRecords->verticalScrollBar()->value();
  Model->ShowRows();
  if (keepScroll) tblRecords->verticalScrollBar()->setValue(scrolled);
  // Once the figures are in, every failure of a save is known.
  if (App.Impact()) FitRewriteColumn();
  if (App.ImpactPending() && !tmrImpact->isActive()) tmrImpact->start();
  QHeaderView* header = tblRecords->horizontalHeader();
  const Qt::SortOrder order = App.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder;
  if (header->sortIndicatorSection() != App.SortColumn() || header->sortIndicatorOrder() != order) {
    const QSignalBlocker quiet(header);
    header->setSortIndicator(App.SortColumn(), order);
  }
  ShowSelection(keepScroll);
}

void TfrmRecords::ShowSelection(bool keepScroll) {
  ShowingSelection = true;
  QItemSelectionModel* selection = tblRecords->selectionModel();
  // Runs of neighbouring rows as one range each: a selection of every one of 33,120 rows is
  // then one range.
  std::vector<std::size_t> places;
  for (const std::size_t row : App.Selected()) places.push_back(*App.PositionOf(row));
  std::sort(places.begin(), places.end());
  QItemSelection ranges;
  for (std::size_t i = 0; i < places.size();) {
    std::size_t end = i;
    while (end + 1 < places.size() && places[end + 1] == places[end] + 1) ++end;
    ranges.select(Model->index(static_cast<int>(places[i]), 0),
                  Model->index(static_cast<int>(places[end]), RecordsModel::ColumnCount - 1));
    i = end + 1;
  }
  selection->select(ranges, QItemSelectionModel::ClearAndSelect);
  if (const std::optional<std::size_t> current = App.Current()) {
    const QModelIndex index = Model->index(static_cast<int>(*App.PositionOf(*current)), 0);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (!keepScroll) tblRecords->scrollTo(index);
  } else {
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  ShowingSelection = false;
  PlotIfChanged();
}

void TfrmRecords::TakeSelection() {
  if (ShowingSelection) return;
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : tblRecords->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.data(RecordsModel::ListingRowRole).toULongLong()));
  }
  const QModelIndex current = tblRecords->currentIndex();
  App.Select(rows, current.isValid() ? std::optional<std::size_t>(current.data(RecordsModel::ListingRowRole).toULongLong())
                                     : std::nullopt);
  ShowSaveButtons();
  PlotIfChanged();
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
  TakeSelection();
  App.SetOnlyMarked(checked);
  ShowRows();
}

bool TfrmRecords::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tblRecords && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      actCopy->trigger();
      return true;
    }
    // Ctrl+Tab leaves a control that takes Tab for itself, as in a dialog.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier) != 0) {
      focusNextPrevChild(key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) == 0);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmRecords::CopySelectedRows() {
  TakeSelection();
  const std::string text = App.SelectedText();
  if (!text.empty()) QApplication::clipboard()->setText(binx::ui::FromUtf8(text));
}

void TfrmRecords::PlotIfChanged() {
  std::vector<std::size_t> rows = App.PlotRows();
  if (!PlotStale && rows == PlottedRows) return;
  PlotStale = false;
  PlottedRows = std::move(rows);
  binx::app::RecordsPlot plot = App.Plot();
  if (plot.Export) pltCounts->SetExportSource(std::move(*plot.Export));
  if (!plot.Content) {
    pltCounts->Clear(binx::ui::FromUtf8(plot.Note));
    return;
  }
  pltCounts->Plot(std::move(*plot.Content), binx::ui::FromUtf8(plot.Note));
}
