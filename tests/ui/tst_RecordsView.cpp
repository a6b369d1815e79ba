#include "plotted_curve.h"

#include "ui/records_model.h"
#include "ui/plot_canvas.h"
#include "ui/records_window.h"

#include "app/main_window_model.h"
#include "app/opened_file.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"
#include "tests/support/silent_dialogs.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QAbstractButton>
#include <QScrollBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using binx::testing::BuildFile;
using binx::testing::FloatFromBits;
using binx::testing::RecordFields;

namespace {

RecordFields Record(std::uint8_t type, std::vector<std::int32_t> counts, std::uint8_t dtEnabled, float deadTime) {
  RecordFields r;
  r.MeasType = type;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = std::move(counts);
  r.Position = 12;
  r.Run = 3;
  r.Set = 1;
  r.Grain = 0;
  r.Sample = "Qz";
  r.LightSource = 4;
  r.LightPower = 90.0F;
  return r;
}

// Ten records, one of each kind of row: the reference, a type that is not corrected, counts
// {0, 1000, 10^6, 2·10^6} over 1 s without correction, a NaN dead time, no counts, a ramp
// without a rate, an unknown type and dead times whose texts sort otherwise than their values.
std::vector<RecordFields> KnownRecords() {
  RecordFields rampWithoutRate = Record(0, {5, 6}, 1, 24.7e-9F);
  rampWithoutRate.RampRate = 0.0F;
  return {Record(1, {100, 200}, 1, 24.7e-9F),
          Record(13, {7, 8}, 1, 5e-9F),
          Record(2, {0, 1000, 1000000, 2000000}, 0, 0.0F),
          Record(1, {100, 200}, 1, 24.7e-9F),
          Record(1, {100, 200}, 1, FloatFromBits(0x7FC00000U)),
          Record(1, {}, 1, 24.7e-9F),
          rampWithoutRate,
          Record(200, {9}, 0, 0.0F),
          Record(5, {100, 200}, 1, 100e-9F),
          Record(1, {100, 200}, 1, 3.5e-9F)};
}

binx::app::OpenedFile Opened(const char* path, int version, const std::vector<RecordFields>& records) {
  return binx::app::OpenedFile{path, version, binx::FileImage::FromBytes(BuildFile(version, records)), {}};
}

double Luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QString kHeaderLine = QStringLiteral(
    "record\toffset\ttype\tpoints\tDTenabled\tdead time (ns)\tagrees\trewrite\tposition\trun\tset\tgrain\tsample"
    "\tlight source\tpower (%)\tchannel time (s)\tpeak rate (cps)\tdead fraction stored\tdead fraction new"
    "\tlargest change (%)\tsummed change (%)");
// The identifying cells of every row that Record() makes, and the save's figures it has none of.
const QString kIdentity = QStringLiteral("\t12\t3\t1\t0\tQz\t4 blue diodes\t90\t-\t-\t-\t-\t-\t-");

}  // namespace

class tst_RecordsView : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void columnTexts_data();
  void columnTexts();
  void disagreeingRowsStandOut();
  void sortsByValue_data();
  void sortsByValue();
  void filterKeepsDisagreeingRows();
  void ctrlCCopiesSelectedRowsInViewOrder();
  void followsShowRecordsOf();
  void stopsAtADamagedHeaderWithTheReason();
  void plotsStoredAndSavedCounts();
  void aLongRecordKeepsEveryPeakAndDip();
  void overlaysTheSelectedRecords();
  void emptyOrPartPlotWithItsSentence_data();
  void emptyOrPartPlotWithItsSentence();
  void showInFrontRestoresAMinimisedWindow();
  void roiRecordsAreListedWithoutAPlot();
  void saysWhatItShows();
  void rewriteColumnFollowsTheOutputSettings();
  void legendSaysHowTheSavedCountsAreComputed();
  void firstFrameFitsTheScreenBesideTheOwner_data();
  void firstFrameFitsTheScreenBesideTheOwner();
  void firstFrameLeavesTheOwnersControlsFreeWhereItCannotGoBeside();
  void opensBesideItsOwnerAndEscapeClosesIt();
  void sortArrowLeavesEveryTitleWhole();
  void copyIsAnActionOfTheTableAndItsMenu();
  void accessibleNamesAndRoles();
  void identifyingColumns();
  void tabLeavesTheTableAndEveryMnemonicIsItsOwn();
  void showsTheModel();
  void marksFollowTheSavesFiguresAndTheThresholds();
  void aMarkedRowsReasonReachesAScreenReader();
  void theRewriteColumnHoldsItsLongestReason();
  void theFiguresComingInLeaveTheRowsWhereTheyWereScrolled();
  void savesTheReportAfterASaveAndTheSelectedChannels();
  void aComparedDeadTimeAddsTheRecordAsUncorrectedAndCorrectedWithIt();

 private:
  // A file of an open of its own.
  void Show(const binx::app::OpenedFile& file) { ShowSaved(file, ++opens_); }
  // The file of an open as a save has rewritten it.
  void ShowSaved(const binx::app::OpenedFile& file, std::uint64_t open) {
    view_->ShowRecordsOf(&file, open);
    table_ = view_->findChild<QTableView*>(QStringLiteral("tblRecords"));
    QVERIFY(table_ != nullptr);
  }
  // The Output settings as the main window model reads them from its controls.
  void SetOutput(bool applyCorrection, const QString& deadTimeText) {
    main_.SetOutputChecked(applyCorrection);
    main_.SetOutputText(deadTimeText.toStdString());
    view_->SetOutput(main_.Output());
  }
  [[nodiscard]] QAbstractItemModel* Rows() const { return table_->model(); }
  // The survey's columns, up to the rewrite; the identifying ones have a test of their own.
  [[nodiscard]] QStringList RowTexts(int row) const {
    QStringList cells;
    for (int c = 0; c <= RecordsModel::ColRewrite; ++c) cells << Rows()->index(row, c).data().toString();
    return cells;
  }
  [[nodiscard]] QList<int> RecordNumbersShown() const {
    QList<int> numbers;
    for (int r = 0; r < Rows()->rowCount(); ++r) numbers << Rows()->index(r, RecordsModel::ColRecord).data().toInt();
    return numbers;
  }
  void SelectRecord(int number) {
    for (int r = 0; r < Rows()->rowCount(); ++r) {
      if (Rows()->index(r, RecordsModel::ColRecord).data().toInt() == number) {
        table_->selectRow(r);
        return;
      }
    }
    QFAIL("record not shown");
  }
  [[nodiscard]] std::unique_ptr<PlottedCurve> Series(const char* name) const { return FindPlottedCurve(*view_, name); }
  [[nodiscard]] QString PlotNote() const { return view_->findChild<QLabel*>(QStringLiteral("lblPlotNote"))->text(); }

  binx::testing::SilentDialogs dialogs_;
  binx::app::MainWindowModel main_{dialogs_, "Binx-deadtime", "."};
  std::uint64_t opens_ = 0;
  std::unique_ptr<QWidget> owner_;
  TfrmRecords* view_ = nullptr;  // owned by owner_
  QTableView* table_ = nullptr;
  binx::app::OpenedFile file_;
};

