#include "ui/count_plot.h"
#include "ui/plot_canvas.h"
#include "ui/plot_export.h"

#include "modal_driver.h"

#include "app/count_plot_content.h"
#include "app/opened_file.h"
#include "app/plot_scene.h"
#include "app/record_counts.h"
#include "core/file_image.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/record_builder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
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

// The curves drawn inside the frame-th clip of scene (0 the counts, 1 the change per channel).
std::vector<binx::app::ScenePolyline> CurvesIn(const binx::app::PlotScene& scene, int frame) {
  std::vector<binx::app::ScenePolyline> curves;
  int clip = -1;
  bool inside = false;
  for (const binx::app::SceneItem& item : scene.Items) {
    if (std::holds_alternative<binx::app::SceneClip>(item)) {
      inside = ++clip == frame;
    } else if (std::holds_alternative<binx::app::SceneUnclip>(item)) {
      inside = false;
    } else if (inside && std::holds_alternative<binx::app::ScenePolyline>(item)) {
      curves.push_back(std::get<binx::app::ScenePolyline>(item));
    }
  }
  return curves;
}

// The curve of style among curves, none when there is none.
std::optional<binx::app::ScenePolyline> CurveOf(const std::vector<binx::app::ScenePolyline>& curves,
                                                const binx::app::CurveStyle& style) {
  for (const binx::app::ScenePolyline& curve : curves) {
    if (curve.Colour == style.Colour && curve.Width == style.Width) return curve;
  }
  return std::nullopt;
}

QPoint Pixel(double x, double y) { return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))); }

// The mnemonic letter of a control's text ("Save &plot…" gives 'p'), none without one.
std::optional<QChar> Mnemonic(const QString& text) {
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(?<!&)&([^&])")).match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).at(0).toLower();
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
  void exportsThePlotAtTheSizeAndResolutionChosen_data();
  void exportsThePlotAtTheSizeAndResolutionChosen();
  void saveThePlotAsksForItsSizeAndFile();
  void exportsTheChannelsAsCsv();
  void anExportThatCannotBeWrittenSaysSo();
  void zoomsInWithABandAndBackOneStepAtATime();
  void zoomsAndPansByKeyboardInsideTheFullView_data();
  void zoomsAndPansByKeyboardInsideTheFullView();
  void readsOutTheChannelUnderThePointer();
  void theStoredCurveStaysInSightWhereTheCurvesAgree();
  void aZoomDrawsTheChannelsInView();
  void theChangeViewIsAlignedWithTheCounts();
  void everyControlHasAMnemonicOfItsOwn();
  void bothViewsAreNamedForAScreenReader();
  void normalisesTheCurves();
  void anOverlaysLegendNamesEveryRecordWhole();
  void aFailedExportLeavesNothingAndSaysWhy();
  void anExportToAFifoNeverWaitsForItsReader_data();
  void anExportToAFifoNeverWaitsForItsReader();

 private:
  template <class T>
  [[nodiscard]] T* Find(const char* name) const {
    return plot_->findChild<T*>(QString::fromLatin1(name));
  }
  [[nodiscard]] PlotCanvas* Canvas() const { return Find<PlotCanvas>("cnvPlot"); }
  [[nodiscard]] const binx::app::PlotScene& Scene() const { return Canvas()->Scene(); }
  // A drag with the left button from one value to another of the counts' frame.
  void Drag(const binx::app::PlotView& band) const;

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

void tst_CountPlot::Drag(const binx::app::PlotView& band) const {
  const binx::app::FrameMapping& m = Scene().Counts;
  const QPoint from = Pixel(m.PixelX(band.XLow), m.PixelY(band.YHigh));
  const QPoint to = Pixel(m.PixelX(band.XHigh), m.PixelY(band.YLow));
  QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Canvas(), (from + to) / 2);
  QTest::mouseMove(Canvas(), to);
  QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, to);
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
  const binx::app::PlotScene& scene = Scene();
  QVERIFY(scene.XAxis.Shown);
  QCOMPARE(QString::fromStdString(scene.XAxis.Title), title);
  QCOMPARE(scene.XAxis.Low, low);
  QCOMPARE(scene.XAxis.High, high);
  QVERIFY(scene.XAxis.Ticks.size() >= 2);
  QCOMPARE(scene.XAxis.Ticks[1].Value - scene.XAxis.Ticks[0].Value, step);
  // The scene is laid out at the canvas' size, and drawn there.
  QCOMPARE(scene.Width, double(Canvas()->width()));
  const std::optional<binx::app::ScenePolyline> stored =
      CurveOf(CurvesIn(scene, 0), Canvas()->Content().Records.at(0).Stored);
  QVERIFY(stored.has_value());
  QCOMPARE(stored->Points.size(), record.Counts.size());
  QCOMPARE(stored->Points.front().X, scene.Counts.PixelX(firstX));
}

