#pragma once

#include "app/overlay_content.h"
#include "app/plot_export.h"

#include <windows.h>

#include <string>

// pltCounts: a child window that draws, with GDI, what binx::app::MakeOverlayContent says of
// the plotted records: counts against the centre of each channel (temperature for ramp
// types, time for the others) on round axes, the stored curve dashed over the saved one, a
// legend, the marked channels with their reason on hovering, the change per channel below,
// a rubber band to zoom into the counts (a right click or Reset zoom goes back), a read-out of
// the channel under the pointer, a logarithmic count axis, and exports of the plot as PNG and
// the current record's channels as CSV. It only draws; every number it shows is the
// application layer's.
class TCountPlot {
 public:
  // A child of parent with that control id, placed by its owner with MoveWindow.
  TCountPlot(HWND parent, int id);
  ~TCountPlot();
  TCountPlot(const TCountPlot&) = delete;
  TCountPlot& operator=(const TCountPlot&) = delete;

  [[nodiscard]] HWND Handle() const { return Window; }

  // Plots content, unzoomed; note is shown beside the plot, empty for none.
  void Plot(binx::app::OverlayContent content, const std::wstring& note);
  // An empty plot, with note saying why.
  void Clear(const std::wstring& note);
  // What the exports name: the file, the current record and the Output settings.
  void SetExportSource(binx::app::ExportSource source);

  // The counts' plot as drawn, at its size, as PNG. False when the file cannot be written.
  [[nodiscard]] bool ExportPng(const std::wstring& path) const;
  // The current record's channels, binx::app::CountsCsv. False when the file cannot be written.
  [[nodiscard]] bool ExportCsv(const std::wstring& path) const;

 private:
  HWND Window = nullptr;
};
