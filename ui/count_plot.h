#pragma once

#include "plot_export.h"

#include "app/count_plot_content.h"
#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/record_counts.h"

#include <QString>
#include <QWidget>

#include <optional>

class PlotCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// One record's counts as stored and as a save would write them, or several records' together,
// against the centre of each channel (temperature for ramp types, time for the others), the
// stored curve thin over the wide saved one; below them the change per channel as saved over
// stored; the channels whose correction fails or nearly does marked, each with its reason on
// hovering. The plot (cnvPlot, a PlotCanvas) paints binx::app::BuildPlotScene: a rubber band
// or + and - zoom into the counts, a right click or Backspace goes back one step, "Reset zoom"
// all the way; the channel under the pointer is read out beside it. A logarithmic count axis,
// curves normalised to their first channel or their maximum, and the current record's largest
// relative change beside the plot. What is shown is binx::app::MakeOverlayContent's; this only
// draws it.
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

  // The plot as binx::ui::PlotPng or PlotSvg draw it, unzoomed, with the title line, at size
  // (the last one chosen in "Save plot…" when not given): PNG for a path ending in ".png" (any
  // case), otherwise SVG. False when the file cannot be written, ExportError saying why.
  [[nodiscard]] bool ExportPlot(const QString& path);
  [[nodiscard]] bool ExportPlot(const QString& path, binx::ui::PlotImageSize size);
  // The current record's channels, binx::app::CountsCsv. False when the file cannot be written.
  [[nodiscard]] bool ExportCsv(const QString& path);
  [[nodiscard]] const QString& ExportError() const { return LastExportError; }

 private slots:
  void chkLogCountsToggled(bool checked);
  void cboNormaliseChanged(int index);
  void btnExportPlotClicked();
  void btnResetZoomClicked();
  void btnExportCsvClicked();

 private:
  [[nodiscard]] bool WriteExport(const QString& path, const QByteArray& bytes);
  [[nodiscard]] const binx::app::RecordCounts& CurrentCounts() const;
  void ShowControls();
  void ShowNote();

  binx::app::ExportSource Source;
  QString SavedLegend = QStringLiteral("as saved");
  QString LastExportError;
  QString Note;  // as Plot was given it
  binx::ui::PlotImageSize ExportSize;

  PlotCanvas* cnvPlot = nullptr;
  QCheckBox* chkLogCounts = nullptr;
  QLabel* lblNormalise = nullptr;
  QComboBox* cboNormalise = nullptr;
  QPushButton* btnExportPlot = nullptr;
  QPushButton* btnExportCsv = nullptr;
  QPushButton* btnResetZoom = nullptr;
  QLabel* lblReadout = nullptr;
  QLabel* lblLargestChange = nullptr;
  QLabel* lblPlotNote = nullptr;
};