void tst_CountPlot::changePerChannelHasItsOwnScale() {
  // 0.25 s a channel at 24.7 ns: 40000 counts gain 0.4 %, which the counts' scale cannot show.
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {1000, 40000, 0, 7}), 24.7);
  QCOMPARE(counts.Saved, (std::vector<std::int32_t>{1000, 40159, 0, 7}));
  plot_->Plot(counts, 24.7e-9, QString());
  QVERIFY(!Scene().ChangeFrame.Empty());
  QVERIFY(Scene().ChangeAxis.Shown);
  QCOMPARE(Scene().ChangeAxis.Low, 1.0);
  QCOMPARE(Scene().ChangeAxis.High, 1.004);
  // The channel stored as 0 has no ratio.
  const std::vector<binx::app::ScenePolyline> change = CurvesIn(Scene(), 1);
  QCOMPARE(change.size(), std::size_t{1});
  const binx::app::FrameMapping& m = Scene().Change;
  QCOMPARE(change[0].Points, (std::vector<binx::app::ScenePoint>{{m.PixelX(0.125), m.PixelY(1.0)},
                                                                 {m.PixelX(0.375), m.PixelY(40159.0 / 40000.0)},
                                                                 {m.PixelX(0.875), m.PixelY(1.0)}}));

  // Without saved counts there is no change to show.
  binx::app::RecordCounts storedOnly = counts;
  storedOnly.Saved.clear();
  plot_->Plot(storedOnly, std::nullopt, QStringLiteral("none"));
  QVERIFY(Scene().ChangeFrame.Empty());
  QVERIFY(!Scene().ChangeAxis.Shown);
}

void tst_CountPlot::aFailingRecordKeepsItsStoredCountsAndMarksItsChannels() {
  // 0.25 s a channel at 100 ns: 2600000 counts are a load of 1.04, 1300000 one of 0.52.
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {10, 2600000, 1300000, 30}), 100.0);
  QVERIFY(counts.RewriteError.has_value());
  QVERIFY(counts.Saved.empty());
  plot_->Plot(counts, Seconds(100.0), QStringLiteral("Record 1 cannot be rewritten"));
  QCOMPARE(Find<QLabel>("lblPlotNote")->text(), QStringLiteral("Record 1 cannot be rewritten"));
  const binx::app::PlotScene& scene = Scene();
  QCOMPARE(CurvesIn(scene, 0).size(), std::size_t{1});
  QCOMPARE(CurvesIn(scene, 0).front().Points.size(), std::size_t{4});
  QCOMPARE(scene.Marks.size(), std::size_t{2});
  // The legend names both kinds of mark beside their samples.
  QStringList names;
  for (const binx::app::SceneLegendEntry& entry : scene.Legend) names << QString::fromStdString(entry.Name);
  QVERIFY2(names.contains(QStringLiteral("correction fails")) && names.contains(QStringLiteral("near the limit")),
           qPrintable(names.join(QStringLiteral(", "))));

  // Hovering a mark shows its reason.
  const std::vector<binx::app::ChannelMark> marks = binx::app::MarkChannels(counts, Seconds(100.0), ".");
  QCOMPARE(marks.size(), std::size_t{2});
  for (const binx::app::SceneMarkHit& hit : std::vector<binx::app::SceneMarkHit>(scene.Marks)) {
    QTest::mouseMove(Canvas(), Pixel(hit.Centre.X, hit.Centre.Y));
    QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(binx::app::MarkText(marks.at(hit.Mark))));
  }
  QVERIFY(QToolTip::text().startsWith(QStringLiteral("channel 3: 1300000 counts; count rate")) ||
          QToolTip::text().startsWith(QStringLiteral("channel 2: 2600000 counts")));
  // Away from the marks the tip goes.
  QTest::mouseMove(Canvas(), QPoint(2, 2));
  QTRY_VERIFY(!QToolTip::isVisible());

  // Without a correction nothing is at risk.
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 2600000}), std::nullopt), std::nullopt, QString());
  QVERIFY(Scene().Marks.empty());
}

void tst_CountPlot::exportsThePlotAtTheSizeAndResolutionChosen_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("dpi");
  QTest::newRow("PNG, 6 × 4 in at 300 dpi") << "plot.png" << 1800 << 1200 << 300;
  QTest::newRow("PNG in capitals, screen size") << "PLOT.PNG" << 652 << 486 << 96;
  QTest::newRow("PNG, small and fine") << "plot.png" << 400 << 900 << 600;
  QTest::newRow("SVG, 6 × 4 in at 300 dpi") << "plot.svg" << 1800 << 1200 << 300;
  QTest::newRow("SVG at 150 dpi") << "plot.svg" << 1000 << 700 << 150;
}

