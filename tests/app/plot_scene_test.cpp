#include "app/overlay_content.h"
#include "app/plot_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace binx::app {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Ge;
using ::testing::IsEmpty;
using ::testing::Le;
using ::testing::Not;
using ::testing::SizeIs;

// Every character 7 pixels wide (bold 8), a line 13 high, scaled with the font: a font with
// fixed widths makes the layout's arithmetic checkable by hand.
class FixedMeasure final : public TextMeasure {
 public:
  double Width(std::string_view text, const SceneFont& font) const override {
    double characters = 0;
    for (const char c : text) {
      if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
    }
    return characters * (font.Bold ? 8.0 : 7.0) * font.Scale;
  }
  double LineHeight(const SceneFont& font) const override { return 13.0 * font.Scale; }
};

const FixedMeasure kMeasure;

// A record of counts: a decay in seconds, or with ramp a glow curve from 0 to 500 °C.
RecordCounts Counts(std::vector<std::int32_t> stored, std::vector<std::int32_t> saved = {}, bool ramp = false) {
  RecordCounts counts;
  counts.Header.MeasType = ramp ? 0 : 2;
  counts.Header.PointCount = static_cast<std::int32_t>(stored.size());
  counts.Header.RangeStart = 0.0F;
  counts.Header.RangeEnd = 500.0F;
  counts.Time.Seconds = 0.01;
  counts.Stored = std::move(stored);
  counts.Saved = std::move(saved);
  return counts;
}

std::vector<std::int32_t> Ramp(std::size_t n, std::int32_t first, std::int32_t step) {
  std::vector<std::int32_t> counts(n);
  for (std::size_t i = 0; i < n; ++i) counts[i] = first + static_cast<std::int32_t>(i) * step;
  return counts;
}

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& tick : ticks) labels.push_back(tick.Label);
  return labels;
}

template <typename Item>
std::vector<Item> ItemsOf(const PlotScene& scene) {
  std::vector<Item> items;
  for (const SceneItem& item : scene.Items) {
    if (const Item* it = std::get_if<Item>(&item)) items.push_back(*it);
  }
  return items;
}

std::vector<std::string> Texts(const PlotScene& scene) {
  std::vector<std::string> texts;
  for (const SceneText& text : ItemsOf<SceneText>(scene)) texts.push_back(text.Text);
  return texts;
}

std::vector<std::string> LegendNames(const PlotScene& scene) {
  std::vector<std::string> names;
  for (const SceneLegendEntry& entry : scene.Legend) names.push_back(entry.Name);
  return names;
}

// The polylines drawn between the counts' clip and its end, in order.
std::vector<ScenePolyline> CurvesIn(const PlotScene& scene, const SceneRect& frame) {
  std::vector<ScenePolyline> curves;
  bool inside = false;
  for (const SceneItem& item : scene.Items) {
    if (const auto* clip = std::get_if<SceneClip>(&item)) inside = clip->Rect == frame;
    if (std::holds_alternative<SceneUnclip>(item)) inside = false;
    if (const auto* line = std::get_if<ScenePolyline>(&item); line != nullptr && inside) curves.push_back(*line);
  }
  return curves;
}

struct AxisCase {
  const char* Name;
  std::vector<std::int32_t> Stored;
  bool Log;
  Normalise Normalised;
  std::string Decimal;
  std::string Group;
  std::string Title;
  std::vector<std::string> CountLabels;
};

void PrintTo(const AxisCase& row, std::ostream* out) { *out << row.Name; }

class PlotSceneAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(PlotSceneAxes, CountsOnRoundTicksWithTheirDigitsGrouped) {
  const AxisCase& row = GetParam();
  const OverlayContent content = MakeOverlayContent({{1, Counts(row.Stored)}}, std::nullopt, row.Decimal, "");
  SceneOptions options;
  options.LogCounts = row.Log;
  options.Normalised = row.Normalised;
  options.Decimal = row.Decimal;
  options.Group = row.Group;
  const PlotScene scene = BuildPlotScene(content, options, kMeasure);
  EXPECT_TRUE(scene.CountAxis.Shown);
  EXPECT_EQ(scene.CountAxis.Title, row.Title);
  EXPECT_THAT(Labels(scene.CountAxis.Ticks), ElementsAreArray(row.CountLabels));
  // Every label is drawn, left of the frame, and so is the title.
  const std::vector<std::string> texts = Texts(scene);
  for (const std::string& label : row.CountLabels) EXPECT_THAT(texts, Contains(label));
  EXPECT_THAT(texts, Contains(row.Title));
  EXPECT_THAT(texts, Contains(AxisTitle(XQuantity::Seconds)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlotSceneAxes,
    ::testing::Values(
        AxisCase{"BrightCounts", {0, 1234567, 2000000}, false, Normalise::None, ".", ",", "counts",
                 {"0", "500,000", "1,000,000", "1,500,000", "2,000,000"}},
        AxisCase{"GermanGrouping", {0, 1234567, 2000000}, false, Normalise::None, ",", ".", "counts",
                 {"0", "500.000", "1.000.000", "1.500.000", "2.000.000"}},
        AxisCase{"NoGrouping", {0, 1234567, 2000000}, false, Normalise::None, ".", "", "counts",
                 {"0", "500000", "1000000", "1500000", "2000000"}},
        AxisCase{"DimCounts", {3, 97, 40}, false, Normalise::None, ".", ",", "counts",
                 {"0", "20", "40", "60", "80", "100"}},
        AxisCase{"LogDecades", {5, 12000, 700}, true, Normalise::None, ".", ",", "counts (log, > 0 only)",
                 {"1", "10", "100", "1,000", "10,000", "100,000"}},
        AxisCase{"OverTheFirstChannel", {200, 100, 50, 25}, false, Normalise::FirstChannel, ".", ",",
                 "counts / first channel", {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        AxisCase{"OverTheLargest", {100, 400, 200}, false, Normalise::Maximum, ",", ".", "counts / largest count",
                 {"0", "0,2", "0,4", "0,6", "0,8", "1"}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.Name); });

TEST(PlotSceneNormalised, EachCurveOverItsOwnFirstChannelOrMaximum) {
  const OverlayContent content = MakeOverlayContent(
      {{1, Counts({1000, 500, 250}, {1100, 560, 260})}, {2, Counts({40, 80, 10}, {40, 81, 10})}}, std::nullopt, ".",
      "as saved");
  for (const Normalise normalised : {Normalise::FirstChannel, Normalise::Maximum}) {
    SceneOptions options;
    options.Normalised = normalised;
    const PlotScene scene = BuildPlotScene(content, options, kMeasure);
    const std::vector<ScenePolyline> curves = CurvesIn(scene, scene.CountsFrame);
    ASSERT_THAT(curves, SizeIs(4));
    for (const ScenePolyline& curve : curves) {
      ASSERT_THAT(curve.Points, SizeIs(3));
      std::vector<double> values;
      for (const ScenePoint& point : curve.Points) values.push_back(scene.Counts.ValueY(point.Y));
      // Each curve on its own, whatever its brightness: at 1 where it is divided by itself.
      const double reference =
          normalised == Normalise::FirstChannel ? values.front() : *std::max_element(values.begin(), values.end());
      EXPECT_NEAR(reference, 1.0, 1e-9);
    }
    EXPECT_THAT(scene.Note, IsEmpty());
  }
  // A first channel of 0 cannot be divided by: that curve stays as it is, and the plot says so.
  SceneOptions options;
  options.Normalised = Normalise::FirstChannel;
  const PlotScene zero =
      BuildPlotScene(MakeOverlayContent({{7, Counts({0, 5, 3})}}, std::nullopt, ".", ""), options, kMeasure);
  EXPECT_EQ(zero.Note, "Record 7 as stored: its first channel is not above 0, shown as it is.");
}

// Records with a place each, and marks of both kinds on the first.
OverlayContent Overlay(std::size_t records, bool marks) {
  std::vector<OverlayInput> inputs;
  for (std::size_t i = 0; i < records; ++i) {
    // 0.01 s a channel at 1 µs: 6,000 counts load the correction to 0.6, 20,000 past 1.
    std::vector<std::int32_t> stored = Ramp(20, 1000 + static_cast<std::int32_t>(i) * 10, 100);
    if (marks && i == 0) {
      stored[5] = 6000;
      stored[9] = 20000;
    }
    std::vector<std::int32_t> saved = stored;
    for (std::int32_t& c : saved) c += c / 50;
    inputs.push_back({static_cast<std::int64_t>(12 + i), Counts(stored, saved),
                      RecordPlace{static_cast<std::int32_t>(i + 1), 3, 40 + static_cast<std::int32_t>(i)},
                      {}});
  }
  return MakeOverlayContentOf(std::move(inputs), 1e-6, ".", "as saved with 1 ns");
}

struct LegendCase {
  const char* Name;
  std::size_t Records;
  double Width;
  double Height;
};

void PrintTo(const LegendCase& row, std::ostream* out) { *out << row.Name; }

class PlotSceneLegend : public ::testing::TestWithParam<LegendCase> {};

TEST_P(PlotSceneLegend, NamesEveryRecordWholeAndLeavesThePlotItsRoom) {
  const LegendCase& row = GetParam();
  const OverlayContent content = Overlay(row.Records, true);
  SceneOptions options;
  options.Width = row.Width;
  options.Height = row.Height;
  const PlotScene scene = BuildPlotScene(content, options, kMeasure);
  std::vector<std::string> expected;
  if (row.Records == 1) {
    expected = {"as stored", "as saved with 1 ns"};
  } else {
    for (std::size_t i = 0; i < row.Records; ++i) {
      expected.push_back("record " + std::to_string(12 + i) + " (position " + std::to_string(i + 1) +
                         ", run 3, set " + std::to_string(40 + i) + ")");
    }
    expected.push_back("thin line: as stored");
    expected.push_back("wide line: as saved with 1 ns");
  }
  expected.push_back("near the limit");
  expected.push_back("correction fails");
  EXPECT_THAT(LegendNames(scene), ElementsAreArray(expected));

  // Each name is drawn whole, on lines that put it together again; none ends in a cut.
  std::string drawn;
  for (const std::string& text : Texts(scene)) drawn += text + "\n";
  for (const std::string& name : expected) {
    std::string joined;
    for (const SceneText& text : ItemsOf<SceneText>(scene)) {
      const SceneLegendEntry* entry = nullptr;
      for (const SceneLegendEntry& e : scene.Legend) {
        if (e.Name == name) entry = &e;
      }
      ASSERT_NE(entry, nullptr);
      if (entry->Label.Contains(text.At.X, text.At.Y) && text.At.Y < entry->Label.Bottom) {
        joined += joined.empty() ? text.Text : " " + text.Text;
      }
    }
    EXPECT_EQ(joined, name);
  }
  EXPECT_THAT(drawn, Not(::testing::HasSubstr("\xE2\x80\xA6")));

  for (std::size_t i = 0; i < scene.Legend.size(); ++i) {
    const SceneLegendEntry& entry = scene.Legend[i];
    EXPECT_THAT(entry.Label.Right, Le(scene.Width)) << entry.Name;
    EXPECT_THAT(entry.Sample.Left, Ge(0.0)) << entry.Name;
    EXPECT_THAT(entry.Label.Bottom, Le(scene.LegendBand.Bottom)) << entry.Name;
    EXPECT_FALSE(entry.Label.Overlaps(scene.CountsFrame)) << entry.Name;
    for (std::size_t j = i + 1; j < scene.Legend.size(); ++j) {
      EXPECT_FALSE(entry.Label.Overlaps(scene.Legend[j].Label)) << entry.Name << " / " << scene.Legend[j].Name;
      EXPECT_FALSE(entry.Label.Overlaps(scene.Legend[j].Sample)) << entry.Name << " / " << scene.Legend[j].Name;
    }
  }
  // The counts keep a frame of their own below the legend, however many lines it takes.
  EXPECT_THAT(scene.CountsFrame.Top, Ge(scene.LegendBand.Bottom));
  EXPECT_THAT(scene.CountsFrame.Height(), Ge(120.0));
  EXPECT_THAT(scene.Height, Ge(row.Height));
  EXPECT_THAT(scene.ChangeFrame.Top, Ge(scene.CountsFrame.Bottom));
  EXPECT_THAT(scene.ChangeFrame.Bottom, Le(scene.Height));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlotSceneLegend,
    ::testing::Values(LegendCase{"OneRecordWide", 1, 900, 500}, LegendCase{"OneRecordNarrow", 1, 150, 400},
                      LegendCase{"EightRecordsWide", 8, 1200, 700}, LegendCase{"EightRecordsNarrow", 8, 320, 486},
                      LegendCase{"EightRecordsTiny", 8, 120, 200}),
    [](const ::testing::TestParamInfo<LegendCase>& info) { return std::string(info.param.Name); });

TEST(PlotSceneMarks, EveryKindDrawnIsNamedInTheLegendAndTellsItsReason) {
  const OverlayContent content = Overlay(2, true);
  const PlotScene scene = BuildPlotScene(content, {}, kMeasure);
  std::vector<ChannelRisk> kinds;
  for (const SceneMark& mark : ItemsOf<SceneMark>(scene)) {
    if (scene.CountsFrame.Contains(mark.Centre.X, mark.Centre.Y)) kinds.push_back(mark.Kind);
  }
  ASSERT_THAT(kinds, Contains(ChannelRisk::Fails));
  ASSERT_THAT(kinds, Contains(ChannelRisk::Near));
  EXPECT_THAT(LegendNames(scene), AllOf(Contains("correction fails"), Contains("near the limit")));
  ASSERT_THAT(scene.Marks, SizeIs(2));
  for (const SceneMarkHit& hit : scene.Marks) {
    const std::optional<SceneMarkHit> near = MarkNear(scene, {hit.Centre.X + 3.0, hit.Centre.Y - 2.0});
    ASSERT_TRUE(near.has_value());
    EXPECT_EQ(near->Mark, hit.Mark);
    const ChannelMark& mark = content.Records.at(hit.Record).Content.Marks.at(hit.Mark);
    EXPECT_EQ(MarkTip(content, *near), "record 12, " + MarkText(mark));
    // The mark stands on the stored count of its channel.
    EXPECT_NEAR(scene.Counts.ValueY(hit.Centre.Y), mark.Stored, 1e-6 * mark.Stored);
    EXPECT_NEAR(scene.Counts.ValueX(hit.Centre.X), content.Records[0].Content.Abscissa.At(mark.Channel), 1e-9);
  }
  EXPECT_FALSE(MarkNear(scene, {scene.CountsFrame.Left + 1.0, scene.CountsFrame.Top + 1.0}).has_value());
  // Without marks, no mark kind is named.
  EXPECT_THAT(LegendNames(BuildPlotScene(Overlay(2, false), {}, kMeasure)),
              AllOf(Not(Contains("correction fails")), Not(Contains("near the limit"))));
}

TEST(PlotSceneExtraCurves, ASecondDeadTimeIsDrawnNamedAndInTheChangeView) {
  std::vector<OverlayInput> inputs;
  inputs.push_back({3, Counts({100, 200, 300}, {101, 202, 303}), std::nullopt, {}});
  inputs[0].Extra.push_back({"as corrected with 30 ns", {102, 204, 306}, {0x123456, 2.0}, {}});
  inputs[0].Extra.push_back({"as uncorrected", {100, 200, 300}, {kRecordColour, 1.0}, {}});
  const OverlayContent content = MakeOverlayContentOf(std::move(inputs), std::nullopt, ".", "as saved");
  const PlotScene scene = BuildPlotScene(content, {}, kMeasure);
  EXPECT_THAT(LegendNames(scene),
              ElementsAre("as stored", "as saved", "as corrected with 30 ns", "as uncorrected"));
  const auto colours = [](const std::vector<ScenePolyline>& curves) {
    std::vector<std::uint32_t> found;
    for (const ScenePolyline& curve : curves) found.push_back(curve.Colour);
    return found;
  };
  const std::uint32_t own = content.Records[0].Saved.Colour;
  // The wide ones first, the stored one thin over them; the record's colour where asked.
  EXPECT_THAT(colours(CurvesIn(scene, scene.CountsFrame)),
              ElementsAre(own, 0x123456u, own, content.Records[0].Stored.Colour));
  EXPECT_THAT(colours(CurvesIn(scene, scene.ChangeFrame)), ElementsAre(own, 0x123456u, own));
  const std::vector<ScenePolyline> change = CurvesIn(scene, scene.ChangeFrame);
  ASSERT_THAT(change, SizeIs(3));
  ASSERT_THAT(change[1].Points, Not(IsEmpty()));
  EXPECT_NEAR(scene.Change.ValueY(change[1].Points[0].Y), 1.02, 1e-9);
}

TEST(PlotSceneFrames, TheChangeViewSharesTheCountsXAxisExactly) {
  // Labels of very different widths on the two vertical axes: the counts' wider, then the
  // change's.
  const OverlayContent bright =
      MakeOverlayContent({{1, Counts(Ramp(50, 100000, 20000), Ramp(50, 100500, 20100))}}, std::nullopt, ".", "saved");
  const OverlayContent dim = MakeOverlayContent({{1, Counts({3, 5, 8, 2}, {3, 6, 8, 2})}}, std::nullopt, ".", "saved");
  struct Row {
    const OverlayContent* Content;
    std::optional<PlotView> Zoom;
  };
  for (const Row& row : {Row{&bright, std::nullopt}, Row{&bright, PlotView{0.1, 0.3, 0, 1e6}}, Row{&dim, std::nullopt}}) {
    const OverlayContent& content = *row.Content;
    SceneOptions options;
    options.Zoom = row.Zoom;
    const PlotScene scene = BuildPlotScene(content, options, kMeasure);
    ASSERT_FALSE(scene.ChangeFrame.Empty());
    EXPECT_EQ(scene.ChangeFrame.Left, scene.CountsFrame.Left);
    EXPECT_EQ(scene.ChangeFrame.Right, scene.CountsFrame.Right);
    for (const double x : {scene.XAxis.Low, (scene.XAxis.Low + scene.XAxis.High) / 2, scene.XAxis.High}) {
      EXPECT_EQ(scene.Change.PixelX(x), scene.Counts.PixelX(x));
    }
    EXPECT_EQ(scene.Change.View.XLow, scene.Counts.View.XLow);
    EXPECT_EQ(scene.Change.View.XHigh, scene.Counts.View.XHigh);
    // Every label of both axes fits left of the shared edge.
    for (const SceneText& text : ItemsOf<SceneText>(scene)) {
      if (text.Align == TextAlign::End) {
        EXPECT_THAT(text.At.X - kMeasure.Width(text.Text, text.Font), Ge(0.0));
      }
    }
    EXPECT_EQ(scene.ChangeAxis.Title, "saved / stored");
  }
}

TEST(PlotSceneFrames, ReadOutAndTipsComeFromThePointsUnderThePointer) {
  const OverlayContent content = MakeOverlayContent({{1, Counts({10, 20, 30, 40}, {11, 21, 31, 41})}}, std::nullopt,
                                                    ".", "saved");
  const PlotScene scene = BuildPlotScene(content, {}, kMeasure);
  const double x = scene.Counts.PixelX(content.Records[0].Content.Abscissa.At(2));
  EXPECT_EQ(SceneReadout(content, scene, {x, scene.CountsFrame.Top + 5}, "."),
            "channel 3 at 0.025 s: stored 30, saved 31");
  EXPECT_EQ(SceneReadout(content, scene, {x, scene.ChangeFrame.Top + 5}, "."),
            "channel 3 at 0.025 s: stored 30, saved 31");
  EXPECT_EQ(SceneReadout(content, scene, {x, scene.LegendBand.Top + 1}, "."), "");
}

TEST(PlotZoomHistory, ABandPushesItsViewAndEachBackStepReturnsOne) {
  const FrameMapping mapping{{100, 50, 500, 250}, {0, 400, 0, 2000}, false};
  const std::optional<PlotView> band = BandView(mapping, {300, 100}, {200, 200});
  ASSERT_TRUE(band.has_value());
  EXPECT_THAT(band->XLow, DoubleNear(100, 1e-9));
  EXPECT_THAT(band->XHigh, DoubleNear(200, 1e-9));
  EXPECT_THAT(band->YLow, DoubleNear(500, 1e-9));
  EXPECT_THAT(band->YHigh, DoubleNear(1500, 1e-9));
  // Clamped into the frame: no view beyond the plot's values, no negative times or counts.
  const std::optional<PlotView> past = BandView(mapping, {0, 0}, {200, 400});
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(*past, (PlotView{0, 100, 0, 2000}));
  EXPECT_FALSE(BandView(mapping, {200, 100}, {202, 200}).has_value());
  EXPECT_FALSE(BandView(mapping, {200, 100}, {300, 101}).has_value());

  PlotZoom zoom;
  EXPECT_FALSE(zoom.Current().has_value());
  EXPECT_FALSE(zoom.Back());
  zoom.Push(*band);
  zoom.Push(*past);
  EXPECT_EQ(zoom.Depth(), 2u);
  EXPECT_EQ(zoom.Current(), past);
  EXPECT_TRUE(zoom.Back());
  EXPECT_EQ(zoom.Current(), band);
  EXPECT_TRUE(zoom.Back());
  EXPECT_FALSE(zoom.Current().has_value());
  EXPECT_FALSE(zoom.Back());
  EXPECT_FALSE(zoom.Zoomed());
  zoom.Push(*band);
  zoom.Push(*past);
  zoom.Reset();
  EXPECT_FALSE(zoom.Zoomed());

  // The scene shows the zoom's view, on round ticks of the range shown.
  const OverlayContent content = MakeOverlayContent({{1, Counts(Ramp(40, 1000, 50))}}, std::nullopt, ".", "");
  SceneOptions options;
  options.Zoom = PlotView{0.105, 0.195, 1000, 3000};
  const PlotScene scene = BuildPlotScene(content, options, kMeasure);
  EXPECT_EQ(scene.XAxis.Low, 0.105);
  EXPECT_EQ(scene.XAxis.High, 0.195);
  EXPECT_THAT(Labels(scene.XAxis.Ticks), ElementsAre("0.12", "0.14", "0.16", "0.18"));
  EXPECT_THAT(Labels(scene.CountAxis.Ticks), ElementsAre("1,000", "1,500", "2,000", "2,500", "3,000"));
  EXPECT_EQ(scene.FullView, (PlotView{0, 0.4, 0, 3000}));
}

TEST(PlotSceneExport, TitleLineCountsAndChangeAtAnySize) {
  const OverlayContent content = Overlay(1, true);
  const ExportSource source{"/data/run 3.binx", 12, true, 24.7};
  EXPECT_EQ(ExportTitle(source), "run 3.binx, record 12, corrected with 24.7 ns");
  for (const auto& [width, height] : {std::pair{2400.0, 1600.0}, std::pair{800.0, 600.0}, std::pair{300.0, 150.0}}) {
    SceneOptions options;
    options.Width = width;
    options.Height = height;
    const PlotScene scene = BuildExportScene(content, options, source, kMeasure);
    EXPECT_EQ(scene.Width, width);
    EXPECT_THAT(scene.Height, Ge(height));
    const std::vector<SceneText> texts = ItemsOf<SceneText>(scene);
    ASSERT_THAT(texts, Not(IsEmpty()));
    std::string title;
    for (const SceneText& text : texts) {
      if (text.Font.Bold) title += title.empty() ? text.Text : " " + text.Text;
    }
    EXPECT_EQ(title, ExportTitle(source));
    EXPECT_FALSE(scene.ChangeFrame.Empty());
    EXPECT_THAT(CurvesIn(scene, scene.ChangeFrame), SizeIs(1));
    EXPECT_THAT(CurvesIn(scene, scene.CountsFrame), SizeIs(2));
    // The whole of the picture is its background first.
    const auto* fill = std::get_if<SceneFill>(&scene.Items.front());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Rect, (SceneRect{0, 0, scene.Width, scene.Height}));
  }
}

TEST(PlotSceneEmpty, NothingPlottedIsABackgroundAlone) {
  const PlotScene scene = BuildPlotScene(OverlayContent{}, {}, kMeasure);
  EXPECT_THAT(scene.Items, SizeIs(1));
  EXPECT_FALSE(scene.XAxis.Shown);
  EXPECT_FALSE(scene.CountAxis.Shown);
  EXPECT_FALSE(scene.ChangeAxis.Shown);
  EXPECT_TRUE(scene.ChangeFrame.Empty());
}

}  // namespace
}  // namespace binx::app
