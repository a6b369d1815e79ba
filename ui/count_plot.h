#pragma once

#include "app/count_plot_content.h"
#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/record_counts.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineSeries;
class QEvent;
class QPoint;
class QPointF;
class QPushButton;
class QScatterSeries;
class QValueAxis;

// One record's counts as stored and as a save would write them, or several records' together,
// against the centre of each channel (temperature for ramp types, time for the others), the
// stored curve dashed over the saved one; below them the change per channel as saved over
// stored; the channels whose correction fails or nearly does marked, each with its reason on
// hovering; a rubber band to zoom into the counts (right click or "Reset zoom" to go back) and
// a read-out of the channel under the pointer; a switch to a logarithmic count axis and the
// current record's largest relative change beside it. What is shown is
// binx::app::MakeOverlayContent's; this only draws it. A curve of more than four counts to a
// pixel column of the plot is drawn from each column's first, lowest, highest and last count,
// of the channels in view.
class CountPlot : public QWidget {
  Q_OBJECT

 public:
  explicit CountPlot(QWidget* parent = nullptr);

  // Plots the records of content, the first of them the current one; note is shown beside the
  // plot, empty for none.
  void Plot(binx::app::OverlayContent content, const QString& note);
  // One record: counts.Stored and, unless it is empty, counts.Saved (of the same length),
  // marking the channels a correction with outputDeadTimeSeconds (none: no correction) fails
  // on or nearly does, the saved curve named as SetSavedLegend says.
  void Plot(binx::app::RecordCounts counts, std::optional<double> outputDeadTimeSeconds, const QString& note);
  // An empty plot, with note saying why.
  void Clear(const QString& note);
  // The legend's name of the counts as saved.
  void SetSavedLegend(const QString& text);
  // What the exports name: the file, the record and the Output settings.
  void SetExportSource(binx::app::ExportSource source);

  // The counts' chart as drawn, at its size: PNG for a path ending in ".png" (any case),
  // otherwise SVG. False when the file cannot be written, ExportError saying why.
  [[nodiscard]] bool ExportPlot(const QString& path);
  // The current record's channels, binx::app::CountsCsv. False when the file cannot be written.
  [[nodiscard]] bool ExportCsv(const QString& path);
  [[nodiscard]] const QString& ExportError() const { return LastExportError; }

 private slots:
  void chkLogCountsToggled(bool checked);
  void MarkHovered(const QPointF& point, bool state);
  void btnExportPlotClicked();
  void btnResetZoomClicked();
  void btnExportCsvClicked();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void UseCountAxis(bool logarithmic);
  void ShowReadout(const QPoint& viewportPosition);
  void Replot();
  void ReplacePoints();
  void UseSeriesFor(std::size_t records);
  [[nodiscard]] bool WriteExport(const QString& path, const QByteArray& bytes);
  [[nodiscard]] int PlotColumns() const;
  [[nodiscard]] const binx::app::RecordCounts& CurrentCounts() const;

  // The curves of one plotted record; the first record's are StoredSeries, SavedSeries and
  // ChangeSeries.
  struct RecordSeries {
    QLineSeries* Stored = nullptr;
    QLineSeries* Saved = nullptr;
    QLineSeries* Change = nullptr;
  };

  binx::app::OverlayContent Content;
  binx::app::ExportSource Source;
  QString SavedLegend = QStringLiteral("as saved");
  QString LastExportError;
  std::vector<RecordSeries> Curves;
  int Columns = 0;  // the pixel columns the series were last thinned to

  QChart* Chart = nullptr;
  QLineSeries* StoredSeries = nullptr;
  QLineSeries* SavedSeries = nullptr;
  QScatterSeries* FailSeries = nullptr;
  QScatterSeries* NearSeries = nullptr;
  QValueAxis* TimeAxis = nullptr;
  QAbstractAxis* CountAxis = nullptr;
  QChart* ChangeChart = nullptr;
  QLineSeries* ChangeSeries = nullptr;
  QValueAxis* ChangeXAxis = nullptr;
  QValueAxis* ChangeAxis = nullptr;

  QChartView* chvCounts = nullptr;
  QChartView* chvChange = nullptr;
  QCheckBox* chkLogCounts = nullptr;
  QPushButton* btnExportPlot = nullptr;
  QPushButton* btnExportCsv = nullptr;
  QPushButton* btnResetZoom = nullptr;
  QLabel* lblReadout = nullptr;
  QLabel* lblLargestChange = nullptr;
  QLabel* lblPlotNote = nullptr;
};