void tst_CountPlot::exportsThePlotAtTheSizeAndResolutionChosen() {
  QFETCH(QString, file);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, dpi);
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  plot_->SetExportSource({"/data/run1.binx", 7, true, 24.7});
  // The export is the whole plot, whatever the window shows.
  Drag({100.0, 200.0, 1000.0, 3000.0});
  QVERIFY(Canvas()->Zoomed());
  const QTemporaryDir dir;
  const QString path = dir.filePath(file);
  QVERIFY2(plot_->ExportPlot(path, {width, height, dpi}), qPrintable(plot_->ExportError()));
  const QString title = QStringLiteral("run1.binx, record 7, corrected with 24.7 ns");
  if (file.endsWith(QStringLiteral("svg"))) {
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(0, 0, width, height));
    QFile text(path);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(text.readAll());
    // On paper: the size in millimetres that the resolution gives.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("<svg[^>]* width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")).match(xml);
    QVERIFY2(size.hasMatch(), qPrintable(xml.left(400)));
    QVERIFY(std::abs(size.captured(1).toDouble() - width * 25.4 / dpi) < 0.5);
    QVERIFY(std::abs(size.captured(2).toDouble() - height * 25.4 / dpi) < 0.5);
    QVERIFY(xml.contains(QStringLiteral("<title>") + title + QStringLiteral("</title>")));
    // The title line is drawn, and the change view is there, axis title and all; the zoom is not.
    QVERIFY2(xml.contains(QStringLiteral(">") + title + QStringLiteral("</text>")), qPrintable(xml.left(4000)));
    QVERIFY(xml.contains(QStringLiteral(">saved / stored</text>")));
    QVERIFY(xml.contains(QStringLiteral(">500</text>")));
  } else {
    QImageReader reader(path, "PNG");
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.dotsPerMeterX(), qRound(dpi / 0.0254));
    QCOMPARE(image.dotsPerMeterY(), qRound(dpi / 0.0254));
    QCOMPARE(image.text(QStringLiteral("Title")), title);
    // The plot is drawn, not a blank page: background, grid, text and curves.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
      for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
  }
}

// The button asks for the size and resolution first, then for the file; both are taken.
void tst_CountPlot::saveThePlotAsksForItsSizeAndFile() {
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  const QTemporaryDir dir;
  plot_->SetExportSource({dir.filePath(QStringLiteral("run1.binx")).toStdString(), 7, true, 24.7});
  const QString path = dir.filePath(QStringLiteral("chosen.png"));
  ModalDriver driver({
      [](QWidget* modal) {
        auto* sizes = qobject_cast<QDialog*>(modal);
        QVERIFY(sizes != nullptr);
        QCOMPARE(sizes->objectName(), QStringLiteral("dlgPlotSize"));
        ::Find<QSpinBox>(modal, "spnWidth")->setValue(640);
        ::Find<QSpinBox>(modal, "spnHeight")->setValue(480);
        ::Find<QSpinBox>(modal, "spnDpi")->setValue(192);
        sizes->accept();
      },
      [&path](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files != nullptr);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(files)->accept();
      },
  });
  QTest::mouseClick(Find<QPushButton>("btnExportPlot"), Qt::LeftButton);
  QTRY_VERIFY(driver.AllStepsDone());
  QVERIFY2(driver.Problems().isEmpty(), qPrintable(driver.Problems().join(QStringLiteral("; "))));
  const QImage image(path, "PNG");
  QCOMPARE(image.size(), QSize(640, 480));
  QCOMPARE(image.dotsPerMeterX(), qRound(192 / 0.0254));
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

