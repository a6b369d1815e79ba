#pragma once

#include "axis_ticks.h"
#include "count_plot_content.h"
#include "overlay_content.h"
#include "plot_export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace binx::app {

// The records plot as one display list in device-independent pixels (1/96 inch, y down from
// the top left), computed here for every toolkit: a painter walks Items in order and turns
// each into pixels; it decides nothing. Colours are 0xRRGGBB.

struct ScenePoint {
  double X = 0.0;
  double Y = 0.0;

  friend bool operator==(const ScenePoint&, const ScenePoint&) = default;
};

struct SceneRect {
  double Left = 0.0;
  double Top = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;

  [[nodiscard]] double Width() const { return Right - Left; }
  [[nodiscard]] double Height() const { return Bottom - Top; }
  [[nodiscard]] bool Empty() const { return !(Right > Left) || !(Bottom > Top); }
  // Edges included, so that a pointer on the frame's line is inside.
  [[nodiscard]] bool Contains(double x, double y) const {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
  [[nodiscard]] bool Overlaps(const SceneRect& other) const {
    return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
  }

  friend bool operator==(const SceneRect&, const SceneRect&) = default;
};

// A text's font, relative to the painter's own (the window's font, or the export's):
// Scale 1 is that font's size.
struct SceneFont {
  bool Bold = false;
  double Scale = 1.0;

  friend bool operator==(const SceneFont&, const SceneFont&) = default;
};

// What the scene asks of the painter's fonts, in device-independent pixels. The scene never
// touches a toolkit; a test gives it fixed widths.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // The advance of one line of UTF-8 text (no line feeds) in font.
  [[nodiscard]] virtual double Width(std::string_view text, const SceneFont& font) const = 0;
  // The height of one line of font, from the top of its ascent to the bottom of its descent.
  [[nodiscard]] virtual double LineHeight(const SceneFont& font) const = 0;
};

struct SceneFill {
  SceneRect Rect;
  std::uint32_t Colour = 0xffffff;
};

// A rectangle's outline, one pixel wide, along its edges.
struct SceneFrame {
  SceneRect Rect;
  std::uint32_t Colour = 0;
};

// A line through Points in order, Width wide, round ends and joins; a lone point is drawn as
// a dot of that width. Curves may run outside the frame they belong to: they come between a
// SceneClip and its SceneUnclip.
struct ScenePolyline {
  std::vector<ScenePoint> Points;
  std::uint32_t Colour = 0;
  double Width = 1.0;
};

// A filled dot of Radius around Centre, of its kind's colour.
struct SceneMark {
  ScenePoint Centre;
  ChannelRisk Kind = ChannelRisk::Near;
  std::uint32_t Colour = 0;
  double Radius = 4.0;
};

enum class TextAlign { Start, Centre, End };

// One line of UTF-8 text. At is the anchor: Align says where along the line it is (start,
// middle, end), VAlign where across it (Start: the line's top, Centre, End: its bottom).
// Upright turns the text a quarter to the left about the anchor, so that it reads upwards
// (the vertical axes' titles); Align then holds along the turned line (Start its lower end)
// and VAlign across it (Start the glyphs' tops, which face left).
struct SceneText {
  std::string Text;
  ScenePoint At;
  TextAlign Align = TextAlign::Start;
  TextAlign VAlign = TextAlign::Start;
  bool Upright = false;
  SceneFont Font;
  std::uint32_t Colour = 0;
};

// Everything drawn after a SceneClip and before its SceneUnclip is clipped to Rect
// (edges included). Clips do not nest.
struct SceneClip {
  SceneRect Rect;
};
struct SceneUnclip {};

using SceneItem = std::variant<SceneFill, SceneFrame, ScenePolyline, SceneMark, SceneText, SceneClip, SceneUnclip>;

// The colours a scene is drawn in; a painter passes its system's (window, text) so that the
// plot follows the desktop's colours on screen. Grid and frame are mixed from them.
struct ScenePalette {
  std::uint32_t Background = 0xffffff;  // the whole scene, under everything
  std::uint32_t Text = 0x000000;
};

// The marks' colours, as both systems draw them.
inline constexpr std::uint32_t kFailMarkColour = 0xc00000;
inline constexpr std::uint32_t kNearMarkColour = 0xe08000;

// How the counts are shown: as they are, or each curve divided by its own first channel's
// count or by its own largest, so that curves of different brightness show their shapes on
// one axis (a count of 0 in the first channel leaves that curve as it is, and says so).
enum class Normalise { None, FirstChannel, Maximum };

// The values a frame shows, x across and y up.
struct PlotView {
  double XLow = 0.0;
  double XHigh = 1.0;
  double YLow = 0.0;
  double YHigh = 1.0;

  friend bool operator==(const PlotView&, const PlotView&) = default;
};

// Values onto the pixels of Frame and back. LogY maps y by its logarithm (y > 0).
struct FrameMapping {
  SceneRect Frame;
  PlotView View;
  bool LogY = false;

