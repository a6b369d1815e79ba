#include "ui/count_plot.h"

#include "app/count_plot_content.h"
#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/file_image.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/record_builder.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScatterSeries>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using binx::testing::Curve;
using binx::testing::RecordFields;

Q_DECLARE_METATYPE(RecordFields)

namespace {

// The first record's counts as the records view reads them, saved with outputNs (none: no
// correction).
binx::app::RecordCounts CountsOf(const RecordFields& record, std::optional<double> outputNs) {
  const binx::app::OpenedFile file{"run.binx", 8, binx::FileImage::FromBytes(binx::testing::BuildFile(8, {record})),
                                   {}};
  const binx::app::RecordListing listing = binx::app::ListRecords(file);
  return binx::app::ReadRecordCounts(file, listing.Records.at(0).Report, outputNs.has_value(),
                                     static_cast<binx::Extended>(outputNs.value_or(0.0)));
}

std::optional<double> Seconds(std::optional<double> ns) {
  return ns ? std::optional<double>(*ns * 1e-9) : std::nullopt;
}

}  // namespace

class tst_CountPlot : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void channelsAgainstTemperatureOrTime_data();
  void channelsAgainstTemperatureOrTime();
  void changePerChannelHasItsOwnScale();
  void aFailingRecordKeepsItsStoredCountsAndMarksItsChannels();
  void exportsThePlotAtItsSize_data();
  void exportsThePlotAtItsSize();
  void exportsTheChannelsAsCsv();
  void anExportThatCannotBeWrittenSaysSo();
  void zoomsInAndBack();
  void readsOutTheChannelUnderThePointer();
  void theStoredCurveStaysInSightWhereTheCurvesAgree();
  void aZoomDrawsTheChannelsInView();
  void aFailedExportLeavesNothingAndSaysWhy();
  void anExportToAFifoNeverWaitsForItsReader_data();
  void anExportToAFifoNeverWaitsForItsReader();

 private:
  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    T* child = plot_->findChild<T*>(QString::fromLatin1(name));
    if (child != nullptr) return child;
    // Series and axes belong to the charts, not to the widget's tree.
    for (QChartView* view : plot_->findChildren<QChartView*>()) {
      for (QAbstractSeries* series : view->chart()->series()) {
        if (series->objectName() == QLatin1String(name)) return qobject_cast<T*>(series);
      }
      for (QAbstractAxis* axis : view->chart()->axes()) {
        if (axis->objectName() == QLatin1String(name)) return qobject_cast<T*>(axis);
      }
    }
    return nullptr;
  }

  CountPlot* plot_ = nullptr;
};

void tst_CountPlot::init() {
  plot_ = new CountPlot;
  plot_->resize(900, 600);
  plot_->show();
  QVERIFY(QTest::qWaitForWindowExposed(plot_));
}

void tst_CountPlot::cleanup() {
  delete plot_;
  plot_ = nullptr;
}

void tst_CountPlot::channelsAgainstTemperatureOrTime_data() {
  QTest::addColumn<RecordFields>("record");
  QTest::addColumn<QString>("title");
  QTest::addColumn<double>("firstX");
  QTest::addColumn<double>("low");
  QTest::addColumn<double>("high");
  QTest::addColumn<double>("step");
  const QString temperature = QStringLiteral("temperature (°C) at the centre of each channel");
  const QString time = QStringLiteral("time (s) at the centre of each channel");
  QTest::newRow("TL") << Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 40)) << temperature << 1.0 << 0.0
                      << 500.0 << 100.0;
  QTest::newRow("type 5 from 100 °C") << Curve(5, 100, 200, 2, std::vector<std::int32_t>(100, 40)) << temperature
                                      << 100.5 << 100.0 << 200.0 << 20.0;
  QTest::newRow("OSL") << Curve(1, 0, 1, 1, {10, 20, 30, 40}) << time << 0.125 << 0.0 << 1.0 << 0.2;
}