void tst_CountPlot::zoomsInWithABandAndBackOneStepAtATime() {
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  const binx::app::PlotView full = Scene().FullView;
  QCOMPARE(Scene().XAxis.Low, 0.0);
  QCOMPARE(Scene().XAxis.High, 500.0);
  auto* reset = Find<QPushButton>("btnResetZoom");
  QVERIFY(!reset->isEnabled());
  // Within a pixel and a half of the band's edges.
  const auto near = [](double a, double b) { return std::abs(a - b) < 2.0; };

  Drag({125.0, 175.0, 1000.0, 3000.0});
  QVERIFY2(near(Scene().XAxis.Low, 125.0) && near(Scene().XAxis.High, 175.0),
           qPrintable(QStringLiteral("%1 %2").arg(Scene().XAxis.Low).arg(Scene().XAxis.High)));
  const binx::app::FrameMapping zoomedCounts = Scene().Counts;
  const auto nearY = [&zoomedCounts](double a, double b) {
    return std::abs(zoomedCounts.PixelY(a) - zoomedCounts.PixelY(b)) < 1.5;
  };
  QVERIFY2(nearY(Scene().CountAxis.Low, 1000.0) && nearY(Scene().CountAxis.High, 3000.0),
           qPrintable(QStringLiteral("%1 %2").arg(Scene().CountAxis.Low).arg(Scene().CountAxis.High)));
  // The change view follows, and the ticks stay round for the range shown.
  QCOMPARE(Scene().Change.View.XLow, Scene().Counts.View.XLow);
  QCOMPARE(Scene().Change.View.XHigh, Scene().Counts.View.XHigh);
  QCOMPARE(Scene().XAxis.Ticks[1].Value - Scene().XAxis.Ticks[0].Value,
           binx::app::NiceScale(Scene().XAxis.Low, Scene().XAxis.High).Step);
  QVERIFY(reset->isEnabled());
  const binx::app::PlotView first = Scene().Counts.View;
  Drag({140.0, 150.0, 1500.0, 2000.0});
  QVERIFY(Scene().XAxis.High - Scene().XAxis.Low < 15.0);

  // A right click goes back one step, then to the full view, and no farther: never into
  // negative times or counts.
  const QPoint inside = Pixel((Scene().CountsFrame.Left + Scene().CountsFrame.Right) / 2,
                              (Scene().CountsFrame.Top + Scene().CountsFrame.Bottom) / 2);
  QTest::mouseClick(Canvas(), Qt::RightButton, Qt::NoModifier, inside);
  QCOMPARE(Scene().Counts.View, first);
  QTest::mouseClick(Canvas(), Qt::RightButton, Qt::NoModifier, inside);
  QCOMPARE(Scene().Counts.View, full);
  QVERIFY(!reset->isEnabled());
  QTest::mouseClick(Canvas(), Qt::RightButton, Qt::NoModifier, inside);
  QCOMPARE(Scene().Counts.View, full);
  QCOMPARE(Scene().XAxis.Low, 0.0);
  QCOMPARE(Scene().CountAxis.Low, 0.0);

  // Reset zoom leaves every step at once, with Alt+R as well as with the mouse.
  Drag({125.0, 175.0, 1000.0, 3000.0});
  Drag({140.0, 150.0, 1500.0, 2000.0});
  QTest::mouseClick(reset, Qt::LeftButton);
  QCOMPARE(Scene().Counts.View, full);
  QCOMPARE(Scene().XAxis.Ticks[1].Value - Scene().XAxis.Ticks[0].Value, 100.0);
  QCOMPARE(Scene().Change.View.XHigh, 500.0);

  // A band too small to be a range is a click, and zooms nothing.
  Drag({125.0, 125.5, 1000.0, 3000.0});
  QCOMPARE(Scene().Counts.View, full);

  // A new record is shown whole, not in the last one's zoom.
  Drag({125.0, 175.0, 1000.0, 3000.0});
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {1, 2, 3, 4}), 24.7), 24.7e-9, QString());
  QCOMPARE(Scene().XAxis.Low, 0.0);
  QCOMPARE(Scene().XAxis.High, 1.0);
}

void tst_CountPlot::zoomsAndPansByKeyboardInsideTheFullView_data() {
  QTest::addColumn<bool>("logarithmic");
  QTest::newRow("linear counts") << false;
  QTest::newRow("logarithmic counts") << true;
}