void tst_RecordsView::init() {
  owner_ = std::make_unique<QWidget>();
  view_ = new TfrmRecords(owner_.get());
  file_ = Opened("/data/runs/known.binx", 8, KnownRecords());
  Show(file_);
}

void tst_RecordsView::cleanup() {
  owner_.reset();
  view_ = nullptr;
  table_ = nullptr;
}

void tst_RecordsView::columnTexts_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<QStringList>("offsets");
  const QStringList v6And7 = {"0", "455", "910", "1373", "1828", "2283", "2730", "3185", "3636", "4091"};
  QTest::newRow("v6") << 6 << v6And7;
  QTest::newRow("v7") << 7 << v6And7;
  QTest::newRow("v8") << 8 << QStringList{"0", "515", "1030", "1553", "2068", "2583", "3090", "3605", "4116", "4631"};
}

void tst_RecordsView::columnTexts() {
  QFETCH(int, version);
  QFETCH(QStringList, offsets);
  const binx::app::OpenedFile file = Opened("known.binx", version, KnownRecords());
  Show(file);
  const QList<QStringList> expected = {
      {"1", offsets[0], "1 OSL", "2", "1", "24.700", "ref", "yes"},
      {"2", offsets[1], "13 XRF", "2", "1", "5.000", "-", "-"},
      {"3", offsets[2], "2 IRSL", "4", "0", "0.000", "no", "yes"},
      {"4", offsets[3], "1 OSL", "2", "1", "24.700", "yes", "yes"},
      {"5", offsets[4], "1 OSL", "2", "1", "nan", "no", "Invalid floating point operation"},
      {"6", offsets[5], "1 OSL", "0", "1", "24.700", "yes", "no points"},
      {"7", offsets[6], "0 TL", "2", "1", "24.700", "yes", "cannot compute channel time: division by zero"},
      {"8", offsets[7], "200 -", "1", "0", "0.000", "-", "-"},
      {"9", offsets[8], "5 TOL", "2", "1", "100.000", "no", "yes"},
      {"10", offsets[9], "1 OSL", "2", "1", "3.500", "no", "yes"},
  };
  QCOMPARE(Rows()->rowCount(), expected.size());
  for (int r = 0; r < expected.size(); ++r) QCOMPARE(RowTexts(r), expected[r]);
  QCOMPARE(Rows()->index(6, RecordsModel::ColRewrite).data(Qt::ToolTipRole).toString(),
           QStringLiteral("It stops every save: cannot compute channel time: division by zero."));
}

void tst_RecordsView::disagreeingRowsStandOut() {
  // Those that disagree, and 6 and 7, which stop every save.
  const QList<int> disagreeing = {3, 5, 6, 7, 9, 10};
  for (int r = 0; r < Rows()->rowCount(); ++r) {
    const int number = r + 1;
    const QModelIndex first = Rows()->index(r, RecordsModel::ColRecord);
    const QVariant background = Rows()->index(r, RecordsModel::ColDeadTime).data(Qt::BackgroundRole);
    if (!disagreeing.contains(number)) {
      QVERIFY2(!background.isValid(), qPrintable(QString::number(number)));
      QVERIFY(first.data(Qt::DecorationRole).value<QIcon>().isNull());
      continue;
    }
    const QColor text = Rows()->index(r, RecordsModel::ColDeadTime).data(Qt::ForegroundRole).value<QBrush>().color();
    QVERIFY2(Contrast(background.value<QBrush>().color(), text) >= 4.5, qPrintable(QString::number(number)));
    QVERIFY2(!first.data(Qt::DecorationRole).value<QIcon>().isNull(), qPrintable(QString::number(number)));
  }
  QCOMPARE(Rows()->index(2, 0).data(Qt::ToolTipRole).toString(),
           QStringLiteral("Its DTenabled and dead time, 0 and 0.000 ns, differ from those of the reference, record 1: "
                          "1 and 24.700 ns."));
}

void tst_RecordsView::sortsByValue_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<Qt::SortOrder>("order");
  QTest::addColumn<QList<int>>("numbers");
  // As texts, "100.000" would come before "24.700" and "3.500", and "13 XRF" before "2 IRSL".
  QTest::newRow("dead time up, NaN last") << int(RecordsModel::ColDeadTime) << Qt::AscendingOrder
                                          << QList<int>{3, 8, 10, 2, 1, 4, 6, 7, 9, 5};
  QTest::newRow("dead time down, NaN first") << int(RecordsModel::ColDeadTime) << Qt::DescendingOrder
                                             << QList<int>{5, 9, 1, 4, 6, 7, 2, 10, 3, 8};
  QTest::newRow("type up") << int(RecordsModel::ColType) << Qt::AscendingOrder
                           << QList<int>{7, 1, 4, 5, 6, 10, 3, 9, 2, 8};
  QTest::newRow("record down") << int(RecordsModel::ColRecord) << Qt::DescendingOrder
                               << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  QTest::newRow("offset up") << int(RecordsModel::ColOffset) << Qt::AscendingOrder
                             << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  QTest::newRow("agrees up") << int(RecordsModel::ColAgrees) << Qt::AscendingOrder
                             << QList<int>{1, 4, 6, 7, 3, 9, 10, 5, 2, 8};
}

