#include "count_plot.h"

#include "plot_export.h"
#include "text_conversion.h"

#include "app/atomic_save.h"
#include "app/curve_points.h"
#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/path_text.h"
#include "core/binx_error.h"
#include "app/record_counts.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QXYSeries>
#include <QList>
#include <QLocale>
#include <QLogValueAxis>
#include <QPointF>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <span>
#include <cmath>
#include <utility>

namespace {

// Replaced whole, not appended point by point, which would lay the line out again each time.
QList<QPointF> Points(const std::vector<binx::app::CurvePoint>& curve) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(curve.size()));
  for (const binx::app::CurvePoint& p : curve) points.append(QPointF(p.X, p.Y));
  return points;
}

QColor ColourOf(const binx::app::CurveStyle& style) {
  return QColor(static_cast<int>((style.Colour >> 16) & 0xFF), static_cast<int>((style.Colour >> 8) & 0xFF),
                static_cast<int>(style.Colour & 0xFF));
}

QPen PenOf(const binx::app::CurveStyle& style) {
  QPen pen(ColourOf(style), 2.0, style.Dashed ? Qt::DashLine : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

QLineSeries* LineSeries(const QString& objectName) {
  auto* series = new QLineSeries;
  series->setObjectName(objectName);
  // Offscreen and over remote desktops there is often no OpenGL; the raster path is fast
  // enough for the thinned curves.
  series->setUseOpenGL(false);
  return series;
}

void SetScale(QValueAxis* axis, const binx::app::AxisScale& scale) {
  // The old step over the new range could ask for millions of ticks: a fixed count meanwhile.
  axis->setTickType(QValueAxis::TicksFixed);
  axis->setRange(scale.Low, scale.High);
  axis->setTickAnchor(scale.Low);
  axis->setTickInterval(scale.Step);
  axis->setTickType(QValueAxis::TicksDynamic);
}

// A zoomed axis keeps round ticks for the range it shows.
void FollowRange(QValueAxis* axis, const binx::app::AxisScale& full, int maxSteps) {
  if (axis->min() == full.Low && axis->max() == full.High) return;
  const binx::app::AxisScale zoomed = binx::app::NiceScale(axis->min(), axis->max(), maxSteps);
  axis->setTickAnchor(zoomed.Low);
  axis->setTickInterval(zoomed.Step);
}

QScatterSeries* MarkSeries(const char* objectName, const char* name, const QColor& colour) {
  auto* series = new QScatterSeries;
  series->setObjectName(QString::fromLatin1(objectName));
  series->setName(QString::fromUtf8(name));
  series->setColor(colour);
  series->setBorderColor(colour);
  series->setMarkerSize(9.0);
  series->setUseOpenGL(false);
  return series;
}

}  // namespace

CountPlot::CountPlot(QWidget* parent) : QWidget(parent) {
  Chart = new QChart;
  Chart->setObjectName(QStringLiteral("Chart"));
  Chart->setLocalizeNumbers(true);
  Chart->legend()->setAlignment(Qt::AlignTop);
  // A name cut short for room is read whole on hovering.
  Chart->legend()->setShowToolTips(true);
  StoredSeries = LineSeries(QStringLiteral("StoredSeries"));
  StoredSeries->setName(QStringLiteral("as stored"));
  SavedSeries = LineSeries(QStringLiteral("SavedSeries"));
  SavedSeries->setName(SavedLegend);
  FailSeries = MarkSeries("FailSeries", "correction fails", QColor(0xc0, 0x00, 0x00));
  NearSeries = MarkSeries("NearSeries", "correction at least doubles", QColor(0xe0, 0x80, 0x00));
  // Drawn in the order added: the saved curves, the stored ones over them, the marks on top.
  Chart->addSeries(SavedSeries);
  Chart->addSeries(StoredSeries);
  Chart->addSeries(NearSeries);
  Chart->addSeries(FailSeries);

  TimeAxis = new QValueAxis;
  TimeAxis->setObjectName(QStringLiteral("TimeAxis"));
  TimeAxis->setTitleText(QString::fromUtf8(binx::app::AxisTitle(binx::app::XQuantity::Seconds)));
  TimeAxis->setLabelFormat(QStringLiteral("%.4g"));
  Chart->addAxis(TimeAxis, Qt::AlignBottom);
  for (QAbstractSeries* series : Chart->series()) series->attachAxis(TimeAxis);
  UseCountAxis(false);

  // The change per channel has a scale of its own: a change of 0.1 % is lost on the counts'.
  ChangeChart = new QChart;
  ChangeChart->setObjectName(QStringLiteral("ChangeChart"));
  ChangeChart->setLocalizeNumbers(true);
  ChangeChart->legend()->hide();
  ChangeSeries = LineSeries(QStringLiteral("ChangeSeries"));
  ChangeSeries->setName(QStringLiteral("saved / stored"));
  ChangeChart->addSeries(ChangeSeries);
  Curves.push_back({StoredSeries, SavedSeries, ChangeSeries});
  ChangeXAxis = new QValueAxis;
  ChangeXAxis->setObjectName(QStringLiteral("ChangeXAxis"));
  ChangeXAxis->setLabelFormat(QStringLiteral("%.4g"));
  // The counts' axis above names the quantity; the room goes to the labels.
  ChangeXAxis->setTitleVisible(false);
  ChangeChart->addAxis(ChangeXAxis, Qt::AlignBottom);
  ChangeSeries->attachAxis(ChangeXAxis);
  ChangeAxis = new QValueAxis;
  ChangeAxis->setObjectName(QStringLiteral("ChangeAxis"));
  ChangeAxis->setTitleText(QStringLiteral("saved / stored"));
  // The change view is low: its title in the labels' font fits beside the scale.
  ChangeAxis->setTitleFont(ChangeAxis->labelsFont());
  ChangeAxis->setLabelFormat(QStringLiteral("%.4f"));
  ChangeChart->addAxis(ChangeAxis, Qt::AlignLeft);
  ChangeSeries->attachAxis(ChangeAxis);

  chvCounts = new QChartView(Chart, this);
  chvCounts->setObjectName(QStringLiteral("chvCounts"));
  chvCounts->setRenderHint(QPainter::Antialiasing, false);
  chvCounts->setMinimumHeight(220);
  // A right click zooms back out, one step at a time.
  chvCounts->setRubberBand(QChartView::RectangleRubberBand);
  chvCounts->viewport()->setMouseTracking(true);
  chvCounts->viewport()->installEventFilter(this);
  chvChange = new QChartView(ChangeChart, this);
  chvChange->setObjectName(QStringLiteral("chvChange"));
  chvChange->setRenderHint(QPainter::Antialiasing, false);
  chvChange->setMinimumHeight(150);

  chkLogCounts = new QCheckBox(QStringLiteral("Logarithmic count axis"), this);
  chkLogCounts->setObjectName(QStringLiteral("chkLogCounts"));
  lblLargestChange = new QLabel(this);
  lblLargestChange->setObjectName(QStringLiteral("lblLargestChange"));
  lblPlotNote = new QLabel(this);
  lblPlotNote->setObjectName(QStringLiteral("lblPlotNote"));
  lblPlotNote->setWordWrap(true);

  btnExportPlot = new QPushButton(QStringLiteral("Save plot…"), this);
  btnExportPlot->setObjectName(QStringLiteral("btnExportPlot"));
  btnExportPlot->setToolTip(QStringLiteral("The plot of counts as PNG or SVG"));
  btnExportCsv = new QPushButton(QStringLiteral("Save channels…"), this);
  btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
  btnExportCsv->setToolTip(QStringLiteral("The record's channels, stored and saved counts, as CSV"));

  btnResetZoom = new QPushButton(QStringLiteral("Reset zoom"), this);
  btnResetZoom->setObjectName(QStringLiteral("btnResetZoom"));
  btnResetZoom->setToolTip(QStringLiteral("Drag a rectangle over the counts to zoom in"));
  lblReadout = new QLabel(this);
  lblReadout->setObjectName(QStringLiteral("lblReadout"));
  lblReadout->setWordWrap(true);
  lblReadout->setFixedWidth(200);

  auto* side = new QVBoxLayout;
  side->addWidget(chkLogCounts);
  side->addWidget(btnResetZoom);
  side->addWidget(btnExportPlot);
  side->addWidget(btnExportCsv);
  side->addWidget(lblLargestChange);
  side->addWidget(lblReadout);
  side->addWidget(lblPlotNote);
  side->addStretch();
  auto* charts = new QVBoxLayout;
  charts->addWidget(chvCounts, 3);
  charts->addWidget(chvChange, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(charts, 1);
  layout->addLayout(side);
  lblPlotNote->setFixedWidth(200);

  connect(chkLogCounts, &QCheckBox::toggled, this, &CountPlot::chkLogCountsToggled);
  connect(btnExportPlot, &QPushButton::clicked, this, &CountPlot::btnExportPlotClicked);
  connect(btnExportCsv, &QPushButton::clicked, this, &CountPlot::btnExportCsvClicked);
  connect(btnResetZoom, &QPushButton::clicked, this, &CountPlot::btnResetZoomClicked);
  // The change per channel shows the channels the counts show.
  connect(TimeAxis, &QValueAxis::rangeChanged, this, [this](qreal min, qreal max) {
    ChangeXAxis->setRange(min, max);
    FollowRange(TimeAxis, Content.XScale, 8);
    FollowRange(ChangeXAxis, Content.XScale, 8);
  });
  // Zoomed in, the channels in view are thinned to the plot's width afresh: a zoom into a
  // record of 10^6 counts shows its channels, not the columns of the whole record.
  connect(TimeAxis, &QValueAxis::rangeChanged, this, &CountPlot::ReplacePoints, Qt::QueuedConnection);
  connect(FailSeries, &QScatterSeries::hovered, this, &CountPlot::MarkHovered);
  connect(NearSeries, &QScatterSeries::hovered, this, &CountPlot::MarkHovered);
  // A wider plot has room for more of the counts. Only the points are replaced, later: new
  // axis ranges would change the labels' widths and with them the plot area once more.
  connect(
      Chart, &QChart::plotAreaChanged, this,
      [this] {
        const int columns = PlotColumns();
        std::size_t longest = 0;
        for (const binx::app::OverlaidRecord& r : Content.Records) {
          longest = std::max({longest, r.Counts.Stored.size(), r.Counts.Saved.size()});
        }
        if (columns != Columns && longest > 4 * static_cast<std::size_t>(std::min(columns, Columns))) ReplacePoints();
      },
      Qt::QueuedConnection);
}

int CountPlot::PlotColumns() const {
  // Before the plot is first laid out it has no width; a screen's width is a safe guess.
  const int width = static_cast<int>(std::ceil(Chart->plotArea().width()));
  return width > 0 ? width : 2048;
}

void CountPlot::Plot(binx::app::RecordCounts counts, std::optional<double> outputDeadTimeSeconds,
                     const QString& note) {
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  std::vector<std::pair<std::int64_t, binx::app::RecordCounts>> records;
  records.emplace_back(Source.Record, std::move(counts));
  Plot(binx::app::MakeOverlayContent(std::move(records), outputDeadTimeSeconds, separator,
                                     binx::ui::ToUtf8(SavedLegend)),
       note);
}

void CountPlot::Plot(binx::app::OverlayContent content, const QString& note) {
  // A new record starts unzoomed.
  Chart->zoomReset();
  Content = std::move(content);
  lblPlotNote->setText(note);
  lblLargestChange->setText(binx::ui::FromUtf8(
      binx::app::LargestChangeText(CurrentCounts(), binx::ui::ToUtf8(QLocale::system().decimalPoint()))));
  UseSeriesFor(std::max<std::size_t>(Content.Records.size(), 1));
  for (std::size_t i = 0; i < Content.Records.size(); ++i) {
    const binx::app::OverlaidRecord& r = Content.Records[i];
    Curves[i].Stored->setPen(PenOf(r.Stored));
    Curves[i].Saved->setPen(PenOf(r.Saved));
    Curves[i].Change->setPen(QPen(ColourOf(r.Saved), 1.5));
    Curves[i].Stored->setName(binx::ui::FromUtf8(r.StoredName));
    // Without saved counts the curve is empty; its name still says what it would be.
    Curves[i].Saved->setName(r.SavedName.empty() ? SavedLegend : binx::ui::FromUtf8(r.SavedName));
  }
  const QString xTitle = QString::fromUtf8(binx::app::AxisTitle(Content.Quantity));
  TimeAxis->setTitleText(xTitle);
  ChangeXAxis->setTitleText(xTitle);
  Replot();
}

const binx::app::RecordCounts& CountPlot::CurrentCounts() const {
  static const binx::app::RecordCounts none;
  return Content.Records.empty() ? none : Content.Records.front().Counts;
}

void CountPlot::UseSeriesFor(std::size_t records) {
  if (Curves.size() == records) return;
  while (Curves.size() > records) {
    for (QLineSeries* series : {Curves.back().Stored, Curves.back().Saved}) {
      Chart->removeSeries(series);
      delete series;
    }
    ChangeChart->removeSeries(Curves.back().Change);
    delete Curves.back().Change;
    Curves.pop_back();
  }
  while (Curves.size() < records) {
    const QString n = QString::number(Curves.size() + 1);
    Curves.push_back({LineSeries(QStringLiteral("StoredSeries") + n), LineSeries(QStringLiteral("SavedSeries") + n),
                      LineSeries(QStringLiteral("ChangeSeries") + n)});
    ChangeChart->addSeries(Curves.back().Change);
    Curves.back().Change->attachAxis(ChangeXAxis);
    Curves.back().Change->attachAxis(ChangeAxis);
  }
  // Added again in drawing order: every saved curve, every stored one over them, the marks.
  for (QAbstractSeries* series : Chart->series()) Chart->removeSeries(series);
  std::vector<QAbstractSeries*> order;
  for (const RecordSeries& curves : Curves) order.push_back(curves.Saved);
  for (const RecordSeries& curves : Curves) order.push_back(curves.Stored);
  order.push_back(NearSeries);
  order.push_back(FailSeries);
  for (QAbstractSeries* series : order) {
    Chart->addSeries(series);
    series->attachAxis(TimeAxis);
    series->attachAxis(CountAxis);
  }
}

void CountPlot::SetSavedLegend(const QString& text) {
  SavedLegend = text;
  SavedSeries->setName(text);
}

void CountPlot::Clear(const QString& note) { Plot(binx::app::OverlayContent{}, note); }

void CountPlot::SetExportSource(binx::app::ExportSource source) { Source = std::move(source); }

bool CountPlot::WriteExport(const QString& path, const QByteArray& bytes) {
  LastExportError.clear();
  try {
    if (bytes.isEmpty()) throw binx::BinxError(binx::ErrorKind::StreamWrite);
    // A window cannot wait for a FIFO's reader, as every save of this window.
    binx::app::SaveAtomically(binx::app::PathFromUtf8(binx::ui::ToUtf8(path)),
                              std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())),
                              binx::app::ReaderWait::FailAtOnce);
    return true;
  } catch (const std::exception&) {
    LastExportError = binx::ui::FromUtf8(binx::app::WithFullStop(binx::app::CurrentFailure().Message));
    return false;
  }
}