void tst_CountPlot::zoomsAndPansByKeyboardInsideTheFullView() {
  QFETCH(bool, logarithmic);
  std::vector<std::int32_t> counts(250);
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<std::int32_t>(10 + 40 * i);
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, counts), 24.7), 24.7e-9, QString());
  Find<QCheckBox>("chkLogCounts")->setChecked(logarithmic);
  PlotCanvas* canvas = Canvas();
  canvas->setFocus();
  QTRY_VERIFY(canvas->hasFocus());
  const binx::app::PlotView full = Scene().FullView;
  QCOMPARE(Scene().Counts.LogY, logarithmic);
  const binx::app::FrameMapping fullMapping = Scene().Counts;
  const auto share = [&fullMapping](double x) {
    return (fullMapping.PixelX(x) - fullMapping.Frame.Left) / fullMapping.Frame.Width();
  };
  const auto shareY = [&fullMapping](double y) {
    return (fullMapping.Frame.Bottom - fullMapping.PixelY(y)) / fullMapping.Frame.Height();
  };
  const auto close = [](double a, double b) { return std::abs(a - b) < 1e-6; };

  // + halves the view about its centre, in the frame's pixels (decades on a log axis).
  QTest::keyClick(canvas, Qt::Key_Plus);
  binx::app::PlotView view = Scene().Counts.View;
  QVERIFY2(close(share(view.XLow), 0.25) && close(share(view.XHigh), 0.75),
           qPrintable(QStringLiteral("%1 %2").arg(view.XLow).arg(view.XHigh)));
  QVERIFY(close(shareY(view.YLow), 0.25) && close(shareY(view.YHigh), 0.75));
  QVERIFY(Find<QPushButton>("btnResetZoom")->isEnabled());

  // The arrows move it by a tenth of its width, and stop at the full view's edges.
  QTest::keyClick(canvas, Qt::Key_Right);
  view = Scene().Counts.View;
  QVERIFY2(close(share(view.XLow), 0.30) && close(share(view.XHigh), 0.80),
           qPrintable(QStringLiteral("%1 %2").arg(share(view.XLow)).arg(share(view.XHigh))));
  for (int i = 0; i < 5; ++i) QTest::keyClick(canvas, Qt::Key_Right);
  QVERIFY(close(Scene().Counts.View.XHigh, full.XHigh));
  QVERIFY(close(share(Scene().Counts.View.XLow), 0.5));
  for (int i = 0; i < 10; ++i) QTest::keyClick(canvas, Qt::Key_Left);
  QVERIFY(close(Scene().Counts.View.XLow, full.XLow));
  for (int i = 0; i < 10; ++i) QTest::keyClick(canvas, Qt::Key_Down);
  QVERIFY(close(Scene().Counts.View.YLow, full.YLow));
  QVERIFY(Scene().Counts.View.YLow >= 0.0 && Scene().Counts.View.XLow >= 0.0);
  for (int i = 0; i < 10; ++i) QTest::keyClick(canvas, Qt::Key_Up);
  QVERIFY(close(Scene().Counts.View.YHigh, full.YHigh));
  // A pan replaces the view it moves: Backspace goes back past it to the full view.
  QTest::keyClick(canvas, Qt::Key_Backspace);
  QCOMPARE(Scene().Counts.View, full);

  // - widens about the centre, never past the full view.
  QTest::keyClick(canvas, Qt::Key_Plus);
  QTest::keyClick(canvas, Qt::Key_Plus);
  view = Scene().Counts.View;
  QVERIFY(close(share(view.XLow), 0.375) && close(share(view.XHigh), 0.625));
  QTest::keyClick(canvas, Qt::Key_Minus);
  view = Scene().Counts.View;
  QVERIFY(close(share(view.XLow), 0.25) && close(share(view.XHigh), 0.75));
  QTest::keyClick(canvas, Qt::Key_Right);
  QTest::keyClick(canvas, Qt::Key_Minus);
  QCOMPARE(Scene().Counts.View, full);
  QVERIFY(!Find<QPushButton>("btnResetZoom")->isEnabled());
  QTest::keyClick(canvas, Qt::Key_Minus);
  QCOMPARE(Scene().Counts.View, full);
  // Unzoomed, the arrows have nothing to move.
  QTest::keyClick(canvas, Qt::Key_Left);
  QCOMPARE(Scene().Counts.View, full);

  // Backspace goes back one step at a time.
  QTest::keyClick(canvas, Qt::Key_Plus);
  const binx::app::PlotView once = Scene().Counts.View;
  QTest::keyClick(canvas, Qt::Key_Plus);
  QTest::keyClick(canvas, Qt::Key_Backspace);
  QCOMPARE(Scene().Counts.View, once);
  QTest::keyClick(canvas, Qt::Key_Backspace);
  QCOMPARE(Scene().Counts.View, full);
}

void tst_CountPlot::readsOutTheChannelUnderThePointer() {
  plot_->Plot(CountsOf(Curve(0, 100, 200, 2, {1000, 40000, 200000, 7}), 24.7), 24.7e-9, QString());
  auto* readout = Find<QLabel>("lblReadout");
  const binx::app::FrameMapping& m = Scene().Counts;
  // The centre of the third channel, 162.5 °C, at mid height.
  QTest::mouseMove(Canvas(), Pixel(m.PixelX(162.5), m.PixelY(100000)));
  QTRY_COMPARE(readout->text(), QStringLiteral("channel 3 at 162.5 °C: stored 200000, saved 200079"));
  // The change view reads out the channel above it.
  const binx::app::FrameMapping& change = Scene().Change;
  QTest::mouseMove(Canvas(), Pixel(change.PixelX(112.5), (change.Frame.Top + change.Frame.Bottom) / 2));
  QTRY_COMPARE(readout->text(), QStringLiteral("channel 1 at 112.5 °C: stored 1000, saved 1000"));
  // Outside the frames there is nothing to read.
  QTest::mouseMove(Canvas(), QPoint(1, 1));
  QTRY_COMPARE(readout->text(), QString());
}