void tst_RecordsView::sortsByValue() {
  QFETCH(int, column);
  QFETCH(Qt::SortOrder, order);
  QFETCH(QList<int>, numbers);
  table_->sortByColumn(column, order);
  QCOMPARE(RecordNumbersShown(), numbers);
}

void tst_RecordsView::filterKeepsDisagreeingRows() {
  auto* only = view_->findChild<QCheckBox*>(QStringLiteral("chkOnlyMarked"));
  QCOMPARE(only->text(), QStringLiteral("Only &marked records"));
  only->click();
  QCOMPARE(RecordNumbersShown(), (QList<int>{3, 5, 6, 7, 9, 10}));
  // The filter holds for a file shown after it was set.
  const binx::app::OpenedFile other = Opened("other.binx", 8, {Record(1, {1}, 1, 2e-8F), Record(1, {1}, 0, 2e-8F)});
  Show(other);
  QCOMPARE(RecordNumbersShown(), (QList<int>{2}));
  only->click();
  QCOMPARE(RecordNumbersShown(), (QList<int>{1, 2}));
}

void tst_RecordsView::ctrlCCopiesSelectedRowsInViewOrder() {
  QApplication::clipboard()->clear();
  table_->sortByColumn(RecordsModel::ColDeadTime, Qt::DescendingOrder);
  SelectRecord(3);
  table_->selectionModel()->select(Rows()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table_->setFocus();
  QTest::keyClick(table_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(),
           kHeaderLine + QStringLiteral("\n9\t4116\t5 TOL\t2\t1\t100.000\tno\tyes") + kIdentity +
               QStringLiteral("\n3\t1030\t2 IRSL\t4\t0\t0.000\tno\tyes") + kIdentity + QStringLiteral("\n"));
}

void tst_RecordsView::followsShowRecordsOf() {
  QCOMPARE(view_->windowTitle(), QStringLiteral("Records of known.binx"));
  // One object that each open replaces and each save rewrites, as the main window holds it.
  binx::app::OpenedFile held =
      Opened("/data/runs/saved.binx", 8, {Record(1, {100, 200}, 1, 24.7e-9F), Record(2, {0, 1000, 1000000, 2000000}, 0, 0.0F)});
  Show(held);
  SelectRecord(2);
  // A save: the rows follow the rewritten image, the record looked at stays selected.
  binx::RewriteDeadTime(held.Image, 8, true, 50.0L);
  ShowSaved(held, opens_);
  QCOMPARE(RowTexts(1).mid(RecordsModel::ColDTenabled, 3), (QStringList{"1", "50.000", "yes"}));
  QCOMPARE(table_->currentIndex().row(), 1);
  QCOMPARE(Series("StoredSeries")->points().constLast().y(), 3333333.0);

  // An open: another file's rows, nothing selected.
  held = Opened("/elsewhere/b.binx", 7, {Record(12, {1, 2, 3}, 0, 0.0F), Record(1, {4}, 0, 0.0F)});
  Show(held);
  QCOMPARE(view_->windowTitle(), QStringLiteral("Records of b.binx"));
  QCOMPARE(RecordNumbersShown(), (QList<int>{1, 2}));
  QCOMPARE(RowTexts(0)[RecordsModel::ColType], QStringLiteral("12 RL"));
  QCOMPARE(table_->currentIndex().row(), -1);
  QCOMPARE(PlotNote(), QStringLiteral("Select a record to plot its counts."));

  view_->ShowRecordsOf(nullptr, 0);
  QCOMPARE(view_->windowTitle(), QStringLiteral("Records"));
  QCOMPARE(Rows()->rowCount(), 0);
  QCOMPARE(Series("StoredSeries")->count(), 0);
  QCOMPARE(PlotNote(), QStringLiteral("No file is open."));
}

void tst_RecordsView::stopsAtADamagedHeaderWithTheReason() {
  std::vector<std::uint8_t> bytes = BuildFile(6, {Record(1, {1}, 0, 0.0F), Record(1, {2}, 0, 0.0F), Record(1, {3}, 0, 0.0F)});
  bytes.resize(bytes.size() - 200);
  const binx::app::OpenedFile damaged{"damaged.binx", 6, binx::FileImage::FromBytes(bytes), {}};
  Show(damaged);
  QCOMPARE(RecordNumbersShown(), (QList<int>{1, 2}));
  const auto* stopped = view_->findChild<QLabel*>(QStringLiteral("lblStopped"));
  QVERIFY(!stopped->isHidden());
  QCOMPARE(stopped->text(), QStringLiteral("The listing stops at record 3: Stream read error."));
  Show(file_);
  QVERIFY(stopped->isHidden());
}

void tst_RecordsView::plotsStoredAndSavedCounts() {
  SetOutput(true, QStringLiteral("100"));
  SelectRecord(3);
  // Each count at the centre of its 0.25 s channel.
  const QList<QPointF> stored = {{0.125, 0}, {0.375, 1000}, {0.625, 1000000}, {0.875, 2000000}};
  QCOMPARE(Series("StoredSeries")->points(), stored);
  QCOMPARE(Series("SavedSeries")->points(),
           (QList<QPointF>{{0.125, 0}, {0.375, 1000}, {0.625, 1666667}, {0.875, 10000000}}));
  QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("lblLargestChange"))->text(), QStringLiteral("Largest change: 400.000 %"));
  QCOMPARE(PlotNote(), QString());

  auto* log = view_->findChild<QCheckBox*>(QStringLiteral("chkLogCounts"));
  log->click();
  QVERIFY(Series("StoredSeries")->logarithmic());
  QCOMPARE(Series("StoredSeries")->points(), stored.mid(1));
  log->click();
  QVERIFY(!Series("StoredSeries")->logarithmic());
  QCOMPARE(Series("StoredSeries")->points(), stored);

  // The settings as they change: without correction the uncorrected record stays as it is.
  SetOutput(false, QStringLiteral("100"));
  QCOMPARE(Series("SavedSeries")->points(), stored);
  QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("lblLargestChange"))->text(), QStringLiteral("Largest change: 0.000 %"));
}

