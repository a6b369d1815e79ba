#pragma once

#include "count_plot_export.h"
#include "count_plot_painter.h"
#include "window_font.h"
#include "window_procedure.h"

#include "app/axis_ticks.h"
#include "app/curve_points.h"
#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/plot_scene.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::win32 {

// What the plot asks of its user: where to export to (the system's save dialog, which asks
// before a file is replaced) and the box that says an export failed; a script in the tests.
class PlotPrompts {
 public:
  enum class Export { Png, Csv, Text };
  virtual ~PlotPrompts() = default;
  // Proposes fileName in folder (empty: the dialog's own choice); nothing when cancelled.
  virtual std::optional<std::wstring> ChooseExportPath(HWND owner, Export kind, const std::wstring& folder,
                                                       const std::wstring& fileName) = 0;
  virtual void ShowError(HWND owner, const std::string& caption, const std::string& text) = 0;
};

// The system's save dialog and message box.
[[nodiscard]] PlotPrompts& SystemPlotPrompts();

}  // namespace binx::win32

// pltCounts: a child window that paints, with GDI, binx::app::BuildPlotScene's scene of what
// binx::app::MakeOverlayContent says of the plotted records: counts against the centre of
// each channel (temperature for ramp types, time for the others) on round axes, the stored
// curve thin over the wide saved one, a legend, the marked channels with their reason on
// hovering, the change per channel below, a rubber band to zoom into the counts (a right
// click goes back one zoom, Reset zoom to none), a read-out of the channel under the pointer,
// a logarithmic count axis, counts as they are or each curve normalised, and exports of the
// plot as PNG at a chosen size and resolution and of the current record's channels as CSV.
// It only paints and passes clicks on; what it shows is the application layer's.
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
  // Who the export buttons ask for a path and tell of a failure; the system's dialogs unless
  // told otherwise. prompts must outlive the plot.
  void SetPrompts(binx::win32::PlotPrompts& prompts);

  // The plot's export scene as PNG at the size chosen beside the plot. False when the file
  // cannot be written.
  [[nodiscard]] bool ExportPng(const std::wstring& path) const;
  // The same at size; a Width of 0 is the plot's size on screen.
  [[nodiscard]] bool ExportPng(const std::wstring& path, binx::win32::PictureSize size) const;
  // The current record's channels, binx::app::CountsCsv. False when the file cannot be written.
  [[nodiscard]] bool ExportCsv(const std::wstring& path) const;

  // What is drawn, as a user reads it off the plot.
  struct ShownRange {
    double Low = 0.0;
    double High = 1.0;
  };
  struct ShownAxis {
    bool Shown = false;
    std::string Title;
    ShownRange Range;
    std::vector<binx::app::AxisTick> Ticks;
  };
  // The child control of that name (chkLogCounts, btnResetZoom, …), nullptr for none.
  [[nodiscard]] HWND Control(std::string_view name) const;
  // The counts' area of the client area (the legend, the counts' axes and curves), and
  // the rectangle of the curves inside it; the change per channel's below them.
  [[nodiscard]] RECT CountsArea() const { return PixelsOf(Scene.CountsArea); }
  [[nodiscard]] RECT CountsFrame() const { return PixelsOf(Scene.CountsFrame); }
  [[nodiscard]] RECT ChangeFrame() const { return PixelsOf(Scene.ChangeFrame); }
  [[nodiscard]] ShownAxis XAxis() const;
  [[nodiscard]] ShownAxis CountAxis() const;
  [[nodiscard]] ShownAxis ChangeAxis() const;
  // The legend's names, left to right and line by line.
  [[nodiscard]] std::vector<std::string> LegendNames() const;
  // The tooltip's text while it shows, empty otherwise.
  [[nodiscard]] std::wstring MarkTip() const;

 private:
  template <typename Owner>
  friend LRESULT CALLBACK binx::win32::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyDpi(UINT dpi);
  void Layout();
  // The current record has counts to plot.
  [[nodiscard]] bool HasCurves() const {
    return !Content.Records.empty() && !Content.Records.front().Counts.Stored.empty();
  }
  [[nodiscard]] binx::app::SceneOptions Options() const;
  // The scene anew after a plot, a zoom, a change of axis or of size.
  void ViewChanged();
  void Paint(HDC target) const;
  [[nodiscard]] binx::app::ScenePoint Dips(POINT at) const;
  [[nodiscard]] RECT PixelsOf(const binx::app::SceneRect& rect) const;
  void MouseMove(POINT at);
  void MouseUp(POINT at);
  void ShowTip(const std::wstring& text, POINT at);
  void HideTip();
  void ExportClicked(binx::win32::PlotPrompts::Export kind);
  [[nodiscard]] binx::win32::PictureSize ChosenSize() const;
  void WritePng(const std::wstring& path, binx::win32::PictureSize size) const;
  void WriteCsv(const std::wstring& path) const;

  HWND Window = nullptr;
  HWND Tip = nullptr;
  std::vector<std::pair<const char*, HWND>> Controls;
  binx::win32::PlotPrompts* Prompts = nullptr;
  binx::win32::WindowFont Font;
  std::unique_ptr<binx::win32::SceneFonts> Fonts;
  UINT Dpi = 96;

  binx::app::OverlayContent Content;
  binx::app::ExportSource Source;
  std::string Separator = ".";
  std::string Group = ",";
  std::wstring Note;
  binx::app::PlotZoom Zoom;
  binx::app::PlotScene Scene;
  SIZE Area{};  // the plot's part of the client area, left of the controls

  bool Dragging = false;
  POINT DragFrom{};
  POINT DragTo{};
  bool TrackingLeave = false;
  bool TipShown = false;
  std::wstring TipText;
};