void tst_CountPlot::theStoredCurveStaysInSightWhereTheCurvesAgree() {
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 20, 30, 40}), 24.7), 24.7e-9, QString());
  const binx::app::OverlaidRecord& record = Canvas()->Content().Records.at(0);
  const std::vector<binx::app::ScenePolyline> curves = CurvesIn(Scene(), 0);
  const auto stored = std::find_if(curves.begin(), curves.end(), [&](const binx::app::ScenePolyline& c) {
    return c.Colour == record.Stored.Colour && c.Width == record.Stored.Width;
  });
  const auto saved = std::find_if(curves.begin(), curves.end(), [&](const binx::app::ScenePolyline& c) {
    return c.Colour == record.Saved.Colour && c.Width == record.Saved.Width;
  });
  QVERIFY(stored != curves.end() && saved != curves.end());
  QCOMPARE(stored->Points, saved->Points);
  // Thinner, and drawn after the saved curve, so over it: on the painted plot the line's middle
  // has the stored colour, its borders the saved one.
  QVERIFY(stored->Width < saved->Width);
  QVERIFY(stored > saved);
  const QImage painted = Canvas()->grab().toImage();
  const binx::app::ScenePoint a = stored->Points[1];
  const binx::app::ScenePoint b = stored->Points[2];
  const QPoint middle = Pixel((a.X + b.X) / 2, (a.Y + b.Y) / 2);
  const auto distance = [](const QColor& p, std::uint32_t rgb) {
    const QColor q = binx::ui::ColourOf(rgb);
    return std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
  };
  // Across the line, from above to below: the saved colour on both sides of the stored one.
  QString across;
  std::vector<char> seen;
  for (int dy = -6; dy <= 6; ++dy) {
    const QColor p = painted.pixelColor(middle + QPoint(0, dy));
    const int toStored = distance(p, record.Stored.Colour);
    const int toSaved = distance(p, record.Saved.Colour);
    const int toBackground = distance(p, 0xFFFFFF);
    // Smoothed, a pixel is a mix: taken for the colour it is nearest.
    const char kind = toStored < std::min(toSaved, toBackground) ? 'T' : toSaved < toBackground ? 'W' : '.';
    across += QLatin1Char(kind);
    if (kind != '.' && (seen.empty() || seen.back() != kind)) seen.push_back(kind);
  }
  QVERIFY2((seen == std::vector<char>{'W', 'T', 'W'}), qPrintable(across));
}

void tst_CountPlot::aZoomDrawsTheChannelsInView() {
  // 200,000 channels of 0.1 ms: far more than the plot's columns, so the whole is thinned.
  std::vector<std::int32_t> counts(200000, 50);
  for (std::size_t i = 0; i < counts.size(); i += 2) counts[i] = 60;
  plot_->Plot(CountsOf(Curve(1, 0, 20, 1, counts), 24.7), 24.7e-9, QString());
  const binx::app::CurveStyle style = Canvas()->Content().Records.at(0).Stored;
  const auto storedPoints = [&] { return CurveOf(CurvesIn(Scene(), 0), style).value().Points.size(); };
  QVERIFY(storedPoints() < 20000);
  // Eleven halvings of 20 s leave about 10 ms, some 100 channels: every one of them drawn.
  Canvas()->setFocus();
  for (int i = 0; i < 11; ++i) QTest::keyClick(Canvas(), Qt::Key_Plus);
  const double shown = Scene().Counts.View.XHigh - Scene().Counts.View.XLow;
  QVERIFY2(shown < 0.011, qPrintable(QString::number(shown)));
  QVERIFY2(storedPoints() >= 97 && storedPoints() < 110, qPrintable(QString::number(storedPoints())));
  QTest::mouseClick(Find<QPushButton>("btnResetZoom"), Qt::LeftButton);
  QVERIFY(storedPoints() > 110 && storedPoints() < 20000);
}