void tst_RecordsView::aLongRecordKeepsEveryPeakAndDip() {
  RecordFields longRecord = Record(1, std::vector<std::int32_t>(20000, 100), 0, 0.0F);
  longRecord.RangeEnd = 20.0F;
  longRecord.Counts[777] = 1;
  longRecord.Counts[12345] = 90000;
  const binx::app::OpenedFile file = Opened("long.binx", 8, {longRecord});
  Show(file);
  SetOutput(false, QStringLiteral("0"));
  view_->resize(700, 600);
  view_->ShowInFront();
  QVERIFY(QTest::qWaitForWindowExposed(view_));
  SelectRecord(1);
  const auto keepsExtremes = [&] {
    const QList<QPointF> points = Series("StoredSeries")->points();
    QVERIFY2(points.size() < 20000 / 2, qPrintable(QString::number(points.size())));
    for (const QPointF& p : {QPointF(0.0005, 100), QPointF(0.7775, 1), QPointF(12.3455, 90000), QPointF(19.9995, 100)}) {
      QVERIFY2(points.contains(p), qPrintable(QStringLiteral("%1 %2").arg(p.x()).arg(p.y())));
    }
  };
  keepsExtremes();
  // A wider plot draws more of the counts.
  const qsizetype narrow = Series("StoredSeries")->count();
  view_->resize(1400, 600);
  QTRY_VERIFY(Series("StoredSeries")->count() > narrow);
  keepsExtremes();
}

