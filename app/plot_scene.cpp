#include "plot_scene.h"

#include "curve_points.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace binx::app {

namespace {

// Every length in device-independent pixels.
constexpr double kGap = 8.0;
constexpr double kTickLength = 4.0;
constexpr double kSampleWidth = 24.0;
constexpr double kSampleSpace = 4.0;
constexpr double kEntrySpacing = 14.0;
constexpr double kLineSpacing = 2.0;
constexpr double kRightMargin = 16.0;
// The counts' frame is never lower than this, however long the legend: it wraps above it and
// the scene grows instead.
constexpr double kLeastCountsHeight = 120.0;
// The change view's least height: its ticks and its title, not crowded.
constexpr double kLeastChangeHeight = 110.0;
constexpr double kMarkRadius = 4.0;
constexpr double kChangeWidth = 1.5;
constexpr double kTitleScale = 1.15;
constexpr int kMaxSteps = 8;
// The overlay's legend shows the stored and saved widths in this grey, the records' colours
// in their own entries.
constexpr std::uint32_t kNeutral = 0x606060;
// Past this a coordinate is far off the frame; painters take no farther ones.
constexpr double kFar = 1 << 24;

constexpr char kFailName[] = "correction fails";
constexpr char kNearName[] = "near the limit";

std::uint32_t Mix(std::uint32_t first, std::uint32_t second, double share) {
  std::uint32_t mixed = 0;
  for (const int shift : {16, 8, 0}) {
    const double a = (first >> shift) & 0xff;
    const double b = (second >> shift) & 0xff;
    mixed |= static_cast<std::uint32_t>(std::lround(a + (b - a) * share)) << shift;
  }
  return mixed;
}

double Clamped(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, -kFar, kFar); }

struct LegendItem {
  std::string Name;
  std::uint32_t Colour = 0;
  double Width = 1.0;
  bool Mark = false;
};

// Words of text on lines no wider than width; a word wider than the line stands alone.
std::vector<std::string> Wrapped(const std::string& text, double width, const SceneFont& font,
                                 const TextMeasure& measure) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, space - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && measure.Width(longer, font) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = space + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::vector<LegendItem> LegendItems(const OverlayContent& content) {
  std::vector<LegendItem> items;
  const bool several = content.Records.size() > 1;
  const auto colourOf = [](const ExtraCurve& extra, std::uint32_t own) {
    return extra.Style.Colour == kRecordColour ? own : extra.Style.Colour;
  };
  if (!several) {
    for (const OverlaidRecord& record : content.Records) {
      items.push_back({record.StoredName, record.Stored.Colour, record.Stored.Width, false});
      if (!record.SavedName.empty()) items.push_back({record.SavedName, record.Saved.Colour, record.Saved.Width, false});
      for (const ExtraCurve& extra : record.Extra) {
        items.push_back({extra.Name, colourOf(extra, record.Saved.Colour), extra.Style.Width, false});
      }
    }
  } else {
    // Overlaid, a record has one colour: its entry names it, and the widths say which curve
    // is which once for all of them.
    bool anySaved = false;
    std::vector<const ExtraCurve*> extras;
    for (const OverlaidRecord& record : content.Records) {
      items.push_back({record.Label, record.Saved.Colour, record.Saved.Width, false});
      anySaved = anySaved || !record.SavedName.empty();
      for (const ExtraCurve& extra : record.Extra) {
        if (std::none_of(extras.begin(), extras.end(), [&](const ExtraCurve* e) { return e->Name == extra.Name; })) {
          extras.push_back(&extra);
        }
      }
    }
    const OverlaidRecord& first = content.Records.front();
    items.push_back({"thin line: as stored", kNeutral, first.Stored.Width, false});
    if (anySaved) items.push_back({"wide line: " + content.SavedLegend, kNeutral, first.Saved.Width, false});
    for (const ExtraCurve* extra : extras) {
      items.push_back({extra->Name, colourOf(*extra, kNeutral), extra->Style.Width, false});
    }
  }
  const auto any = [&content](ChannelRisk risk) {
    return std::any_of(content.Records.begin(), content.Records.end(), [risk](const OverlaidRecord& record) {
      return std::any_of(record.Content.Marks.begin(), record.Content.Marks.end(),
                         [risk](const ChannelMark& mark) { return mark.Risk == risk; });
    });
  };
  if (any(ChannelRisk::Near)) items.push_back({kNearName, kNearMarkColour, 1.0, true});
  if (any(ChannelRisk::Fails)) items.push_back({kFailName, kFailMarkColour, 1.0, true});
  return items;
}