void tst_CountPlot::channelsAgainstTemperatureOrTime() {
  QFETCH(RecordFields, record);
  QFETCH(QString, title);
  QFETCH(double, firstX);
  QFETCH(double, low);
  QFETCH(double, high);
  QFETCH(double, step);
  plot_->Plot(CountsOf(record, 24.7), 24.7e-9, QString());
  auto* axis = Find<QValueAxis>("TimeAxis");
  QVERIFY(axis != nullptr);
  QCOMPARE(axis->titleText(), title);
  QCOMPARE(axis->min(), low);
  QCOMPARE(axis->max(), high);
  QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
  QCOMPARE(axis->tickInterval(), step);
  const QList<QPointF> stored = Find<QLineSeries>("StoredSeries")->points();
  QCOMPARE(stored.size(), static_cast<qsizetype>(record.Counts.size()));
  QCOMPARE(stored.first().x(), firstX);
  QCOMPARE(Find<QValueAxis>("ChangeXAxis")->titleText(), title);
}

void tst_CountPlot::changePerChannelHasItsOwnScale() {
  // 0.25 s a channel at 24.7 ns: 40000 counts gain 0.4 %, which the counts' scale cannot show.
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {1000, 40000, 0, 7}), 24.7);
  QCOMPARE(counts.Saved, (std::vector<std::int32_t>{1000, 40159, 0, 7}));
  plot_->Plot(counts, 24.7e-9, QString());
  QVERIFY(Find<QChartView>("chvChange")->isVisible());
  const QList<QPointF> change = Find<QLineSeries>("ChangeSeries")->points();
  // The channel stored as 0 has no ratio.
  QCOMPARE(change, (QList<QPointF>{{0.125, 1.0}, {0.375, 40159.0 / 40000.0}, {0.875, 1.0}}));
  auto* axis = Find<QValueAxis>("ChangeAxis");
  QCOMPARE(axis->min(), 1.0);
  QCOMPARE(axis->max(), 1.004);
  QCOMPARE(axis->tickInterval(), 0.001);

  // Without saved counts there is no change to show.
  binx::app::RecordCounts storedOnly = counts;
  storedOnly.Saved.clear();
  plot_->Plot(storedOnly, std::nullopt, QStringLiteral("none"));
  QVERIFY(!Find<QChartView>("chvChange")->isVisible());
}

void tst_CountPlot::aFailingRecordKeepsItsStoredCountsAndMarksItsChannels() {
  // 0.25 s a channel at 100 ns: 2600000 counts are a load of 1.04, 1300000 one of 0.52.
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {10, 2600000, 1300000, 30}), 100.0);
  QVERIFY(counts.RewriteError.has_value());
  QVERIFY(counts.Saved.empty());
  plot_->Plot(counts, Seconds(100.0), QStringLiteral("Record 1 cannot be rewritten"));
  QCOMPARE(Find<QLineSeries>("StoredSeries")->count(), 4);
  QCOMPARE(Find<QLineSeries>("SavedSeries")->count(), 0);
  auto* fails = Find<QScatterSeries>("FailSeries");
  auto* nears = Find<QScatterSeries>("NearSeries");
  QCOMPARE(fails->points(), (QList<QPointF>{{0.375, 2600000}}));
  QCOMPARE(nears->points(), (QList<QPointF>{{0.625, 1300000}}));

  const std::vector<binx::app::ChannelMark> marks = binx::app::MarkChannels(counts, Seconds(100.0), ".");
  QCOMPARE(marks.size(), std::size_t{2});
  emit fails->hovered(QPointF(0.375, 2600000), true);
  QCOMPARE(QToolTip::text(), QString::fromUtf8(binx::app::MarkText(marks[0])));
  emit nears->hovered(QPointF(0.625, 1300000), true);
  QCOMPARE(QToolTip::text(), QString::fromUtf8(binx::app::MarkText(marks[1])));
  QVERIFY(QToolTip::text().startsWith(QStringLiteral("channel 3: 1300000 counts; count rate")));

  // Without a correction nothing is at risk.
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 2600000}), std::nullopt), std::nullopt, QString());
  QCOMPARE(fails->count(), 0);
  QCOMPARE(nears->count(), 0);
}

void tst_CountPlot::exportsThePlotAtItsSize_data() {
  QTest::addColumn<QString>("file");
  QTest::newRow("PNG") << "plot.png";
  QTest::newRow("PNG in capitals") << "PLOT.PNG";
  QTest::newRow("SVG") << "plot.svg";
}