// The same x value at the same pixel column in both frames, as computed and as painted.
void tst_CountPlot::theChangeViewIsAlignedWithTheCounts() {
  plot_->Plot(CountsOf(Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 4000)), 24.7), 24.7e-9, QString());
  for (const bool zoomed : {false, true}) {
    if (zoomed) Drag({125.0, 175.0, 1000.0, 3000.0});
    const binx::app::PlotScene& scene = Scene();
    QVERIFY(!scene.ChangeFrame.Empty());
    for (const binx::app::AxisTick& tick : scene.XAxis.Ticks) {
      QCOMPARE(scene.Change.PixelX(tick.Value), scene.Counts.PixelX(tick.Value));
    }
    // Each frame's outline, painted: its left and right edge in the same pixel columns.
    std::vector<binx::app::SceneFrame> frames;
    for (const binx::app::SceneItem& item : scene.Items) {
      if (const auto* frame = std::get_if<binx::app::SceneFrame>(&item)) frames.push_back(*frame);
    }
    QCOMPARE(frames.size(), std::size_t{2});
    const QImage painted = Canvas()->grab().toImage();
    // The columns near each edge of a frame that hold its outline's colour from top to bottom.
    const auto edges = [&painted](const binx::app::SceneFrame& frame) {
      const QColor outline = binx::ui::ColourOf(frame.Colour);
      // Ticks end on the outline, smoothed over it: nine rows in ten will do.
      const auto outlined = [&](int x) {
        int rows = 0;
        int same = 0;
        for (int y = static_cast<int>(frame.Rect.Top) + 2; y < static_cast<int>(frame.Rect.Bottom) - 2; ++y, ++rows) {
          same += painted.pixelColor(x, y) == outline ? 1 : 0;
        }
        return rows > 0 && same * 10 >= rows * 9;
      };
      std::vector<int> columns;
      for (const double edge : {frame.Rect.Left, frame.Rect.Right}) {
        for (int x = static_cast<int>(edge) - 3; x <= static_cast<int>(edge) + 3; ++x) {
          if (outlined(x)) columns.push_back(x);
        }
      }
      return columns;
    };
    const std::vector<int> counts = edges(frames[0]);
    QCOMPARE(counts, (std::vector<int>{qRound(scene.CountsFrame.Left), qRound(scene.CountsFrame.Right)}));
    QCOMPARE(edges(frames[1]), counts);
  }
}

void tst_CountPlot::everyControlHasAMnemonicOfItsOwn() {
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {10, 20, 30, 40}), 24.7), 24.7e-9, QString());
  QSet<QChar> letters;
  for (const char* name : {"chkLogCounts", "lblNormalise", "btnResetZoom", "btnExportPlot", "btnExportCsv"}) {
    QObject* control = plot_->findChild<QObject*>(QString::fromLatin1(name));
    QVERIFY2(control != nullptr, name);
    const QString text = control->property("text").toString();
    const std::optional<QChar> letter = Mnemonic(text);
    QVERIFY2(letter.has_value(), qPrintable(text));
    QVERIFY2(!letters.contains(*letter), qPrintable(text));
    letters.insert(*letter);
  }
  QCOMPARE(Find<QLabel>("lblNormalise")->buddy(), Find<QComboBox>("cboNormalise"));
  // Alt and the letter reach the control.
  plot_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot_));
  auto* log = Find<QCheckBox>("chkLogCounts");
  QVERIFY(!log->isChecked());
  QTest::keyClick(plot_, Qt::Key_L, Qt::AltModifier);
  QTRY_VERIFY(log->isChecked());
  QVERIFY(Scene().Counts.LogY);
  QTest::keyClick(plot_, Qt::Key_N, Qt::AltModifier);
  QTRY_VERIFY(Find<QComboBox>("cboNormalise")->hasFocus());
  // The plot takes the focus from the keyboard and shows it.
  QTest::keyClick(plot_, Qt::Key_Backtab);
  QTest::keyClick(plot_, Qt::Key_Backtab);
  QTRY_VERIFY(Canvas()->hasFocus());
  QCOMPARE(Canvas()->focusPolicy(), Qt::StrongFocus);
}

void tst_CountPlot::bothViewsAreNamedForAScreenReader() {
  plot_->Plot(CountsOf(Curve(0, 100, 200, 2, {1000, 40000, 200000, 7}), 24.7), 24.7e-9, QString());
  QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(Canvas());
  QVERIFY(canvas != nullptr);
  QCOMPARE(canvas->text(QAccessible::Name), QStringLiteral("Plot of counts"));
  QVERIFY(canvas->text(QAccessible::Description).contains(QStringLiteral("Backspace")));
  QCOMPARE(canvas->childCount(), 2);
  QAccessibleInterface* counts = canvas->child(0);
  QAccessibleInterface* change = canvas->child(1);
  QVERIFY(counts != nullptr && change != nullptr);
  QCOMPARE(counts->text(QAccessible::Name), QStringLiteral("Counts per channel"));
  QCOMPARE(change->text(QAccessible::Name), QStringLiteral("Change per channel, saved / stored"));
  QCOMPARE(counts->role(), QAccessible::Chart);
  QCOMPARE(counts->parent(), canvas);
  QCOMPARE(canvas->indexOfChild(change), 1);
  QVERIFY2(counts->text(QAccessible::Description)
               .startsWith(QStringLiteral("temperature (°C) at the centre of each channel from 100 to 200; counts from 0 to")),
           qPrintable(counts->text(QAccessible::Description)));
  QVERIFY(counts->text(QAccessible::Description).contains(QStringLiteral("as stored")));
  QVERIFY2(change->text(QAccessible::Description).contains(QStringLiteral("Largest change")),
           qPrintable(change->text(QAccessible::Description)));
  // Where the views are on the screen, and what the pointer reads out.
  const QRect countsOnScreen = counts->rect();
  QVERIFY(!countsOnScreen.isEmpty());
  QCOMPARE(canvas->childAt(countsOnScreen.center().x(), countsOnScreen.center().y()), counts);
  QVERIFY(change->rect().top() > countsOnScreen.bottom());
  const binx::app::FrameMapping& m = Scene().Counts;
  QTest::mouseMove(Canvas(), Pixel(m.PixelX(162.5), m.PixelY(100000)));
  QTRY_VERIFY(counts->text(QAccessible::Description)
                  .endsWith(QStringLiteral("Under the pointer: channel 3 at 162.5 °C: stored 200000, saved 200079")));

  // Nothing plotted says so.
  plot_->Clear(QStringLiteral("No record selected"));
  QCOMPARE(counts->text(QAccessible::Description), QStringLiteral("Nothing plotted."));
  QVERIFY(change->state().invisible);
}