// One curve of a record as the counts' frame shows it.
struct CountCurve {
  std::string Name;
  const std::vector<std::int32_t>* Counts = nullptr;
  std::uint32_t Colour = 0;
  double Width = 1.0;
  double Divisor = 1.0;
};

class SceneBuilder {
 public:
  SceneBuilder(const OverlayContent& content, const SceneOptions& options, const TextMeasure& measure)
      : Content(content), Options(options), Measure(measure), Line(measure.LineHeight({})) {}

  PlotScene Build();

 private:
  void Text(std::string text, ScenePoint at, TextAlign align, TextAlign vAlign, SceneFont font = {},
            bool upright = false) {
    Scene.Items.emplace_back(SceneText{std::move(text), at, align, vAlign, upright, font, Options.Palette.Text});
  }
  void Segment(ScenePoint from, ScenePoint to, std::uint32_t colour) {
    Scene.Items.emplace_back(ScenePolyline{{from, to}, colour, 1.0});
  }
  double LayOutLegend(double top);
  void PrepareCurves();
  void CountAxis();
  void DrawAxes(const FrameMapping& mapping, const SceneAxis& x, const SceneAxis& y, bool xTitle);
  void DrawCounts();
  void DrawChange();
  std::vector<ScenePoint> Pixels(const FrameMapping& mapping, const std::vector<CurvePoint>& points,
                                 double divisor) const;

  const OverlayContent& Content;
  const SceneOptions& Options;
  const TextMeasure& Measure;
  const double Line;
  PlotScene Scene;
  bool HasCurves = false;
  bool HasChange = false;
  // Per record: its saved curve, its further ones, its stored one, in the order drawn.
  std::vector<std::vector<CountCurve>> Curves;
};

double SceneBuilder::LayOutLegend(double top) {
  const double left = kGap;
  const double right = std::max(left + kSampleWidth + kSampleSpace + 1.0, Scene.Width - kGap);
  double x = left;
  double rowTop = top;
  double rowHeight = 0.0;
  const double textWidth = right - left - kSampleWidth - kSampleSpace;
  for (LegendItem& item : LegendItems(Content)) {
    const double width = kSampleWidth + kSampleSpace + Measure.Width(item.Name, {});
    if (x > left && x + width > right) {
      x = left;
      rowTop += rowHeight + kLineSpacing;
      rowHeight = 0.0;
    }
    // A name too long for a line of its own is broken between its words, never cut.
    const std::vector<std::string> lines =
        width > right - left ? Wrapped(item.Name, textWidth, {}, Measure) : std::vector<std::string>{item.Name};
    double widest = 0.0;
    for (const std::string& line : lines) widest = std::max(widest, Measure.Width(line, {}));
    const double height = Line * static_cast<double>(lines.size());
    SceneLegendEntry entry{item.Name, {x, rowTop, x + kSampleWidth, rowTop + Line},
                           {x + kSampleWidth + kSampleSpace, rowTop, x + kSampleWidth + kSampleSpace + widest,
                            rowTop + height}};
    const double middle = rowTop + Line / 2.0;
    if (item.Mark) {
      Scene.Items.emplace_back(SceneMark{{x + kSampleWidth / 2.0, middle},
                                         item.Colour == kFailMarkColour ? ChannelRisk::Fails : ChannelRisk::Near,
                                         item.Colour, kMarkRadius});
    } else {
      Scene.Items.emplace_back(ScenePolyline{{{x, middle}, {x + kSampleWidth, middle}}, item.Colour, item.Width});
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Text(lines[i], {entry.Label.Left, rowTop + Line * static_cast<double>(i)}, TextAlign::Start, TextAlign::Start);
    }
    Scene.Legend.push_back(std::move(entry));
    rowHeight = std::max(rowHeight, height);
    x += kSampleWidth + kSampleSpace + widest + kEntrySpacing;
  }
  return rowHeight > 0.0 ? rowTop + rowHeight : top;
}