bool CountPlot::ExportPlot(const QString& path) {
  if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return WriteExport(path, binx::ui::WidgetPng(*chvCounts));
  return WriteExport(path, binx::ui::WidgetSvg(*chvCounts, QStringLiteral("Record %1 of %2, %3")
                                                               .arg(Source.Record)
                                                               .arg(binx::ui::FromUtf8(Source.FileName),
                                                                    binx::ui::FromUtf8(binx::app::OutputSettingsText(Source)))));
}

bool CountPlot::ExportCsv(const QString& path) {
  const std::string text = binx::app::CountsCsv(Source, CurrentCounts());
  return WriteExport(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {

// Beside the opened file, named for the file, the record and the Output settings.
QString SuggestedPath(const binx::app::ExportSource& source, const char* extension) {
  const QFileInfo opened(binx::ui::FromUtf8(source.FileName));
  return QDir(opened.absolutePath()).filePath(binx::ui::FromUtf8(binx::app::ExportFileName(source, extension)));
}

}  // namespace

void CountPlot::btnExportPlotClicked() {
  QString filter = QStringLiteral("PNG image (*.png)");
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save plot"), SuggestedPath(Source, "png"),
                                                    QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
  if (path.isEmpty()) return;
  if (!ExportPlot(path)) QMessageBox::warning(this, QStringLiteral("Save plot"), LastExportError);
}

void CountPlot::btnExportCsvClicked() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save channels"), SuggestedPath(Source, "csv"),
                                                    QStringLiteral("Comma-separated values (*.csv)"));
  if (path.isEmpty()) return;
  if (!ExportCsv(path)) QMessageBox::warning(this, QStringLiteral("Save channels"), LastExportError);
}

