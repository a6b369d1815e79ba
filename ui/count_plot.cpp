#include "count_plot.h"

#include "text_conversion.h"

#include "app/dead_time_text.h"
#include "app/record_counts.h"

#include <QChart>
#include <QChartView>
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
// Where a record has more than four counts to a pixel column, each column keeps its first,
// lowest, highest and last count: the same line at this width, and laying out and stroking
// every point of 10^5 would take far longer than the eye can tell.
QList<QPointF> PointsOf(const std::vector<std::int32_t>& counts, double channelSeconds, bool positiveOnly,
                        int columns) {
  QList<QPointF> points;
  const auto point = [&](std::size_t i) { return QPointF((static_cast<double>(i) + 0.5) * channelSeconds, counts[i]); };
  // A logarithmic axis has no place for 0 or less.
  const auto shown = [&](std::size_t i) { return !positiveOnly || counts[i] > 0; };
  const std::size_t n = counts.size();
  if (columns <= 0 || n <= 4 * static_cast<std::size_t>(columns)) {
    points.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
      if (shown(i)) points.append(point(i));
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
      if (!shown(i)) continue;
      if (first == end) first = low = high = i;
      if (counts[i] < counts[low]) low = i;
      if (counts[i] > counts[high]) high = i;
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
  Chart->addSeries(StoredSeries);
  Chart->addSeries(SavedSeries);

  TimeAxis = new QValueAxis;
  TimeAxis->setObjectName(QStringLiteral("TimeAxis"));
  TimeAxis->setTitleText(QStringLiteral("time (s) at the centre of each channel"));
  TimeAxis->setLabelFormat(QStringLiteral("%.4g"));
  Chart->addAxis(TimeAxis, Qt::AlignBottom);
  StoredSeries->attachAxis(TimeAxis);
  SavedSeries->attachAxis(TimeAxis);
  UseCountAxis(false);

  chvCounts = new QChartView(Chart, this);
  chvCounts->setObjectName(QStringLiteral("chvCounts"));
  chvCounts->setRenderHint(QPainter::Antialiasing, false);
  chvCounts->setMinimumHeight(220);

  chkLogCounts = new QCheckBox(QStringLiteral("Logarithmic count axis"), this);
  chkLogCounts->setObjectName(QStringLiteral("chkLogCounts"));
  lblLargestChange = new QLabel(this);
  lblLargestChange->setObjectName(QStringLiteral("lblLargestChange"));
  lblPlotNote = new QLabel(this);
  lblPlotNote->setObjectName(QStringLiteral("lblPlotNote"));
  lblPlotNote->setWordWrap(true);

  auto* side = new QVBoxLayout;
  side->addWidget(chkLogCounts);
  side->addWidget(lblLargestChange);
  side->addWidget(lblPlotNote);
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chvCounts, 1);
  layout->addLayout(side);
  lblPlotNote->setFixedWidth(200);

  connect(chkLogCounts, &QCheckBox::toggled, this, &CountPlot::chkLogCountsToggled);
  // A wider plot has room for more of the counts. Only the points are replaced, later: new
  // axis ranges would change the labels' widths and with them the plot area once more.
  connect(
      Chart, &QChart::plotAreaChanged, this,
      [this] {
        const int columns = PlotColumns();
        const std::size_t longest = std::max(Stored.size(), Saved.size());
        if (columns != Columns && longest > 4 * static_cast<std::size_t>(std::min(columns, Columns))) ReplacePoints();
      },
      Qt::QueuedConnection);
}

int CountPlot::PlotColumns() const {
  // Before the plot is first laid out it has no width; a screen's width is a safe guess.
  const int width = static_cast<int>(std::ceil(Chart->plotArea().width()));
  return width > 0 ? width : 2048;
}

void CountPlot::Plot(double channelSeconds, std::vector<std::int32_t> stored, std::vector<std::int32_t> saved,
                     const QString& note) {
  ChannelSeconds = channelSeconds;
  Stored = std::move(stored);
  Saved = std::move(saved);
  lblPlotNote->setText(note);
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  if (Saved.empty()) {
    lblLargestChange->clear();
  } else if (const std::optional<double> largest = binx::app::LargestChangePercent(Stored, Saved)) {
    lblLargestChange->setText(
        QStringLiteral("Largest change: %1 %").arg(binx::ui::FromUtf8(binx::app::FormatFixed(*largest, 3, separator))));
  } else {
    lblLargestChange->setText(QStringLiteral("Largest change: none (no count is other than 0)"));
  }
  Replot();
}

void CountPlot::SetSavedLegend(const QString& text) { SavedSeries->setName(text); }

void CountPlot::Clear(const QString& note) { Plot(0.0, {}, {}, note); }

void CountPlot::chkLogCountsToggled(bool checked) {
  UseCountAxis(checked);
  Replot();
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
  StoredSeries->attachAxis(CountAxis);
  SavedSeries->attachAxis(CountAxis);
}

void CountPlot::Replot() {
  const bool logarithmic = qobject_cast<QLogValueAxis*>(CountAxis) != nullptr;
  // An empty plot has no scale to show.
  TimeAxis->setVisible(!Stored.empty());
  CountAxis->setVisible(!Stored.empty());
  double low = 0.0;
  double high = 0.0;
  std::int32_t lowPositive = 0;
  for (const std::vector<std::int32_t>* counts : {&Stored, &Saved}) {
    for (const std::int32_t c : *counts) {
      low = std::min<double>(low, c);
      high = std::max<double>(high, c);
      if (c > 0 && (lowPositive == 0 || c < lowPositive)) lowPositive = c;
    }
  }
  // A range that ends before it starts gives a negative channel time, plotted as it is.
  const double end = static_cast<double>(Stored.size()) * ChannelSeconds;
  if (std::isfinite(end) && end != 0.0) {
    TimeAxis->setRange(std::min(0.0, end), std::max(0.0, end));
  } else {
    TimeAxis->setRange(0.0, 1.0);
  }
  if (logarithmic) {
    const double bottom = lowPositive > 0 ? std::pow(10.0, std::floor(std::log10(lowPositive))) : 1.0;
    const double top = high > 0 ? std::pow(10.0, std::ceil(std::log10(high))) : 10.0;
    CountAxis->setRange(bottom, std::max(top, bottom * 10.0));
  } else {
    auto* axis = static_cast<QValueAxis*>(CountAxis);
    axis->setRange(low, high > low ? high : low + 1.0);
    axis->applyNiceNumbers();
  }
  ReplacePoints();
}

void CountPlot::ReplacePoints() {
  const bool logarithmic = qobject_cast<QLogValueAxis*>(CountAxis) != nullptr;
  Columns = PlotColumns();
  StoredSeries->replace(PointsOf(Stored, ChannelSeconds, logarithmic, Columns));
  SavedSeries->replace(PointsOf(Saved, ChannelSeconds, logarithmic, Columns));
}