void SceneBuilder::PrepareCurves() {
  for (const OverlaidRecord& record : Content.Records) {
    std::vector<CountCurve> curves;
    if (!record.Counts.Saved.empty()) curves.push_back({"as saved", &record.Counts.Saved, record.Saved.Colour, record.Saved.Width});
    for (const ExtraCurve& extra : record.Extra) {
      curves.push_back({extra.Name, &extra.Counts, extra.Style.Colour == kRecordColour ? record.Saved.Colour : extra.Style.Colour,
                        extra.Style.Width});
    }
    curves.push_back({"as stored", &record.Counts.Stored, record.Stored.Colour, record.Stored.Width});
    if (Options.Normalised != Normalise::None) {
      for (CountCurve& curve : curves) {
        const std::vector<std::int32_t>& counts = *curve.Counts;
        if (counts.empty()) continue;
        const double divisor = Options.Normalised == Normalise::FirstChannel
                                   ? counts.front()
                                   : *std::max_element(counts.begin(), counts.end());
        if (divisor > 0.0) {
          curve.Divisor = divisor;
        } else {
          Scene.Note += "Record " + std::to_string(record.Number) + " " + curve.Name + ": its " +
                        (Options.Normalised == Normalise::FirstChannel ? "first channel" : "largest count") +
                        " is not above 0, shown as it is.\n";
        }
      }
    }
    Curves.push_back(std::move(curves));
  }
  if (!Scene.Note.empty()) Scene.Note.pop_back();
}

void SceneBuilder::CountAxis() {
  SceneAxis& axis = Scene.CountAxis;
  const bool log = Options.LogCounts;
  const bool normalised = Options.Normalised != Normalise::None;
  double highest = 0.0;
  double lowest = 0.0;
  double lowestPositive = 0.0;
  for (const std::vector<CountCurve>& curves : Curves) {
    for (const CountCurve& curve : curves) {
      for (const std::int32_t c : *curve.Counts) {
        const double value = c / curve.Divisor;
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
        if (value > 0.0 && (lowestPositive == 0.0 || value < lowestPositive)) lowestPositive = value;
      }
    }
  }
  AxisScale full = Content.CountScale;
  if (normalised) full = NiceScale(lowest, highest);
  PlotView view{Content.XScale.Low, Content.XScale.High, full.Low, full.High};
  if (log) {
    const DecadeRange decades = DecadesOf(lowestPositive, highest);
    view.YLow = decades.Low;
    view.YHigh = decades.High;
  }
  Scene.FullView = view;
  if (Options.Zoom) view = *Options.Zoom;
  std::string title = "counts";
  if (Options.Normalised == Normalise::FirstChannel) title += " / first channel";
  if (Options.Normalised == Normalise::Maximum) title += " / largest count";
  if (log) title += " (log, > 0 only)";
  axis.Shown = HasCurves;
  axis.Title = std::move(title);
  axis.Low = view.YLow;
  axis.High = view.YHigh;
  axis.Ticks = log ? DecadeTicks(view.YLow, view.YHigh, Options.Decimal)
                   : LinearTicks(full, view.YLow, view.YHigh, kMaxSteps, normalised ? kAbscissaTicks : kCountTicks,
                                 Options.Decimal);
  for (AxisTick& tick : axis.Ticks) tick.Label = GroupDigits(tick.Label, Options.Group);
  Scene.Counts.View = view;
  Scene.Counts.LogY = log;
  Scene.XAxis = {HasCurves, AxisTitle(Content.Quantity), view.XLow, view.XHigh,
                 LinearTicks(Content.XScale, view.XLow, view.XHigh, kMaxSteps, kAbscissaTicks, Options.Decimal)};
  const AxisScale& change = Content.ChangeScale;
  Scene.ChangeAxis = {HasCurves && HasChange, "saved / stored", change.Low, change.High,
                      LinearTicks(change, change.Low, change.High, kMaxSteps, kChangeTicks, Options.Decimal)};
  Scene.Change.View = {view.XLow, view.XHigh, change.Low, change.High};
}