void CountPlot::btnResetZoomClicked() {
  Chart->zoomReset();
  Replot();
}

bool CountPlot::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chvCounts->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      ShowReadout(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::Leave) {
      lblReadout->clear();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CountPlot::ShowReadout(const QPoint& viewportPosition) {
  const QPointF inChart = Chart->mapFromScene(chvCounts->mapToScene(viewportPosition));
  if (CurrentCounts().Stored.empty() || !Chart->plotArea().contains(inChart)) {
    lblReadout->clear();
    return;
  }
  const QPointF value = Chart->mapToValue(inChart, StoredSeries);
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  lblReadout->setText(binx::ui::FromUtf8(binx::app::OverlayReadout(Content, value.x(), separator)));
}

void CountPlot::chkLogCountsToggled(bool checked) {
  UseCountAxis(checked);
  Replot();
}

void CountPlot::MarkHovered(const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  // The hovered point is a drawn mark: the one at its channel's centre and count.
  std::optional<std::pair<std::size_t, const binx::app::ChannelMark*>> nearest;
  double dx = 0.0;
  double dy = 0.0;
  for (std::size_t r = 0; r < Content.Records.size(); ++r) {
    const binx::app::OverlaidRecord& record = Content.Records[r];
    for (const binx::app::ChannelMark& mark : record.Content.Marks) {
      const double x = std::abs(record.Content.Abscissa.At(mark.Channel) - point.x());
      const double y = std::abs(mark.Stored - point.y());
      if (!nearest || x < dx || (x == dx && y < dy)) {
        nearest = std::pair(r, &mark);
        dx = x;
        dy = y;
      }
    }
  }
  if (nearest) {
    QToolTip::showText(QCursor::pos(),
                       QString::fromUtf8(binx::app::OverlayMarkText(Content, nearest->first, *nearest->second)),
                       chvCounts);
  }
}

void CountPlot::UseCountAxis(bool logarithmic) {
  // The old points would be fitted to the new axis first, zeros and all.
  for (QAbstractSeries* series : Chart->series()) {
    if (auto* line = qobject_cast<QXYSeries*>(series)) line->clear();
  }
  if (CountAxis != nullptr) {
    Chart->removeAxis(CountAxis);
    delete CountAxis;
  }
  // Ten significant digits write any 32-bit count in full, without an exponent.
  if (logarithmic) {
    auto* axis = new QLogValueAxis;
    axis->setBase(10.0);
    axis->setLabelFormat(QStringLiteral("%.10g"));
    axis->setTitleText(QStringLiteral("counts (log, > 0 only)"));
    CountAxis = axis;
  } else {
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%.10g"));
    axis->setTitleText(QStringLiteral("counts"));
    CountAxis = axis;
  }
  CountAxis->setObjectName(QStringLiteral("CountAxis"));
  Chart->addAxis(CountAxis, Qt::AlignLeft);
  for (QAbstractSeries* series : Chart->series()) series->attachAxis(CountAxis);
}

void CountPlot::Replot() {
  const bool logarithmic = qobject_cast<QLogValueAxis*>(CountAxis) != nullptr;
  const bool anyCounts = !CurrentCounts().Stored.empty();
  bool anySaved = false;
  double high = 0.0;
  std::int32_t lowPositive = 0;
  for (const binx::app::OverlaidRecord& r : Content.Records) {
    anySaved = anySaved || !r.Counts.Saved.empty();
    for (const std::vector<std::int32_t>* counts : {&r.Counts.Stored, &r.Counts.Saved}) {
      for (const std::int32_t c : *counts) {
        high = std::max<double>(high, c);
        if (c > 0 && (lowPositive == 0 || c < lowPositive)) lowPositive = c;
      }
    }
  }
  // An empty plot has no scale to show.
  TimeAxis->setVisible(anyCounts);
  CountAxis->setVisible(anyCounts);
  chvChange->setVisible(anySaved);
  btnExportPlot->setEnabled(anyCounts);
  btnExportCsv->setEnabled(anyCounts);
  lblReadout->clear();
  // A range that ends before it starts gives a negative step, plotted as it is.
  SetScale(TimeAxis, Content.XScale);
  SetScale(ChangeXAxis, Content.XScale);
  SetScale(ChangeAxis, Content.ChangeScale);
  if (logarithmic) {
    const double bottom = lowPositive > 0 ? std::pow(10.0, std::floor(std::log10(lowPositive))) : 1.0;
    const double top = high > 0 ? std::pow(10.0, std::ceil(std::log10(high))) : 10.0;
    CountAxis->setRange(bottom, std::max(top, bottom * 10.0));
  } else {
    SetScale(static_cast<QValueAxis*>(CountAxis), Content.CountScale);
  }
  ReplacePoints();
}

void CountPlot::ReplacePoints() {
  const bool logarithmic = qobject_cast<QLogValueAxis*>(CountAxis) != nullptr;
  Columns = PlotColumns();
  QList<QPointF> fails;
  QList<QPointF> nears;
  for (std::size_t i = 0; i < Curves.size(); ++i) {
    if (i >= Content.Records.size()) {
      for (QLineSeries* series : {Curves[i].Stored, Curves[i].Saved, Curves[i].Change}) series->clear();
      continue;
    }
    const binx::app::OverlaidRecord& r = Content.Records[i];
    const binx::app::ChannelAbscissa& abscissa = r.Content.Abscissa;
    const binx::app::ChannelSpan span =
        binx::app::ChannelsIn(abscissa, TimeAxis->min(), TimeAxis->max(), r.Counts.Stored.size());
    Curves[i].Stored->replace(Points(binx::app::CountPoints(r.Counts.Stored, abscissa, span, logarithmic, Columns)));
    Curves[i].Saved->replace(Points(binx::app::CountPoints(r.Counts.Saved, abscissa, span, logarithmic, Columns)));
    Curves[i].Change->replace(Points(binx::app::RatioPoints(r.Content.Change, abscissa, span, Columns)));
    // One mark of each kind per pixel column of the channels in view.
    std::vector<binx::app::ChannelMark> inView;
    for (const binx::app::ChannelMark& mark : r.Content.Marks) {
      if (mark.Channel >= span.First && mark.Channel < span.End) inView.push_back(mark);
    }
    for (const binx::app::ChannelMark* mark : binx::app::MarksToDraw(inView, span.End - span.First, Columns)) {
      (mark->Risk == binx::app::ChannelRisk::Fails ? fails : nears)
          .append(QPointF(abscissa.At(mark->Channel), mark->Stored));
    }
  }
  FailSeries->replace(fails);
  NearSeries->replace(nears);
  // The marks' names take the legend's room only where there are marks.
  for (QScatterSeries* series : {FailSeries, NearSeries}) {
    for (QLegendMarker* marker : Chart->legend()->markers(series)) marker->setVisible(series->count() > 0);
  }
}