  [[nodiscard]] double PixelX(double x) const;
  [[nodiscard]] double PixelY(double y) const;
  [[nodiscard]] double ValueX(double pixel) const;
  [[nodiscard]] double ValueY(double pixel) const;
};

// Zooms, one view each: Push a band's view, Back one step (a right click), Reset to none.
// Without a zoom the plot shows its full view.
class PlotZoom {
 public:
  void Push(const PlotView& view) { Views.push_back(view); }
  // False when there was no zoom to leave.
  bool Back();
  void Reset() { Views.clear(); }
  [[nodiscard]] bool Zoomed() const { return !Views.empty(); }
  [[nodiscard]] std::size_t Depth() const { return Views.size(); }
  // The view shown: the last zoom's, or none when unzoomed.
  [[nodiscard]] std::optional<PlotView> Current() const;

 private:
  std::vector<PlotView> Views;
};

// The view of a rubber band dragged from one point to another over mapping's frame (each
// clamped into the frame); none for a band less than leastBand pixels wide or high, which is
// taken for a click.
[[nodiscard]] std::optional<PlotView> BandView(const FrameMapping& mapping, ScenePoint from, ScenePoint to,
                                               double leastBand = 3.0);

struct SceneOptions {
  double Width = 640.0;
  double Height = 480.0;
  bool LogCounts = false;
  Normalise Normalised = Normalise::None;
  // The counts' view when zoomed (PlotZoom::Current); the change view follows its x.
  std::optional<PlotView> Zoom;
  std::string Decimal = ".";
  std::string Group = ",";  // between groups of three digits of the count axis' labels
  // A title line above the legend (an export's, ExportTitle); empty for none.
  std::string Title;
  // The painter's device pixels per device-independent pixel: the frames' edges are put on
  // whole device pixels, so that the pixel under a pointer maps to the values the window
  // shows at the frame's edges.
  double PixelsPerDip = 1.0;
  ScenePalette Palette;
};

// An axis as a reader reads it off the plot.
struct SceneAxis {
  bool Shown = false;
  std::string Title;
  double Low = 0.0;
  double High = 1.0;
  std::vector<AxisTick> Ticks;
};

// A drawn mark, for its tooltip: Record indexes OverlayContent::Records, Mark that record's
// Content.Marks.
struct SceneMarkHit {
  ScenePoint Centre;
  std::size_t Record = 0;
  std::size_t Mark = 0;
};

// One legend entry: a curve's line sample or a mark kind's dot, and its name.
struct SceneLegendEntry {
  std::string Name;
  SceneRect Sample;
  SceneRect Label;
};

struct PlotScene {
  double Width = 0.0;
  // At least the options' height: taller when the legend and the least counts area need
  // more, so that nothing is cut; a window shows the top of it.
  double Height = 0.0;
  std::vector<SceneItem> Items;

  // Hit-test data. ChangeFrame is empty when no record has saved counts (or further curves);
  // both frames have the same Left and Right. Axes, curves and marks are drawn only when the
  // current record has counts.
  SceneRect LegendBand;  // the title and legend, above the counts
  SceneRect CountsArea;  // the legend, the counts' frame, its axes and labels
  SceneRect CountsFrame;
  SceneRect ChangeFrame;
  FrameMapping Counts;
  FrameMapping Change;  // its x the counts' x
  SceneAxis XAxis;
  SceneAxis CountAxis;
  SceneAxis ChangeAxis;
  std::vector<SceneLegendEntry> Legend;  // left to right, line by line
  std::vector<SceneMarkHit> Marks;
  // The view the counts show unzoomed, for a zoom to start from.
  PlotView FullView;
  // What a normalised plot could not normalise ("record 3 as stored: its first channel is
  // 0, shown as it is."), a sentence a line; empty otherwise.
  std::string Note;
};

// The scene of content at options' size. Never throws for any content (an empty one is a
// background and nothing else).
[[nodiscard]] PlotScene BuildPlotScene(const OverlayContent& content, const SceneOptions& options,
                                       const TextMeasure& measure);

// "run.binx, record 12, corrected with 24.7 ns": the file's name without its folder, the
// current record and the Output settings.
[[nodiscard]] std::string ExportTitle(const ExportSource& source);

// The scene an export draws: the title line, the legend, the counts and the change view, at
// any size (device-independent pixels; the painter scales them to its resolution).
[[nodiscard]] PlotScene BuildExportScene(const OverlayContent& content, SceneOptions options,
                                         const ExportSource& source, const TextMeasure& measure);

// The nearest drawn mark within reach of a point, none when there is none.
[[nodiscard]] std::optional<SceneMarkHit> MarkNear(const PlotScene& scene, ScenePoint at, double reach = 6.0);

// A drawn mark's tooltip, OverlayMarkText.
[[nodiscard]] std::string MarkTip(const OverlayContent& content, const SceneMarkHit& hit);

// The read-out of the channel under a point of the counts' or the change's frame,
// OverlayReadout at that x; empty outside both frames.
[[nodiscard]] std::string SceneReadout(const OverlayContent& content, const PlotScene& scene, ScenePoint at,
                                       std::string_view decimal);

}  // namespace binx::app