void tst_RecordsView::overlaysTheSelectedRecords() {
  SetOutput(true, QStringLiteral("24.7"));
  SelectRecord(1);
  // Records 4 and 10 join record 1; the XRF record has no counts to overlay.
  for (const int number : {4, 10, 2}) {
    for (int r = 0; r < Rows()->rowCount(); ++r) {
      if (Rows()->index(r, RecordsModel::ColRecord).data().toInt() == number) {
        table_->selectionModel()->select(Rows()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }
  QTRY_COMPARE(Series("StoredSeries")->name(), QStringLiteral("record 1 as stored"));
  QCOMPARE(Series("SavedSeries2")->name(), QStringLiteral("record 4 as saved with 24.7 ns"));
  QCOMPARE(Series("StoredSeries3")->name(), QStringLiteral("record 10 as stored"));
  QCOMPARE(Series("StoredSeries3")->count(), 2);
  QVERIFY(Series("StoredSeries4") == nullptr);
  QCOMPARE(PlotNote(), QStringLiteral("Record 2 has no corrected counts to overlay."));
  // Each record in a colour of its own.
  QSet<QRgb> colours;
  for (const char* name : {"StoredSeries", "StoredSeries2", "StoredSeries3"}) colours.insert(Series(name)->pen().color().rgb());
  QCOMPARE(colours.size(), 3);
  // One record again, as a click selects it: its two curves, named as before.
  table_->selectionModel()->setCurrentIndex(Rows()->index(3, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(Series("StoredSeries")->name(), QStringLiteral("as stored"));
  QVERIFY(Series("StoredSeries2") == nullptr);
}

void tst_RecordsView::emptyOrPartPlotWithItsSentence_data() {
  QTest::addColumn<int>("record");
  QTest::addColumn<QString>("deadTimeText");
  QTest::addColumn<int>("storedPoints");
  QTest::addColumn<QString>("note");
  QTest::newRow("not corrected") << 2 << "24.7" << 0 << "Record 2 is XRF: its counts are not corrected.";
  QTest::newRow("unknown type") << 8 << "24.7" << 0 << "Record 8 is of type 200: its counts are not corrected.";
  QTest::newRow("no points") << 6 << "24.7" << 0 << "Record 6 cannot be rewritten: Floating point division by zero.";
  QTest::newRow("count out of range") << 3 << "1000" << 4 << "Record 3 cannot be rewritten: Corrected count out of range in record 3.";
  QTest::newRow("dead time text") << 3 << "24,7" << 4 << "No counts as saved: '24,7' is not a valid floating point value.";
}

void tst_RecordsView::emptyOrPartPlotWithItsSentence() {
  QFETCH(int, record);
  QFETCH(QString, deadTimeText);
  QFETCH(int, storedPoints);
  QFETCH(QString, note);
  SetOutput(true, deadTimeText);
  SelectRecord(record);
  QCOMPARE(PlotNote(), note);
  QCOMPARE(Series("StoredSeries")->count(), storedPoints);
  QCOMPARE(Series("SavedSeries")->count(), 0);
  QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("lblLargestChange"))->text(), QString());
}

void tst_RecordsView::roiRecordsAreListedWithoutAPlot() {
  const binx::app::OpenedFile file =
      Opened("roi.binx", 8, {Record(1, {100, 200}, 1, 24.7e-9F), binx::testing::Roi(2), Record(1, {100, 200}, 0, 0.0F)});
  Show(file);
  QCOMPARE(Rows()->rowCount(), 3);
  QCOMPARE(RowTexts(1), (QStringList{"2", "515", "ROI", "2", "1", "24.700", "-", "-"}));
  QCOMPARE(RowTexts(2), (QStringList{"3", "2030", "1 OSL", "2", "0", "0.000", "no", "yes"}));
  SetOutput(true, QStringLiteral("24.7"));
  SelectRecord(2);
  QCOMPARE(PlotNote(), QStringLiteral("Record 2 is ROI: region definitions, no counts."));
  QCOMPARE(Series("StoredSeries")->count(), 0);
  QCOMPARE(Series("SavedSeries")->count(), 0);
}

void tst_RecordsView::showInFrontRestoresAMinimisedWindow() {
  QCOMPARE(view_->parentWidget(), owner_.get());
  QVERIFY(view_->isWindow());
  view_->ShowInFront();
  QVERIFY(QTest::qWaitForWindowExposed(view_));
  view_->showMinimized();
  QTRY_VERIFY(view_->isMinimized());
  view_->ShowInFront();
  QTRY_VERIFY(!view_->isMinimized());
  QVERIFY(view_->isVisible());
}

void tst_RecordsView::saysWhatItShows() {
  const auto text = [this](const char* name) { return view_->findChild<QLabel*>(QLatin1String(name))->text(); };
  QCOMPARE(view_->windowTitle(), QStringLiteral("Records of known.binx"));
  QCOMPARE(text("lblShown"), QStringLiteral("The file /data/runs/known.binx as opened."));
  QCOMPARE(text("lblCount"), QStringLiteral("4 of 10 records disagree with record 1; 2 stop a save"));
  view_->ShowRecordsOf(&file_, opens_, std::string("/data/out/known_DTmod.binx"));
  QCOMPARE(view_->windowTitle(), QStringLiteral("Records as saved to known_DTmod.binx"));
  QCOMPARE(text("lblShown"),
           QStringLiteral("The records as saved to /data/out/known_DTmod.binx, which the next save starts from."));

  // Nothing to show with the filter: the table says why.
  const binx::app::OpenedFile agreeing =
      Opened("agreeing.binx", 8, std::vector<RecordFields>(1200, Record(1, {1}, 1, 2e-8F)));
  Show(agreeing);
  const auto* empty = view_->findChild<QLabel*>(QStringLiteral("lblEmpty"));
  QCOMPARE(text("lblCount"), QStringLiteral("All 1,200 records agree with record 1"));
  QVERIFY(empty->isHidden());
  view_->findChild<QCheckBox*>(QStringLiteral("chkOnlyMarked"))->click();
  QCOMPARE(Rows()->rowCount(), 0);
  QVERIFY(!empty->isHidden());
  QCOMPARE(empty->text(), QStringLiteral("No record is shown: none disagrees with record 1, stops a save, changes a count "
                                         "by 1 % or more or loads a channel to 0.5 or more."));
  Show(file_);
  QVERIFY(empty->isHidden());
}

void tst_RecordsView::rewriteColumnFollowsTheOutputSettings() {
  // Record 3 holds 2·10^6 counts in a quarter of a second: at 1000 ns its correction fails.
  const QModelIndex bright = Rows()->index(2, RecordsModel::ColRewrite);
  SetOutput(true, QStringLiteral("1000"));
  QCOMPARE(bright.data().toString(), QStringLiteral("Corrected count out of range in record 3"));
  QCOMPARE(bright.data(Qt::ToolTipRole).toString(),
           QStringLiteral("Its DTenabled and dead time, 0 and 0.000 ns, differ from those of the reference, record 1: "
                          "1 and 24.700 ns.\n"
                          "A save with the Output settings as they stand fails on it: Corrected count out of range in record 3."));
  QCOMPARE(Rows()->index(0, RecordsModel::ColRewrite).data().toString(), QStringLiteral("yes"));
  SetOutput(true, QStringLiteral("24.7"));
  QCOMPARE(bright.data().toString(), QStringLiteral("yes"));
  // A file shown afterwards is tried with the settings as they stand.
  SetOutput(true, QStringLiteral("1000"));
  Show(file_);
  QCOMPARE(Rows()->index(2, RecordsModel::ColRewrite).data().toString(),
           QStringLiteral("Corrected count out of range in record 3"));
}

void tst_RecordsView::legendSaysHowTheSavedCountsAreComputed() {
  QCOMPARE(Series("StoredSeries")->name(), QStringLiteral("as stored"));
  QCOMPARE(Series("SavedSeries")->name(), QStringLiteral("as saved, uncorrected"));
  SetOutput(true, QStringLiteral("24.7"));
  QCOMPARE(Series("SavedSeries")->name(), QStringLiteral("as saved with 24.7 ns"));
  SetOutput(true, QStringLiteral("x"));
  QCOMPARE(Series("SavedSeries")->name(), QStringLiteral("as saved"));
  SetOutput(false, QStringLiteral("24.7"));
  QCOMPARE(Series("SavedSeries")->name(), QStringLiteral("as saved, uncorrected"));
}

void tst_RecordsView::firstFrameFitsTheScreenBesideTheOwner_data() {
  QTest::addColumn<qreal>("scale");
  QTest::addColumn<QRect>("ownerPixels");
  QTest::addColumn<QRect>("framePixels");
  // A 1600 × 1000 screen with a 40-pixel panel at the bottom, in its own pixels; the window
  // asks for 800 × 670 device-independent pixels with its frame. The owner, 610 × 370 of them.
  const auto owner = [](qreal scale, int x, int y) {
    return QRect(x, y, qRound(610 * scale), qRound(370 * scale));
  };
  QTest::newRow("1, room on the right") << 1.0 << owner(1.0, 100, 100) << QRect(718, 100, 800, 670);
  QTest::newRow("1, room on the left only") << 1.0 << owner(1.0, 900, 300) << QRect(92, 290, 800, 670);
  QTest::newRow("1.5, narrowed to the room on the right") << 1.5 << owner(1.5, 0, 150) << QRect(927, 0, 674, 960);
  // 800 × 480 of them at 2: beside a 610-wide owner there is no room for a usable window.
  QTest::newRow("2, owner in the middle") << 2.0 << owner(2.0, 200, 100) << QRect(0, 0, 1600, 960);
  QTest::newRow("2, owner at the left") << 2.0 << owner(2.0, 0, 0) << QRect(0, 0, 1600, 960);
}

void tst_RecordsView::firstFrameFitsTheScreenBesideTheOwner() {
  QFETCH(qreal, scale);
  QFETCH(QRect, ownerPixels);
  QFETCH(QRect, framePixels);
  // The rule works in device-independent pixels, as Qt hands them over at any scaling.
  const auto logical = [scale](const QRect& r) {
    return QRect(qRound(r.x() / scale), qRound(r.y() / scale), qRound(r.width() / scale), qRound(r.height() / scale));
  };
  const QRect available = logical(QRect(0, 0, 1600, 960));
  const QRect owner = logical(ownerPixels);
  const QRect frame = FirstRecordsFrame(available, owner, QSize(800, 670));
  QCOMPARE(frame, logical(framePixels));
  QVERIFY(available.contains(frame));
  const bool roomBeside = std::max(available.right() - owner.right(), owner.left() - available.left()) >= 420 + 8;
  QCOMPARE(frame.intersects(owner), !roomBeside);
}

// 1280 × 800 pixels at 1.5, the main window where it sits at 144 dpi: no room beside it, and the
// records window, in front of its owner, must leave "Correct and save" and the rest free.
void tst_RecordsView::firstFrameLeavesTheOwnersControlsFreeWhereItCannotGoBeside() {
  const QRect available(0, 0, 853, 533);
  const QRect owner(67, 67, 711, 377);
  const QRect controls(86, 97, 667, 321);
  const QRect frame = FirstRecordsFrame(available, owner, QSize(800, 670), controls);
  QVERIFY(available.contains(frame));
  QVERIFY2(!frame.intersects(controls), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                        .arg(frame.width()).arg(frame.height())));
  QVERIFY(frame.width() >= 420);
}

void tst_RecordsView::opensBesideItsOwnerAndEscapeClosesIt() {
  owner_->setGeometry(40, 40, 300, 200);
  owner_->show();
  QVERIFY(QTest::qWaitForWindowExposed(owner_.get()));
  view_->ShowInFront();
  QVERIFY(QTest::qWaitForWindowExposed(view_));
  // Owned: its window stands in front of the owner's, with no task-bar entry of its own.
  QCOMPARE(view_->windowHandle()->transientParent(), owner_->windowHandle());
  // It opens on its table, where the arrow keys go through the records.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table_));
  QVERIFY(!view_->frameGeometry().intersects(owner_->frameGeometry()));
  QVERIFY2(view_->screen()->availableGeometry().contains(view_->frameGeometry()),
           qPrintable(QStringLiteral("%1x%2 at %3,%4 min %5x%6").arg(view_->frameGeometry().width()).arg(view_->frameGeometry().height())
                          .arg(view_->x()).arg(view_->y()).arg(view_->minimumSizeHint().width()).arg(view_->minimumSizeHint().height())));
  QTest::keyClick(view_, Qt::Key_Escape);
  QVERIFY(!view_->isVisible());
  QVERIFY(owner_->isVisible());
}

void tst_RecordsView::sortArrowLeavesEveryTitleWhole() {
  QHeaderView* header = table_->horizontalHeader();
  for (int column = 0; column < RecordsModel::ColumnCount; ++column) {
    // The hint of each title is taken as if the arrow were on it.
    header->setSortIndicator(column, Qt::DescendingOrder);
    QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
             qPrintable(Rows()->headerData(column, Qt::Horizontal).toString()));
  }
}

void tst_RecordsView::copyIsAnActionOfTheTableAndItsMenu() {
  auto* copy = view_->findChild<QAction*>(QStringLiteral("actCopy"));
  QVERIFY(copy != nullptr);
  QCOMPARE(copy->shortcut(), QKeySequence(QKeySequence::Copy));
  QVERIFY(table_->actions().contains(copy));
  QCOMPARE(table_->contextMenuPolicy(), Qt::ActionsContextMenu);
  QApplication::clipboard()->clear();
  SelectRecord(4);
  copy->trigger();
  QCOMPARE(QApplication::clipboard()->text(),
           kHeaderLine + QStringLiteral("\n4\t1553\t1 OSL\t2\t1\t24.700\tyes\tyes") + kIdentity + QStringLiteral("\n"));
}

void tst_RecordsView::accessibleNamesAndRoles() {
  const auto text = [](QObject* object, QAccessible::Text which) {
    return QAccessible::queryAccessibleInterface(object)->text(which);
  };
  auto* plot = view_->findChild<QWidget*>(QStringLiteral("pltCounts"));
  QCOMPARE(text(table_, QAccessible::Name), QStringLiteral("Records"));
  QVERIFY(!text(table_, QAccessible::Description).isEmpty());
  QCOMPARE(text(plot, QAccessible::Name), QStringLiteral("Counts of the selected record"));
  QVERIFY(!text(plot, QAccessible::Description).isEmpty());
  QCOMPARE(QAccessible::queryAccessibleInterface(view_)->role(), QAccessible::Window);
}

void tst_RecordsView::identifyingColumns() {
  const auto named = [](std::int16_t position, std::int16_t run, std::int16_t set, std::int16_t grain, std::string sample) {
    RecordFields r = Record(1, {1}, 0, 0.0F);
    r.Position = position;
    r.Run = run;
    r.Set = set;
    r.Grain = grain;
    r.Sample = std::move(sample);
    return r;
  };
  for (const int version : {6, 7, 8}) {
    const binx::app::OpenedFile file =
        Opened("named.binx", version,
               {named(12, 3, 1, 0, "Qz 63-100 \xC2\xB5m"), named(2, 10, 4, 7, "Fsp \xB5"), named(-1, 1, 0, -3, "")});
    Show(file);
    const auto identity = [this](int row) {
      QStringList cells;
      for (int c = RecordsModel::ColPosition; c <= RecordsModel::ColSample; ++c) cells << Rows()->index(row, c).data().toString();
      return cells;
    };
    // UTF-8 where the bytes are UTF-8, otherwise each byte as Latin-1.
    QCOMPARE(identity(0), (QStringList{"12", "3", "1", "0", QStringLiteral("Qz 63-100 \u00B5m")}));
    QCOMPARE(identity(1), (QStringList{"2", "10", "4", "7", QStringLiteral("Fsp \u00B5")}));
    QCOMPARE(identity(2), (QStringList{"-1", "1", "0", "-3", ""}));
    // As numbers, not as texts.
    table_->sortByColumn(RecordsModel::ColPosition, Qt::AscendingOrder);
    QCOMPARE(RecordNumbersShown(), (QList<int>{3, 2, 1}));
    table_->sortByColumn(RecordsModel::ColRun, Qt::AscendingOrder);
    QCOMPARE(RecordNumbersShown(), (QList<int>{3, 1, 2}));
    table_->sortByColumn(RecordsModel::ColSample, Qt::AscendingOrder);
    QCOMPARE(RecordNumbersShown(), (QList<int>{3, 2, 1}));
    table_->sortByColumn(RecordsModel::ColRecord, Qt::AscendingOrder);
  }
}

void tst_RecordsView::tabLeavesTheTableAndEveryMnemonicIsItsOwn() {
  view_->ShowInFront();
  QVERIFY(QTest::qWaitForWindowExposed(view_));
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    table_->setFocus();
    QTRY_VERIFY(table_->hasFocus());
    QTest::keyClick(table_, Qt::Key_Tab, modifiers);
    QVERIFY2(!table_->hasFocus(), qPrintable(QString::number(int(modifiers))));
  }
  // Every letter after an & once in the window, the plot's included.
  QMap<QChar, QString> letters;
  const auto take = [&](const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= text.size()) return;
    const QChar letter = text[at + 1].toLower();
    QVERIFY2(!letters.contains(letter), qPrintable(text + QStringLiteral(" and ") + letters.value(letter)));
    letters.insert(letter, text);
  };
  for (const QAbstractButton* button : view_->findChildren<QAbstractButton*>()) take(button->text());
  for (const QLabel* label : view_->findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) take(label->text());
  }
  QVERIFY(letters.contains(QLatin1Char('m')));
  QVERIFY(letters.contains(QLatin1Char('d')));
  QVERIFY(letters.contains(QLatin1Char('h')));
  QVERIFY(letters.contains(QLatin1Char('w')));
  QCOMPARE(view_->findChild<QLineEdit*>(QStringLiteral("edtLoadThreshold"))->text(), QStringLiteral("0.5"));
  QCOMPARE(view_->findChild<QLineEdit*>(QStringLiteral("edtChangeThreshold"))->text(), QStringLiteral("1"));
}