void SceneBuilder::DrawAxes(const FrameMapping& mapping, const SceneAxis& x, const SceneAxis& y, bool xTitle) {
  const SceneRect& frame = mapping.Frame;
  const std::uint32_t grid = Mix(Options.Palette.Background, Options.Palette.Text, 0.12);
  const std::uint32_t line = Mix(Options.Palette.Background, Options.Palette.Text, 0.6);
  for (const AxisTick& tick : x.Ticks) {
    const double px = mapping.PixelX(tick.Value);
    Segment({px, frame.Top}, {px, frame.Bottom}, grid);
  }
  for (const AxisTick& tick : y.Ticks) {
    const double py = mapping.PixelY(tick.Value);
    Segment({frame.Left, py}, {frame.Right, py}, grid);
  }
  Scene.Items.emplace_back(SceneFrame{frame, line});
  for (const AxisTick& tick : x.Ticks) {
    const double px = mapping.PixelX(tick.Value);
    Segment({px, frame.Bottom}, {px, frame.Bottom + kTickLength}, line);
    Text(tick.Label, {px, frame.Bottom + kTickLength + 1.0}, TextAlign::Centre, TextAlign::Start);
  }
  for (const AxisTick& tick : y.Ticks) {
    const double py = mapping.PixelY(tick.Value);
    Segment({frame.Left - kTickLength, py}, {frame.Left, py}, line);
    Text(tick.Label, {frame.Left - kTickLength - 2.0, py}, TextAlign::End, TextAlign::Centre);
  }
  if (xTitle) {
    Text(x.Title, {(frame.Left + frame.Right) / 2.0, frame.Bottom + kTickLength + Line + 3.0}, TextAlign::Centre,
         TextAlign::Start);
  }
  Text(y.Title, {2.0, (frame.Top + frame.Bottom) / 2.0}, TextAlign::Centre, TextAlign::Start, {}, true);
}

std::vector<ScenePoint> SceneBuilder::Pixels(const FrameMapping& mapping, const std::vector<CurvePoint>& points,
                                             double divisor) const {
  std::vector<ScenePoint> pixels;
  pixels.reserve(points.size());
  for (const CurvePoint& point : points) {
    pixels.push_back({Clamped(mapping.PixelX(point.X)), Clamped(mapping.PixelY(point.Y / divisor))});
  }
  return pixels;
}

