#include "count_plot.h"

#include "plot_export.h"
#include "text_conversion.h"

#include "app/dead_time_text.h"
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
#include <QLineSeries>
#include <QList>
#include <QLocale>
#include <QLogValueAxis>
#include <QPointF>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Replaced whole, not appended point by point, which would lay the line out again each time.
// Where a record has more than four values to a pixel column, each column keeps its first,
// lowest, highest and last value: the same line at this width, and laying out and stroking
// every point of 10^5 would take far longer than the eye can tell.
template <class T, class Shown>
QList<QPointF> PointsOf(const std::vector<T>& values, const binx::app::ChannelAbscissa& abscissa, Shown shown,
                        int columns) {
  QList<QPointF> points;
  const auto point = [&](std::size_t i) { return QPointF(abscissa.At(i), static_cast<double>(values[i])); };
  const std::size_t n = values.size();
  if (columns <= 0 || n <= 4 * static_cast<std::size_t>(columns)) {
    points.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
      if (shown(values[i])) points.append(point(i));
    }
    return points;
  }
  points.reserve(4 * columns);
  const auto width = static_cast<std::size_t>(columns);
  for (std::size_t column = 0, i = 0; column < width; ++column) {
    const std::size_t end = (column + 1) * n / width;
    std::size_t first = end;
    std::size_t low = end;
    std::size_t high = end;
    std::size_t last = end;
    for (; i < end; ++i) {
      if (!shown(values[i])) continue;
      if (first == end) first = low = high = i;
      if (values[i] < values[low]) low = i;
      if (values[i] > values[high]) high = i;
      last = i;
    }
    if (first == end) continue;
    std::size_t kept[] = {first, std::min(low, high), std::max(low, high), last};
    std::size_t previous = end;
    for (const std::size_t k : kept) {
      if (k != previous) points.append(point(k));
      previous = k;
    }
  }
  return points;
}

