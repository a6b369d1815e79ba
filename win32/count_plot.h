#pragma once

#include "window_font.h"
#include "window_procedure.h"

#include "app/axis_ticks.h"
#include "app/curve_points.h"
#include "app/overlay_content.h"
#include "app/plot_export.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::win32 {

// What the plot asks of its user: where to export to (the system's save dialog, which asks
// before a file is replaced) and the box that says an export failed; a script in the tests.
class PlotPrompts {
 public:
  enum class Export { Png, Csv };
  virtual ~PlotPrompts() = default;
  // Proposes fileName in folder (empty: the dialog's own choice); nothing when cancelled.
  virtual std::optional<std::wstring> ChooseExportPath(HWND owner, Export kind, const std::wstring& folder,
                                                       const std::wstring& fileName) = 0;
  virtual void ShowError(HWND owner, const std::string& caption, const std::string& text) = 0;
};

// The system's save dialog and message box.
[[nodiscard]] PlotPrompts& SystemPlotPrompts();

}  // namespace binx::win32

// pltCounts: a child window that draws, with GDI, what binx::app::MakeOverlayContent says of
// the plotted records: counts against the centre of each channel (temperature for ramp
// types, time for the others) on round axes, the stored curve thin over the wide saved one,
// a legend, the marked channels with their reason on hovering, the change per channel below,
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
  // Who the export buttons ask for a path and tell of a failure; the system's dialogs unless
  // told otherwise. prompts must outlive the plot.
  void SetPrompts(binx::win32::PlotPrompts& prompts);

  // The counts' plot as drawn, at its size, as PNG. False when the file cannot be written.
  [[nodiscard]] bool ExportPng(const std::wstring& path) const;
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
  // The counts' area of the client area (the legend, axes and curves an export holds), and
  // the rectangle of the curves inside it; the change per channel's below them.
  [[nodiscard]] RECT CountsArea() const { return Counts; }
  [[nodiscard]] RECT CountsFrame() const { return CountsPlot; }
  [[nodiscard]] RECT ChangeFrame() const { return ChangePlot; }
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

  struct View {
    ShownRange X;
    ShownRange Y;
  };
  struct LegendEntry {
    std::string Name;
    binx::app::CurveStyle Style;
    bool Mark = false;  // a mark kind's sample (a dot of Style.Colour), not a line
    RECT Sample{};
    POINT Text{};
  };
  struct ThinnedKey {
    int Curve = 0;
    std::size_t Record = 0;
    std::size_t First = 0;
    std::size_t End = 0;
    int Columns = 0;
    bool Logarithmic = false;
    friend bool operator==(const ThinnedKey&, const ThinnedKey&) = default;
  };
  struct ThinnedPoints {
    ThinnedKey Key;
    std::vector<binx::app::CurvePoint> Points;
  };
  struct DrawnMark {
    POINT Centre{};
    std::size_t Record = 0;
    const binx::app::ChannelMark* Mark = nullptr;
  };

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyDpi(UINT dpi);
  void Layout();
  void LayOutLegend(HDC dc);
  void ShowControls();
  // The current record has counts to plot.
  [[nodiscard]] bool HasCurves() const {
    return !Content.Records.empty() && !Content.Records.front().Counts.Stored.empty();
  }
  [[nodiscard]] bool HasChange() const;
  [[nodiscard]] bool Logarithmic() const;
  [[nodiscard]] View FullView() const;
  [[nodiscard]] View CurrentView() const;
  // Places the marks of the view shown, for drawing and for hovering.
  void PlaceMarks();
  // Anew after a zoom, a change of axis or of size.
  void ViewChanged();
  void Paint(HDC target) const;
  // The thinned points of one curve (0 saved, 1 stored, 2 the change) of the record-th plotted
  // record over span at columns pixel columns, kept until the plot or the view changes: a
  // rubber band's drag repaints the plot at every move, and thinning 10^6 counts each time
  // would lag behind the pointer.
  [[nodiscard]] const std::vector<binx::app::CurvePoint>& ThinnedCurve(int curve, std::size_t record,
                                                                       binx::app::ChannelSpan span, int columns) const;
  void DrawCounts(HDC dc, bool withBand) const;
  void DrawChange(HDC dc) const;
  void MouseMove(POINT at);
  void MouseUp(POINT at);
  void ShowTip(const std::wstring& text, POINT at);
  void HideTip();
  void ExportClicked(binx::win32::PlotPrompts::Export kind);
  void WritePng(const std::wstring& path) const;
  void WriteCsv(const std::wstring& path) const;

  HWND Window = nullptr;
  HWND Tip = nullptr;
  std::vector<std::pair<const char*, HWND>> Controls;
  binx::win32::PlotPrompts* Prompts = nullptr;
  binx::win32::WindowFont Font;
  HFONT TitleFont = nullptr;  // the window font turned upright, for the vertical axes' titles
  UINT Dpi = 96;
  int LineHeight = 13;

  binx::app::OverlayContent Content;
  mutable std::vector<ThinnedPoints> Thinned;  // emptied by every Plot
  binx::app::ExportSource Source;
  std::string Separator = ".";
  std::vector<View> Zooms;  // each zoom's view, the last the one shown; empty unzoomed

  RECT Counts{};
  RECT CountsPlot{};
  RECT Change{};
  RECT ChangePlot{};
  std::vector<LegendEntry> Legend;
  std::vector<DrawnMark> DrawnMarks;

  bool Dragging = false;
  POINT DragFrom{};
  POINT DragTo{};
  bool TrackingLeave = false;
  bool TipShown = false;
  std::wstring TipText;
};