// The window draws the model: its rows in the model's order, its selection and its lines.
void tst_RecordsView::showsTheModel() {
  table_->sortByColumn(RecordsModel::ColDeadTime, Qt::DescendingOrder);
  SelectRecord(3);
  table_->selectionModel()->select(Rows()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const binx::app::RecordsWindowModel& model = view_->WindowModel();
  QCOMPARE(static_cast<std::size_t>(Rows()->rowCount()), model.ShownRows().size());
  for (int r = 0; r < Rows()->rowCount(); ++r) {
    QCOMPARE(Rows()->index(r, RecordsModel::ColRecord).data().toString(),
             QString::fromStdString(model.Table().Text(model.ShownRows()[static_cast<std::size_t>(r)], RecordsModel::ColRecord)));
  }
  QCOMPARE(model.Selected().size(), std::size_t{2});
  QCOMPARE(model.Current(), std::optional<std::size_t>(2));
  QCOMPARE(view_->windowTitle(), QString::fromStdString(model.Title()));
  QCOMPARE(view_->findChild<QLabel*>(QStringLiteral("lblCount"))->text(), QString::fromStdString(model.CountLine()));
}

// Worked out in the window's idle time: the line above the table answers the question, and
// a threshold typed marks the rows whose figures reach it.
void tst_RecordsView::marksFollowTheSavesFiguresAndTheThresholds() {
  SetOutput(true, QStringLiteral("24.7"));
  auto* impact = view_->findChild<QLabel*>(QStringLiteral("lblImpact"));
  QTRY_VERIFY(!view_->WindowModel().ImpactPending());
  QCOMPARE(impact->text(), QString::fromStdString(view_->WindowModel().ImpactLineText()));
  QVERIFY(impact->text().startsWith(QStringLiteral("Correcting with 24.7 ns instead of as stored")));
  view_->findChild<QCheckBox*>(QStringLiteral("chkOnlyMarked"))->click();
  const QList<int> byDeadTimes = RecordNumbersShown();
  QVERIFY(!byDeadTimes.contains(1));
  auto* change = view_->findChild<QLineEdit*>(QStringLiteral("edtChangeThreshold"));
  change->setText(QStringLiteral("0"));
  QVERIFY(RecordNumbersShown().size() > byDeadTimes.size());
  // The view was told: its rows are the model's.
  QCOMPARE(table_->verticalHeader()->count(), Rows()->rowCount());
  change->setText(QStringLiteral("x"));
  QVERIFY(!change->toolTip().isEmpty());
  change->setText(QStringLiteral("1"));
  QVERIFY(change->toolTip().isEmpty());
  QCOMPARE(RecordNumbersShown(), byDeadTimes);
}

void tst_RecordsView::aMarkedRowsReasonReachesAScreenReader() {
  QCOMPARE(Rows()->index(2, RecordsModel::ColDeadTime).data(Qt::AccessibleDescriptionRole).toString(),
           QStringLiteral("Marked. Its DTenabled and dead time, 0 and 0.000 ns, differ from those of the reference, "
                          "record 1: 1 and 24.700 ns."));
  QVERIFY(!Rows()->index(0, RecordsModel::ColDeadTime).data(Qt::AccessibleDescriptionRole).isValid());
}

// Once the save's figures say where it fails, the rewrite column is as wide as the longest
// reason, so that none is cut.
void tst_RecordsView::theRewriteColumnHoldsItsLongestReason() {
  SetOutput(true, QStringLiteral("1000"));
  QTRY_VERIFY(!view_->WindowModel().ImpactPending());
  const QString longest = QStringLiteral("Corrected count out of range in record 3");
  QCOMPARE(Rows()->index(2, RecordsModel::ColRewrite).data().toString(), longest);
  QVERIFY(table_->horizontalHeader()->sectionSize(RecordsModel::ColRewrite) > table_->fontMetrics().horizontalAdvance(longest));
}

// The figures come in in the window's idle time, after the rows are shown: rows the user has
// scrolled to stay in view when they arrive, the current row out of sight.
void tst_RecordsView::theFiguresComingInLeaveTheRowsWhereTheyWereScrolled() {
  SetOutput(true, QStringLiteral("24.7"));
  const binx::app::OpenedFile many = Opened("/data/many.binx", 8, std::vector<RecordFields>(400, Record(1, {1, 2}, 1, 24.7e-9F)));
  Show(many);
  table_->selectRow(0);
  QVERIFY(view_->WindowModel().ImpactPending());
  table_->scrollToBottom();
  const int scrolled = table_->verticalScrollBar()->value();
  QVERIFY(scrolled > 0);
  QTRY_VERIFY(!view_->WindowModel().ImpactPending());
  QCOMPARE(table_->verticalScrollBar()->value(), scrolled);
}

namespace {

// The main window's dialogs for a save: the save dialog answers with a path, everything else
// passes.
class SaveToDialogs final : public binx::app::MainWindowDialogs {
 public:
  std::optional<std::string> SavePath;
  std::optional<std::string> ChooseOpenPath() override { return std::nullopt; }
  std::optional<std::string> ChooseSavePath(const std::string&, const std::string&) override { return SavePath; }
  void ShowInformation(const std::string&, const std::string&) override {}
  void ShowError(const std::string&, const std::string& text) override { QFAIL(text.c_str()); }
  void SetBusy(bool) override {}
  void ControlsChanged() override {}
};

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

// "Save report…" is offered once a save has completed since the open and stores its report;
// "Save channels…" once a record is selected, with or without the comment lines.
void tst_RecordsView::savesTheReportAfterASaveAndTheSelectedChannels() {
  const QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString input = dir.filePath(QStringLiteral("run.binx"));
  {
    const std::vector<std::uint8_t> bytes =
        BuildFile(8, {Record(1, {100, 200}, 1, 24.7e-9F), Record(2, {0, 1000, 1000000}, 0, 0.0F)});
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
             static_cast<qint64>(bytes.size()));
  }
  SaveToDialogs dialogs;
  binx::app::MainWindowModel main(dialogs, "Binx-deadtime", ".");
  main.OpenFile(input.toStdString());
  view_->Follow(main);
  table_ = view_->findChild<QTableView*>(QStringLiteral("tblRecords"));
  auto* report = view_->findChild<QPushButton*>(QStringLiteral("btnSaveReport"));
  auto* channels = view_->findChild<QPushButton*>(QStringLiteral("btnSaveChannels"));
  auto* comments = view_->findChild<QCheckBox*>(QStringLiteral("chkCommentLines"));
  QVERIFY(report != nullptr && channels != nullptr && comments != nullptr);
  QVERIFY(!report->isEnabled());
  QVERIFY(!channels->isEnabled());
  const QString reportPath = dir.filePath(QStringLiteral("report.txt"));
  QVERIFY(!view_->SaveReport(reportPath));
  QVERIFY(!QFile::exists(reportPath));

  SelectRecord(1);
  QVERIFY(channels->isEnabled());
  const QString csvPath = dir.filePath(QStringLiteral("channels.csv"));
  QVERIFY(comments->isChecked());
  QVERIFY2(view_->SaveChannels(csvPath), qPrintable(view_->SaveError()));
  QVERIFY(FileBytes(csvPath).startsWith("# file: "));
  comments->setChecked(false);
  QVERIFY2(view_->SaveChannels(csvPath), qPrintable(view_->SaveError()));
  const QByteArray table = FileBytes(csvPath);
  QVERIFY(table.startsWith("file,record,channel,"));
  QCOMPARE(table, QByteArray::fromStdString(*view_->WindowModel().SelectedChannelsCsv({"\n", false})));

  main.SetOutputChecked(true);
  main.SetOutputText("24.7");
  dialogs.SavePath = dir.filePath(QStringLiteral("run_DTmod.binx")).toStdString();
  main.ClickSave();
  view_->Follow(main);
  QVERIFY(report->isEnabled());
  QVERIFY2(view_->SaveReport(reportPath), qPrintable(view_->SaveError()));
  const QByteArray text = FileBytes(reportPath);
  QCOMPARE(text, QByteArray::fromStdString(binx::app::RewriteReportText(*main.LastSaveReport(), ".")));
  QVERIFY(text.contains("run_DTmod.binx"));

  main.OpenFile(input.toStdString());
  view_->Follow(main);
  QVERIFY(!report->isEnabled());
}

QTEST_MAIN(tst_RecordsView)
// The compared dead time is typed in the window and passed to its model as text.
void tst_RecordsView::aComparedDeadTimeAddsTheRecordAsUncorrectedAndCorrectedWithIt() {
  auto* compare = view_->findChild<QLineEdit*>(QStringLiteral("edtCompare"));
  QVERIFY(compare != nullptr);
  QCOMPARE(compare->text(), QString());
  SetOutput(true, QStringLiteral("100"));
  SelectRecord(3);
  const auto* canvas = view_->findChild<PlotCanvas*>(QStringLiteral("cnvPlot"));
  QVERIFY(canvas != nullptr);
  const auto curves = [canvas] {
    QStringList names;
    for (const binx::app::SceneLegendEntry& entry : canvas->Scene().Legend) names << QString::fromStdString(entry.Name);
    return names;
  };
  const auto extras = [canvas] { return canvas->Content().Records.at(0).Extra.size(); };
  QCOMPARE(extras(), std::size_t{0});
  QTest::keyClicks(compare, QStringLiteral("50"));
  QCOMPARE(extras(), std::size_t{2});
  const QStringList names = curves();
  for (const char* name : {"as stored", "as saved with 100 ns", "as uncorrected", "as corrected with 50 ns"}) {
    QVERIFY2(names.contains(QString::fromUtf8(name)), qPrintable(names.join(QStringLiteral(" | "))));
  }
  // Stored with 0, 1000, 10^6 and 2 * 10^6 in 0.25 s channels and uncorrected: as stored.
  QCOMPARE(canvas->Content().Records.at(0).Extra.at(0).Counts, canvas->Content().Records.at(0).Counts.Stored);
  QVERIFY(canvas->Content().Records.at(0).Extra.at(1).Counts != canvas->Content().Records.at(0).Counts.Saved);
  compare->clear();
  QCOMPARE(extras(), std::size_t{0});
}

#include "tst_RecordsView.moc"