void tst_CountPlot::exportsThePlotAtItsSize() {
  QFETCH(QString, file);
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  plot_->SetExportSource({"/data/run1.binx", 7, true, 24.7});
  const QTemporaryDir dir;
  const QString path = dir.filePath(file);
  QVERIFY(plot_->ExportPlot(path));
  const QSize size = Find<QChartView>("chvCounts")->size();
  QVERIFY(size.width() > 100);
  if (file.endsWith(QStringLiteral("svg"))) {
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), size));
    QFile text(path);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(text.readAll().contains("<title>Record 7 of /data/run1.binx, corrected with 24.7 ns</title>"));
  } else {
    const QImage image(path, "PNG");
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    // The chart is drawn, not a blank page: background, grid, text and curves.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
      for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
  }
}

void tst_CountPlot::exportsTheChannelsAsCsv() {
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {1000, 40000, 0, 7}), 24.7);
  plot_->Plot(counts, 24.7e-9, QString());
  const binx::app::ExportSource source{"run1.binx", 3, true, 24.7};
  plot_->SetExportSource(source);
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("channels.csv"));
  QVERIFY(plot_->ExportCsv(path));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll().toStdString(), binx::app::CountsCsv(source, counts));
}

void tst_CountPlot::anExportThatCannotBeWrittenSaysSo() {
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 20}), 24.7), 24.7e-9, QString());
  const QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("no such folder/"));
  QVERIFY(!plot_->ExportPlot(missing + QStringLiteral("plot.png")));
  QVERIFY(!plot_->ExportPlot(missing + QStringLiteral("plot.svg")));
  QVERIFY(!plot_->ExportCsv(missing + QStringLiteral("channels.csv")));
}

void tst_CountPlot::zoomsInAndBack() {
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  auto* view = Find<QChartView>("chvCounts");
  QCOMPARE(view->rubberBand(), QChartView::RectangleRubberBand);
  auto* time = Find<QValueAxis>("TimeAxis");
  auto* changeTime = Find<QValueAxis>("ChangeXAxis");
  const QRectF area = view->chart()->plotArea();
  view->chart()->zoomIn(QRectF(area.left() + area.width() * 0.25, area.top(), area.width() * 0.1, area.height()));
  QVERIFY2(time->min() > 100 && time->max() < 200, qPrintable(QStringLiteral("%1 %2").arg(time->min()).arg(time->max())));
  // The change view follows, and the ticks stay round for the range shown.
  QCOMPARE(changeTime->min(), time->min());
  QCOMPARE(changeTime->max(), time->max());
  QCOMPARE(time->tickInterval(), binx::app::NiceScale(time->min(), time->max()).Step);
  QTest::mouseClick(Find<QPushButton>("btnResetZoom"), Qt::LeftButton);
  QCOMPARE(time->min(), 0.0);
  QCOMPARE(time->max(), 500.0);
  QCOMPARE(time->tickInterval(), 100.0);
  QCOMPARE(changeTime->max(), 500.0);

  // A new record is shown whole, not in the last one's zoom.
  view->chart()->zoomIn(QRectF(area.left() + area.width() * 0.25, area.top(), area.width() * 0.1, area.height()));
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {1, 2, 3, 4}), 24.7), 24.7e-9, QString());
  QCOMPARE(time->min(), 0.0);
  QCOMPARE(time->max(), 1.0);
}

void tst_CountPlot::readsOutTheChannelUnderThePointer() {
  plot_->Plot(CountsOf(Curve(0, 100, 200, 2, {1000, 40000, 200000, 7}), 24.7), 24.7e-9, QString());
  auto* view = Find<QChartView>("chvCounts");
  auto* stored = Find<QLineSeries>("StoredSeries");
  auto* readout = Find<QLabel>("lblReadout");
  // The centre of the third channel, 162.5 °C, at mid height.
  const QPointF inChart = view->chart()->mapToPosition(QPointF(162.5, 100000), stored);
  const QPoint inView = view->mapFromScene(view->chart()->mapToScene(inChart));
  QTest::mouseMove(view->viewport(), inView);
  QTRY_COMPARE(readout->text(), QStringLiteral("channel 3 at 162.5 °C: stored 200000, saved 200079"));
  // Outside the plot area there is nothing to read.
  QTest::mouseMove(view->viewport(), QPoint(1, 1));
  QTRY_COMPARE(readout->text(), QString());
}