void SceneBuilder::DrawCounts() {
  const FrameMapping& mapping = Scene.Counts;
  const SceneRect& frame = mapping.Frame;
  // The quantity is named once, between the counts and the change view that shares it.
  DrawAxes(mapping, Scene.XAxis, Scene.CountAxis, true);
  Scene.Items.emplace_back(SceneClip{frame});
  const int columns = std::max(1, static_cast<int>(std::lround(frame.Width())));
  const PlotView& view = mapping.View;
  // Every record's wide curves first, the thin stored ones over them, so that each stays in
  // sight where they agree.
  for (const bool stored : {false, true}) {
    for (std::size_t r = 0; r < Content.Records.size(); ++r) {
      const OverlaidRecord& record = Content.Records[r];
      const ChannelAbscissa& abscissa = record.Content.Abscissa;
      for (std::size_t c = 0; c < Curves[r].size(); ++c) {
        const CountCurve& curve = Curves[r][c];
        if ((c + 1 == Curves[r].size()) != stored || curve.Counts->empty()) continue;
        const ChannelSpan span = ChannelsIn(abscissa, view.XLow, view.XHigh, curve.Counts->size());
        std::vector<ScenePoint> points =
            Pixels(mapping, CountPoints(*curve.Counts, abscissa, span, mapping.LogY, columns), curve.Divisor);
        if (!points.empty()) Scene.Items.emplace_back(ScenePolyline{std::move(points), curve.Colour, curve.Width});
      }
    }
  }
  for (std::size_t r = 0; r < Content.Records.size(); ++r) {
    const OverlaidRecord& record = Content.Records[r];
    const ChannelAbscissa& abscissa = record.Content.Abscissa;
    const std::vector<ChannelMark>& marks = record.Content.Marks;
    const ChannelSpan span = ChannelsIn(abscissa, view.XLow, view.XHigh, record.Counts.Stored.size());
    // Marks come in channel order, so those in view are one run of them.
    const auto byChannel = [](const ChannelMark& mark, std::size_t channel) { return mark.Channel < channel; };
    const auto first = std::lower_bound(marks.begin(), marks.end(), span.First, byChannel);
    const auto last = std::lower_bound(first, marks.end(), span.End, byChannel);
    if (first == last) continue;
    std::vector<ChannelMark> inView(first, last);
    const double divisor = Curves[r].back().Divisor;
    for (const ChannelMark* mark : MarksToDraw(inView, span.End - span.First, columns)) {
      const ScenePoint centre{mapping.PixelX(abscissa.At(mark->Channel)), mapping.PixelY(mark->Stored / divisor)};
      // On the frame is in view, too: the highest count stands on its top edge.
      if (!frame.Contains(centre.X, centre.Y)) continue;
      const bool fails = mark->Risk == ChannelRisk::Fails;
      Scene.Items.emplace_back(SceneMark{centre, mark->Risk,
                                         fails ? kFailMarkColour : kNearMarkColour, kMarkRadius});
      Scene.Marks.push_back({centre, r, static_cast<std::size_t>(first - marks.begin()) +
                                            static_cast<std::size_t>(mark - inView.data())});
    }
  }
  Scene.Items.emplace_back(SceneUnclip{});
}

void SceneBuilder::DrawChange() {
  const FrameMapping& mapping = Scene.Change;
  DrawAxes(mapping, Scene.XAxis, Scene.ChangeAxis, false);
  Scene.Items.emplace_back(SceneClip{mapping.Frame});
  const int columns = std::max(1, static_cast<int>(std::lround(mapping.Frame.Width())));
  for (const OverlaidRecord& record : Content.Records) {
    const ChannelAbscissa& abscissa = record.Content.Abscissa;
    const auto draw = [&](const std::vector<double>& ratios, std::uint32_t colour) {
      if (ratios.empty()) return;
      const ChannelSpan span = ChannelsIn(abscissa, mapping.View.XLow, mapping.View.XHigh, ratios.size());
      std::vector<ScenePoint> points = Pixels(mapping, RatioPoints(ratios, abscissa, span, columns), 1.0);
      if (!points.empty()) Scene.Items.emplace_back(ScenePolyline{std::move(points), colour, kChangeWidth});
    };
    if (!record.Counts.Saved.empty()) draw(record.Content.Change, record.Saved.Colour);
    for (const ExtraCurve& extra : record.Extra) {
      draw(extra.Change, extra.Style.Colour == kRecordColour ? record.Saved.Colour : extra.Style.Colour);
    }
  }
  Scene.Items.emplace_back(SceneUnclip{});
}

