#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineSeries;
class QValueAxis;

// One record's counts as stored and as a save would write them, against the time at the
// centre of each channel, (i + 0.5) × the channel time; with a switch to a logarithmic count
// axis and the largest relative change beside it. A record of more than four counts to a pixel
// column of the plot is drawn from each column's first, lowest, highest and last count.
class CountPlot : public QWidget {
  Q_OBJECT

 public:
  explicit CountPlot(QWidget* parent = nullptr);

  // Plots stored and, unless it is empty, saved (of the same length); note is shown beside
  // the plot, empty for none.
  void Plot(double channelSeconds, std::vector<std::int32_t> stored, std::vector<std::int32_t> saved,
            const QString& note);
  // An empty plot, with note saying why.
  void Clear(const QString& note);
  // The legend's name of the counts as saved.
  void SetSavedLegend(const QString& text);

 private slots:
  void chkLogCountsToggled(bool checked);

 private:
  void UseCountAxis(bool logarithmic);
  void Replot();
  void ReplacePoints();
  [[nodiscard]] int PlotColumns() const;

  std::vector<std::int32_t> Stored;
  std::vector<std::int32_t> Saved;
  double ChannelSeconds = 0.0;
  int Columns = 0;  // the pixel columns the series were last thinned to

  QChart* Chart = nullptr;
  QLineSeries* StoredSeries = nullptr;
  QLineSeries* SavedSeries = nullptr;
  QValueAxis* TimeAxis = nullptr;
  QAbstractAxis* CountAxis = nullptr;

  QChartView* chvCounts = nullptr;
  QCheckBox* chkLogCounts = nullptr;
  QLabel* lblLargestChange = nullptr;
  QLabel* lblPlotNote = nullptr;
};