void tst_CountPlot::normalisesTheCurves() {
  const binx::app::RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {100, 400, 200, 50}), 24.7);
  plot_->Plot(counts, 24.7e-9, QString());
  auto* normalise = Find<QComboBox>("cboNormalise");
  QCOMPARE(normalise->count(), 3);
  const auto choose = [&](int index) {
    normalise->setFocus();
    normalise->setCurrentIndex(0);
    for (int i = 0; i < index; ++i) QTest::keyClick(normalise, Qt::Key_Down);
  };
  const binx::app::CurveStyle style = Canvas()->Content().Records.at(0).Stored;
  const auto highestPoint = [&] {
    const binx::app::ScenePolyline stored = CurveOf(CurvesIn(Scene(), 0), style).value();
    return Scene().Counts.ValueY(std::min_element(stored.Points.begin(), stored.Points.end(), [](auto a, auto b) {
                                   return a.Y < b.Y;
                                 })->Y);
  };
  QVERIFY2(std::abs(highestPoint() - 400.0) < 1e-6, qPrintable(QString::number(highestPoint())));
  choose(1);
  QVERIFY2(std::abs(highestPoint() - 4.0) < 1e-6, qPrintable(QString::number(highestPoint())));
  QVERIFY(Scene().CountAxis.Title.find("first channel") != std::string::npos);
  choose(2);
  QVERIFY(std::abs(highestPoint() - 1.0) < 1e-6);
  choose(0);
  QVERIFY(std::abs(highestPoint() - 400.0) < 1e-6);

  // A curve whose first channel is 0 cannot be divided by it: it stays as it is, and the note
  // beside the plot says so after the window's own.
  plot_->Plot(CountsOf(Curve(1, 0, 1, 1, {0, 400, 200, 50}), 24.7), 24.7e-9, QStringLiteral("Shown."));
  choose(1);
  QVERIFY2(std::abs(highestPoint() - 400.0) < 1e-6, qPrintable(QString::number(highestPoint())));
  const QString note = Find<QLabel>("lblPlotNote")->text();
  QVERIFY2(note.startsWith(QStringLiteral("Shown.\n")) && note.contains(QStringLiteral("shown as it is")),
           qPrintable(note));
}

// Eight records with their places: every name whole, inside the canvas, above the counts, in
// a narrow window as in a wide one.
void tst_CountPlot::anOverlaysLegendNamesEveryRecordWhole() {
  std::vector<binx::app::OverlayInput> records;
  for (int i = 0; i < 8; ++i) {
    records.push_back({100 + i, CountsOf(Curve(1, 0, 1, 1, {10 + i, 20, 30, 40}), 24.7),
                       binx::app::RecordPlace{i + 1, 2 * i + 1, 3}, {}});
  }
  plot_->Plot(binx::app::MakeOverlayContentOf(std::move(records), 24.7e-9, ".", "as saved with 24.7 ns"), QString());
  for (const QSize size : {QSize(900, 600), QSize(330, 380)}) {
    plot_->resize(size);
    QTRY_COMPARE(Scene().Width, double(Canvas()->width()));
    QApplication::processEvents();
    const binx::app::PlotScene& scene = Scene();
    QVERIFY(scene.Legend.size() >= 8);
    QCOMPARE(QString::fromStdString(scene.Legend[0].Name), QStringLiteral("record 100 (position 1, run 1, set 3)"));
    for (const binx::app::SceneLegendEntry& entry : scene.Legend) {
      QVERIFY2(entry.Label.Right <= Canvas()->width() && entry.Label.Bottom <= scene.CountsFrame.Top,
               qPrintable(QString::fromStdString(entry.Name)));
    }
    // The whole scene is in sight: the canvas is as tall as the scene asks.
    QTRY_VERIFY2(Canvas()->height() + 0.5 >= Scene().Height,
                 qPrintable(QStringLiteral("%1 %2").arg(Canvas()->height()).arg(Scene().Height)));
  }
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