void tst_CountPlot::theStoredCurveStaysInSightWhereTheCurvesAgree() {
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 20, 30, 40}), 24.7), 24.7e-9, QString());
  auto* stored = Find<QLineSeries>("StoredSeries");
  auto* saved = Find<QLineSeries>("SavedSeries");
  QCOMPARE(stored->points(), saved->points());
  // Thinner, and drawn after the saved curve, so over it.
  QVERIFY(stored->pen().widthF() < saved->pen().widthF());
  QVERIFY(stored->pen().color() != saved->pen().color());
  const QList<QAbstractSeries*> order = Find<QChartView>("chvCounts")->chart()->series();
  QVERIFY(order.indexOf(stored) > order.indexOf(saved));
}

void tst_CountPlot::aZoomDrawsTheChannelsInView() {
  // 200,000 channels of 0.1 ms: far more than the plot's columns, so the whole is thinned.
  std::vector<std::int32_t> counts(200000, 50);
  for (std::size_t i = 0; i < counts.size(); i += 2) counts[i] = 60;
  plot_->Plot(CountsOf(Curve(1, 0, 20, 1, counts), 24.7), 24.7e-9, QString());
  auto* stored = Find<QLineSeries>("StoredSeries");
  QVERIFY(stored->count() < 20000);
  // Zoomed to 10 ms, 100 channels: every one of them is drawn.
  Find<QValueAxis>("TimeAxis")->setRange(5.0, 5.01);
  QTRY_VERIFY(stored->count() > 0 && stored->count() < 110);
  QTRY_VERIFY(stored->points().first().x() < 5.0 && stored->points().last().x() > 5.01);
  QVERIFY(stored->count() >= 100);
  QTest::mouseClick(Find<QPushButton>("btnResetZoom"), Qt::LeftButton);
  QTRY_VERIFY(stored->count() > 110 && stored->count() < 20000);
}

void tst_CountPlot::aFailedExportLeavesNothingAndSaysWhy() {
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 20}), 24.7), 24.7e-9, QString());
  const QTemporaryDir dir;
  // A folder where the file would go is never replaced.
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("plot.png")));
  QVERIFY(!plot_->ExportPlot(dir.filePath(QStringLiteral("plot.png"))));
  QVERIFY2(plot_->ExportError().startsWith(QStringLiteral("Cannot create file")), qPrintable(plot_->ExportError()));
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList{QStringLiteral("plot.png")});
  QVERIFY(QFileInfo(dir.filePath(QStringLiteral("plot.png"))).isDir());
}

void tst_CountPlot::anExportToAFifoNeverWaitsForItsReader_data() {
  QTest::addColumn<QString>("file");
  QTest::newRow("PNG") << "plot.png";
  QTest::newRow("SVG") << "plot.svg";
  QTest::newRow("channels") << "channels.csv";
}

// A window that waited for a FIFO's reader would freeze: each export fails at once without one.
// With a reader slow to read, all of channels well over a pipe's worth arrive.
void tst_CountPlot::anExportToAFifoNeverWaitsForItsReader() {
  QFETCH(QString, file);
  const binx::app::RecordCounts counts = CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(60000, 4000)), 24.7);
  plot_->Plot(counts, 24.7e-9, QString());
  const binx::app::ExportSource source{"run1.binx", 3, true, 24.7};
  plot_->SetExportSource(source);
  const QTemporaryDir dir;
  const QString path = dir.filePath(file);
  const std::filesystem::path fifo = path.toStdString();
  QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
  const bool csv = file.endsWith(QStringLiteral(".csv"));
  const auto exportTo = [&] { return csv ? plot_->ExportCsv(path) : plot_->ExportPlot(path); };
  bool exported = true;
  QVERIFY(binx::testing::DoneWithinASecond(fifo, [&] { exported = exportTo(); }));
  QVERIFY(!exported);
  QCOMPARE(plot_->ExportError(), QStringLiteral("Cannot create file \"%1\". No such device or address.").arg(path));
  if (!csv) return;

  const std::string expected = binx::app::CountsCsv(source, counts);
  QVERIFY(expected.size() > std::size_t{1} << 20);
  binx::testing::SlowFifoReader reader(fifo, expected.size());
  QVERIFY2(exportTo(), qPrintable(plot_->ExportError()));
  const std::string got(reader.Bytes().begin(), reader.Bytes().end());
  const std::size_t differs = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
  QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 bytes of %2 arrived, the first %3 alike: %4")
                                           .arg(got.size()).arg(expected.size()).arg(differs)
                                           .arg(QString::fromStdString(got.substr(differs > 40 ? differs - 40 : 0, 80)))));
}

QTEST_MAIN(tst_CountPlot)
#include "tst_CountPlot.moc"