PlotScene SceneBuilder::Build() {
  Scene.Width = std::max(0.0, Options.Width);
  Scene.Height = std::max(0.0, Options.Height);
  HasCurves = !Content.Records.empty() && !Content.Records.front().Counts.Stored.empty();
  HasChange = std::any_of(Content.Records.begin(), Content.Records.end(), [](const OverlaidRecord& record) {
    return !record.Counts.Saved.empty() || !record.Extra.empty();
  });
  Scene.Items.emplace_back(SceneFill{{0.0, 0.0, Scene.Width, Scene.Height}, Options.Palette.Background});
  const std::size_t background = 0;

  double top = kGap / 2.0;
  if (!Options.Title.empty()) {
    const SceneFont font{true, kTitleScale};
    for (const std::string& line : Wrapped(Options.Title, Scene.Width - 2.0 * kGap, font, Measure)) {
      Text(line, {kGap, top}, TextAlign::Start, TextAlign::Start, font);
      top += Measure.LineHeight(font);
    }
    top += kLineSpacing * 2.0;
  }
  top = LayOutLegend(top);
  Scene.LegendBand = {0.0, 0.0, Scene.Width, top};
  const double countsTop = top + kGap;  // snapped below, with the other edges

  PrepareCurves();
  CountAxis();

  // Room on the left for the upright title and the widest label of either axis, so that the
  // two frames share their left edge.
  double widest = Measure.Width("0", {});
  for (const SceneAxis* axis : {&Scene.CountAxis, &Scene.ChangeAxis}) {
    for (const AxisTick& tick : axis->Ticks) widest = std::max(widest, Measure.Width(tick.Label, {}));
  }
  const double pixels = Options.PixelsPerDip > 0.0 && std::isfinite(Options.PixelsPerDip) ? Options.PixelsPerDip : 1.0;
  const auto snap = [pixels](double dips) { return std::round(dips * pixels) / pixels; };
  const double left = snap(Line + 6.0 + widest + kTickLength + 2.0);
  const double right = std::max(left, snap(Scene.Width - kRightMargin));
  const double labels = kTickLength + 1.0 + Line + 8.0;
  const double titled = kTickLength + 1.0 + 2.0 * Line + 8.0;
  const double countsBelow = titled;
  double changeHeight = 0.0;
  if (HasChange) changeHeight = std::min(std::max(Scene.Height / 4.0, kLeastChangeHeight), Scene.Height / 2.0);
  changeHeight = std::max(changeHeight, HasChange ? kGap + labels + 1.0 : 0.0);
  // A legend too tall for the height given makes the scene taller, never the counts' frame
  // lower than its least.
  Scene.Height = std::max(Scene.Height, countsTop + kLeastCountsHeight + countsBelow + changeHeight);
  std::get<SceneFill>(Scene.Items[background]).Rect.Bottom = Scene.Height;
  const double countsBottom = snap(Scene.Height - changeHeight);
  Scene.CountsArea = {0.0, 0.0, Scene.Width, countsBottom};
  Scene.CountsFrame = {left, snap(countsTop), right, snap(countsBottom - countsBelow)};
  Scene.Counts.Frame = Scene.CountsFrame;
  if (HasChange) {
    Scene.ChangeFrame = {left, snap(countsBottom + kGap), right, snap(Scene.Height - labels)};
  } else {
    Scene.ChangeFrame = {left, countsBottom, right, countsBottom};
  }
  Scene.Change.Frame = Scene.ChangeFrame;
  if (!HasCurves) return std::move(Scene);
  DrawCounts();
  if (HasChange) DrawChange();
  return std::move(Scene);
}

}  // namespace

PlotScene BuildPlotScene(const OverlayContent& content, const SceneOptions& options, const TextMeasure& measure) {
  return SceneBuilder(content, options, measure).Build();
}

PlotScene BuildExportScene(const OverlayContent& content, SceneOptions options, const ExportSource& source,
                           const TextMeasure& measure) {
  options.Title = ExportTitle(source);
  return BuildPlotScene(content, options, measure);
}