QList<QPointF> CountPoints(const std::vector<std::int32_t>& counts, const binx::app::ChannelAbscissa& abscissa,
                           bool positiveOnly, int columns) {
  // A logarithmic axis has no place for 0 or less.
  return PointsOf(counts, abscissa, [positiveOnly](std::int32_t c) { return !positiveOnly || c > 0; }, columns);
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
  StoredSeries = new QLineSeries;
  StoredSeries->setObjectName(QStringLiteral("StoredSeries"));
  StoredSeries->setName(QStringLiteral("as stored"));
  SavedSeries = new QLineSeries;
  SavedSeries->setObjectName(QStringLiteral("SavedSeries"));
  SavedSeries->setName(QStringLiteral("as saved"));
  // Offscreen and over remote desktops there is often no OpenGL; the raster path is fast
  // enough for a record of 10^5 counts.
  StoredSeries->setUseOpenGL(false);
  SavedSeries->setUseOpenGL(false);
  FailSeries = MarkSeries("FailSeries", "correction fails", QColor(0xc0, 0x00, 0x00));
  NearSeries = MarkSeries("NearSeries", "correction at least doubles", QColor(0xe0, 0x80, 0x00));
  Chart->addSeries(StoredSeries);
  Chart->addSeries(SavedSeries);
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
  ChangeSeries = new QLineSeries;
  ChangeSeries->setObjectName(QStringLiteral("ChangeSeries"));
  ChangeSeries->setName(QStringLiteral("saved / stored"));
  ChangeSeries->setUseOpenGL(false);
  ChangeChart->addSeries(ChangeSeries);
  ChangeXAxis = new QValueAxis;
  ChangeXAxis->setObjectName(QStringLiteral("ChangeXAxis"));
  ChangeXAxis->setLabelFormat(QStringLiteral("%.4g"));
  ChangeChart->addAxis(ChangeXAxis, Qt::AlignBottom);
  ChangeSeries->attachAxis(ChangeXAxis);
  ChangeAxis = new QValueAxis;
  ChangeAxis->setObjectName(QStringLiteral("ChangeAxis"));
  ChangeAxis->setTitleText(QStringLiteral("saved / stored"));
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
  chvChange->setMinimumHeight(120);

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
  connect(FailSeries, &QScatterSeries::hovered, this, &CountPlot::MarkHovered);
  connect(NearSeries, &QScatterSeries::hovered, this, &CountPlot::MarkHovered);
  // A wider plot has room for more of the counts. Only the points are replaced, later: new
  // axis ranges would change the labels' widths and with them the plot area once more.
  connect(
      Chart, &QChart::plotAreaChanged, this,
      [this] {
        const int columns = PlotColumns();
        const std::size_t longest = std::max(Counts.Stored.size(), Counts.Saved.size());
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
  // A new record starts unzoomed.
  Chart->zoomReset();
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  Content = binx::app::MakePlotContent(counts, outputDeadTimeSeconds, separator);
  Counts = std::move(counts);
  lblPlotNote->setText(note);
  if (Counts.Saved.empty()) {
    lblLargestChange->clear();
  } else if (const std::optional<double> largest = binx::app::LargestChangePercent(Counts.Stored, Counts.Saved)) {
    lblLargestChange->setText(
        QStringLiteral("Largest change: %1 %").arg(binx::ui::FromUtf8(binx::app::FormatFixed(*largest, 3, separator))));
  } else {
    lblLargestChange->setText(QStringLiteral("Largest change: none (no count is other than 0)"));
  }
  const QString xTitle = QString::fromUtf8(binx::app::AxisTitle(Content.Abscissa.Quantity));
  TimeAxis->setTitleText(xTitle);
  ChangeXAxis->setTitleText(xTitle);
  Replot();
}

void CountPlot::SetSavedLegend(const QString& text) { SavedSeries->setName(text); }

void CountPlot::Clear(const QString& note) { Plot(binx::app::RecordCounts{}, std::nullopt, note); }

void CountPlot::SetExportSource(binx::app::ExportSource source) { Source = std::move(source); }

bool CountPlot::ExportPlot(const QString& path) {
  if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return binx::ui::SaveWidgetPng(*chvCounts, path);
  return binx::ui::SaveWidgetSvg(
      *chvCounts, path,
      QStringLiteral("Record %1 of %2, %3")
          .arg(Source.Record)
          .arg(binx::ui::FromUtf8(Source.FileName), binx::ui::FromUtf8(binx::app::OutputSettingsText(Source))));
}

bool CountPlot::ExportCsv(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const std::string text = binx::app::CountsCsv(Source, Counts);
  return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
         file.flush();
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
  if (!ExportPlot(path)) QMessageBox::warning(this, QStringLiteral("Save plot"), QStringLiteral("%1 could not be written.").arg(path));
}

void CountPlot::btnExportCsvClicked() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save channels"), SuggestedPath(Source, "csv"),
                                                    QStringLiteral("Comma-separated values (*.csv)"));
  if (path.isEmpty()) return;
  if (!ExportCsv(path)) QMessageBox::warning(this, QStringLiteral("Save channels"), QStringLiteral("%1 could not be written.").arg(path));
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
  if (Counts.Stored.empty() || !Chart->plotArea().contains(inChart)) {
    lblReadout->clear();
    return;
  }
  const QPointF value = Chart->mapToValue(inChart, StoredSeries);
  const std::optional<std::size_t> channel = binx::app::ChannelAt(Content.Abscissa, value.x(), Counts.Stored.size());
  if (!channel) {
    lblReadout->clear();
    return;
  }
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  lblReadout->setText(binx::ui::FromUtf8(binx::app::ReadoutText(Content.Abscissa, Counts, *channel, separator)));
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
  // The mark nearest the pointer along the channels.
  const binx::app::ChannelMark* nearest = nullptr;
  double distance = 0.0;
  for (const binx::app::ChannelMark& mark : Content.Marks) {
    const double d = std::abs(Content.Abscissa.At(mark.Channel) - point.x());
    if (nearest == nullptr || d < distance) {
      nearest = &mark;
      distance = d;
    }
  }
  if (nearest != nullptr) QToolTip::showText(QCursor::pos(), QString::fromUtf8(binx::app::MarkText(*nearest)), chvCounts);
}

void CountPlot::UseCountAxis(bool logarithmic) {
  // The old points would be fitted to the new axis first, zeros and all.
  StoredSeries->clear();
  SavedSeries->clear();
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
  // An empty plot has no scale to show.
  TimeAxis->setVisible(!Counts.Stored.empty());
  CountAxis->setVisible(!Counts.Stored.empty());
  chvChange->setVisible(!Counts.Saved.empty());
  btnExportPlot->setEnabled(!Counts.Stored.empty());
  btnExportCsv->setEnabled(!Counts.Stored.empty());
  lblReadout->clear();
  double high = 0.0;
  std::int32_t lowPositive = 0;
  for (const std::vector<std::int32_t>* counts : {&Counts.Stored, &Counts.Saved}) {
    for (const std::int32_t c : *counts) {
      high = std::max<double>(high, c);
      if (c > 0 && (lowPositive == 0 || c < lowPositive)) lowPositive = c;
    }
  }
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
  StoredSeries->replace(CountPoints(Counts.Stored, Content.Abscissa, logarithmic, Columns));
  SavedSeries->replace(CountPoints(Counts.Saved, Content.Abscissa, logarithmic, Columns));
  ChangeSeries->replace(PointsOf(Content.Change, Content.Abscissa, [](double r) { return !std::isnan(r); }, Columns));
  QList<QPointF> fails;
  QList<QPointF> nears;
  for (const binx::app::ChannelMark* mark : binx::app::MarksToDraw(Content.Marks, Counts.Stored.size(), Columns)) {
    (mark->Risk == binx::app::ChannelRisk::Fails ? fails : nears)
        .append(QPointF(Content.Abscissa.At(mark->Channel), mark->Stored));
  }
  FailSeries->replace(fails);
  NearSeries->replace(nears);
}