double FrameMapping::PixelX(double x) const {
  const double span = View.XHigh - View.XLow;
  return span == 0.0 ? Frame.Left : Frame.Left + (x - View.XLow) / span * Frame.Width();
}

double FrameMapping::PixelY(double y) const {
  const double low = LogY ? std::log10(View.YLow) : View.YLow;
  const double high = LogY ? std::log10(View.YHigh) : View.YHigh;
  const double value = LogY ? std::log10(y) : y;
  return high == low ? Frame.Bottom : Frame.Bottom - (value - low) / (high - low) * Frame.Height();
}

double FrameMapping::ValueX(double pixel) const {
  const double width = Frame.Width();
  return width == 0.0 ? View.XLow : View.XLow + (pixel - Frame.Left) / width * (View.XHigh - View.XLow);
}

double FrameMapping::ValueY(double pixel) const {
  const double low = LogY ? std::log10(View.YLow) : View.YLow;
  const double high = LogY ? std::log10(View.YHigh) : View.YHigh;
  const double height = Frame.Height();
  const double value = height == 0.0 ? low : low + (Frame.Bottom - pixel) / height * (high - low);
  return LogY ? std::pow(10.0, value) : value;
}

bool PlotZoom::Back() {
  if (Views.empty()) return false;
  Views.pop_back();
  return true;
}

std::optional<PlotView> PlotZoom::Current() const {
  if (Views.empty()) return std::nullopt;
  return Views.back();
}

std::optional<PlotView> BandView(const FrameMapping& mapping, ScenePoint from, ScenePoint to, double leastBand) {
  const SceneRect& frame = mapping.Frame;
  const auto clampX = [&frame](double x) { return std::clamp(x, frame.Left, std::max(frame.Left, frame.Right)); };
  const auto clampY = [&frame](double y) { return std::clamp(y, frame.Top, std::max(frame.Top, frame.Bottom)); };
  const double left = clampX(std::min(from.X, to.X));
  const double right = clampX(std::max(from.X, to.X));
  const double top = clampY(std::min(from.Y, to.Y));
  const double bottom = clampY(std::max(from.Y, to.Y));
  if (right - left < leastBand || bottom - top < leastBand) return std::nullopt;
  return PlotView{mapping.ValueX(left), mapping.ValueX(right), mapping.ValueY(bottom), mapping.ValueY(top)};
}

std::string ExportTitle(const ExportSource& source) {
  const std::string name = std::filesystem::path(source.FileName).filename().string();
  return name + ", record " + std::to_string(source.Record) + ", " + OutputSettingsText(source);
}

std::optional<SceneMarkHit> MarkNear(const PlotScene& scene, ScenePoint at, double reach) {
  std::optional<SceneMarkHit> nearest;
  double best = reach * reach;
  for (const SceneMarkHit& mark : scene.Marks) {
    const double dx = mark.Centre.X - at.X;
    const double dy = mark.Centre.Y - at.Y;
    const double distance = dx * dx + dy * dy;
    if (distance <= best) {
      nearest = mark;
      best = distance;
    }
  }
  return nearest;
}

std::string MarkTip(const OverlayContent& content, const SceneMarkHit& hit) {
  if (hit.Record >= content.Records.size()) return {};
  const std::vector<ChannelMark>& marks = content.Records[hit.Record].Content.Marks;
  if (hit.Mark >= marks.size()) return {};
  return OverlayMarkText(content, hit.Record, marks[hit.Mark]);
}

std::string SceneReadout(const OverlayContent& content, const PlotScene& scene, ScenePoint at,
                         std::string_view decimal) {
  for (const FrameMapping* mapping : {&scene.Counts, &scene.Change}) {
    if (!mapping->Frame.Empty() && mapping->Frame.Contains(at.X, at.Y)) {
      return OverlayReadout(content, mapping->ValueX(at.X), decimal);
    }
  }
  return {};
}

}  // namespace binx::app
