#include "app/count_plot_content.h"
#include "app/record_counts.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::Curve;
using binx::testing::RecordFields;
using ::testing::AllOf;
using ::testing::DoubleEq;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsNan;
using ::testing::SizeIs;

// The counts of the first record of a one-record file, as the records view reads them.
RecordCounts CountsOf(const RecordFields& record, std::optional<double> outputNs) {
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, {record})), {}};
  const RecordListing listing = ListRecords(file);
  EXPECT_THAT(listing.Records, SizeIs(1));
  return ReadRecordCounts(file, listing.Records.at(0).Report, outputNs.has_value(),
                          static_cast<Extended>(outputNs.value_or(0.0)));
}

struct ScaleCase {
  double Low, High;
  int MaxSteps;
  AxisScale Expected;
};

class NiceScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(NiceScaleTest, HoldsTheRangeOnRoundSteps) {
  const ScaleCase& c = GetParam();
  const AxisScale scale = NiceScale(c.Low, c.High, c.MaxSteps);
  const double tolerance = 1e-9 * c.Expected.Step;
  EXPECT_THAT(scale, AllOf(Field(&AxisScale::Low, DoubleNear(c.Expected.Low, tolerance)),
                           Field(&AxisScale::High, DoubleNear(c.Expected.High, tolerance)),
                           Field(&AxisScale::Step, DoubleNear(c.Expected.Step, tolerance))));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, NiceScaleTest,
    ::testing::Values(ScaleCase{0, 97, 8, {0, 100, 20}},            // counts
                      ScaleCase{0, 1, 8, {0, 1, 0.2}},              // channel time
                      ScaleCase{25, 475, 8, {0, 500, 100}},         // a glow curve's temperatures
                      ScaleCase{0.999, 1.012, 6, {0.995, 1.015, 0.005}},  // a change of about 1 %
                      ScaleCase{-3, 7, 8, {-4, 8, 2}},              // negative counts as stored
                      ScaleCase{7, -3, 8, {-4, 8, 2}},              // a range reversed
                      ScaleCase{5, 5, 8, {2, 8, 1}},                // a flat curve
                      ScaleCase{0, 0, 8, {-0.6, 0.6, 0.2}},         // all zeros
                      ScaleCase{0, 2147483647.0, 8, {0, 2.5e9, 5e8}},
                      ScaleCase{0, 9, 8, {0, 10, 2}},               // 9/8 rounds up to 2
                      ScaleCase{0.5, 8.5, 8, {0, 10, 2}},           // 1 would take 9 steps
                      ScaleCase{std::nan(""), 1, 8, {0, 1, 0.5}}));  // no number

struct AbscissaCase {
  const char* Name;
  RecordFields Record;
  XQuantity Quantity;
  double FirstCentre, LastCentre;
  AxisScale XScale;
};

class AbscissaTest : public ::testing::TestWithParam<AbscissaCase> {};

TEST_P(AbscissaTest, RampTypesAgainstTemperatureOthersAgainstTime) {
  const AbscissaCase& c = GetParam();
  const RecordCounts counts = CountsOf(c.Record, 50.0);
  const PlotContent content = MakePlotContent(counts, 50e-9, ".");
  EXPECT_EQ(content.Abscissa.Quantity, c.Quantity);
  EXPECT_THAT(content.Abscissa.At(0), DoubleEq(c.FirstCentre));
  EXPECT_THAT(content.Abscissa.At(counts.Stored.size() - 1), DoubleEq(c.LastCentre));
  EXPECT_THAT(content.XScale, AllOf(Field(&AxisScale::Low, DoubleEq(c.XScale.Low)),
                                    Field(&AxisScale::High, DoubleEq(c.XScale.High)),
                                    Field(&AxisScale::Step, DoubleEq(c.XScale.Step))));
}

INSTANTIATE_TEST_SUITE_P(
    Types, AbscissaTest,
    ::testing::Values(
        AbscissaCase{"TL", Curve(0, 0, 500, 5, std::vector<std::int32_t>(250, 10)), XQuantity::Celsius, 1, 499,
                     {0, 500, 100}},
        AbscissaCase{"TLFromItsStart", Curve(0, 100, 200, 2, std::vector<std::int32_t>(100, 10)), XQuantity::Celsius,
                     100.5, 199.5, {100, 200, 20}},
        AbscissaCase{"Type5", Curve(5, 20, 60, 4, std::vector<std::int32_t>(40, 10)), XQuantity::Celsius, 20.5, 59.5,
                     {20, 60, 5}},
        AbscissaCase{"OSL", Curve(1, 0, 1, 9, {1, 2, 3, 4}), XQuantity::Seconds, 0.125, 0.875, {0, 1, 0.2}},
        // The range of a type that is not a ramp is a duration; it starts at 0 whatever its start.
        AbscissaCase{"IRSLFromTen", Curve(2, 10, 20, 1, std::vector<std::int32_t>(10, 3)), XQuantity::Seconds, 0.5,
                     9.5, {0, 10, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChangeRatiosTest, SavedOverStoredWhereStoredIsNotZero) {
  EXPECT_THAT(ChangeRatios({0, 1000, 200, -4}, {5, 1005, 200, -6}),
              ElementsAre(IsNan(), DoubleEq(1.005), DoubleEq(1.0), DoubleEq(1.5)));
  EXPECT_THAT(ChangeRatios({10, 20}, {}), ElementsAre(IsNan(), IsNan()));
  EXPECT_THAT(ChangeRatios({}, {}), IsEmpty());
}

TEST(PlotContentTest, AChangeBelowOnePercentFillsTheChangeScale) {
  // 0.25 s a channel at 24.7 ns: 1000 counts gain 0.01 %, 40000 gain 0.4 %.
  const RecordCounts counts = CountsOf(Curve(1, 0, 1, 1, {1000, 40000, 0, 7}), 24.7);
  ASSERT_THAT(counts.Saved, ElementsAre(1000, 40159, 0, 7));
  const PlotContent content = MakePlotContent(counts, 24.7e-9, ".");
  EXPECT_THAT(content.Change, ElementsAre(DoubleEq(1.0), DoubleEq(40159.0 / 40000.0), IsNan(), DoubleEq(1.0)));
  EXPECT_LE(content.ChangeScale.Low, 1.0);
  EXPECT_GE(content.ChangeScale.High, 40159.0 / 40000.0);
  // 0.4 % spans at least a third of the scale.
  EXPECT_LE(content.ChangeScale.High - content.ChangeScale.Low, 0.012);
  EXPECT_LE(content.ChangeScale.Step, 0.002);
  EXPECT_THAT(content.CountScale, AllOf(Field(&AxisScale::Low, DoubleEq(0)), Field(&AxisScale::High, DoubleEq(50000)),
                                        Field(&AxisScale::Step, DoubleEq(10000))));
}

TEST(PlotContentTest, NoChangeStillHasAFineScaleAroundOne) {
  const PlotContent content = MakePlotContent(CountsOf(Curve(1, 0, 1, 1, {5, 6}), std::nullopt), std::nullopt, ".");
  EXPECT_LE(content.ChangeScale.Low, 0.999);
  EXPECT_GE(content.ChangeScale.High, 1.001);
  EXPECT_LE(content.ChangeScale.High - content.ChangeScale.Low, 0.01);
  EXPECT_THAT(content.Marks, IsEmpty());
}

struct ChannelAtCase {
  ChannelAbscissa Abscissa;
  double X;
  std::optional<std::size_t> Channel;
};

class ChannelAtTest : public ::testing::TestWithParam<ChannelAtCase> {};

TEST_P(ChannelAtTest, TheChannelWhoseSpanHoldsX) {
  const ChannelAtCase& c = GetParam();
  EXPECT_EQ(ChannelAt(c.Abscissa, c.X, 4), c.Channel);
}

// Four channels of 2 °C from 100 °C, and of 0.25 s from 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, ChannelAtTest,
    ::testing::Values(ChannelAtCase{{XQuantity::Celsius, 100, 2}, 100.0, 0}, ChannelAtCase{{XQuantity::Celsius, 100, 2}, 101.9, 0},
                      ChannelAtCase{{XQuantity::Celsius, 100, 2}, 102.0, 1}, ChannelAtCase{{XQuantity::Celsius, 100, 2}, 107.9, 3},
                      ChannelAtCase{{XQuantity::Celsius, 100, 2}, 108.0, std::nullopt},
                      ChannelAtCase{{XQuantity::Celsius, 100, 2}, 99.9, std::nullopt},
                      ChannelAtCase{{XQuantity::Seconds, 0, 0.25}, 0.6, 2},
                      ChannelAtCase{{XQuantity::Seconds, 0, 0}, 0.0, std::nullopt},
                      ChannelAtCase{{XQuantity::Seconds, 0, 0.25}, std::nan(""), std::nullopt}));

TEST(ReadoutTextTest, NamesTheChannelItsPlaceAndBothCounts) {
  RecordCounts counts;
  counts.Stored = {10, 20, 30};
  counts.Saved = {11, 22, 33};
  EXPECT_EQ(ReadoutText({XQuantity::Celsius, 100, 2.5}, counts, 1, ","), "channel 2 at 103,8 °C: stored 20, saved 22");
  EXPECT_EQ(ReadoutText({XQuantity::Seconds, 0, 0.25}, counts, 0, "."), "channel 1 at 0.125 s: stored 10, saved 11");
  counts.Saved.clear();
  EXPECT_EQ(ReadoutText({XQuantity::Seconds, 0, 0.25}, counts, 2, "."), "channel 3 at 0.625 s: stored 30, saved -");
}

enum class Expect { Unmarked, Near, Fails };

struct MarkCase {
  const char* Name;
  std::int32_t Count;
  std::uint8_t DTenabled;
  float OwnDeadTime;
  std::optional<double> OutputNs;
  Expect Mark;
  const char* Reason;
};

class MarkChannelsTest : public ::testing::TestWithParam<MarkCase> {};

// 0.25 s a channel; at 100 ns the load is count × 4e-7.
TEST_P(MarkChannelsTest, MarksWhatTheRewriteRefusesOrNearlyDoes) {
  const MarkCase& c = GetParam();
  RecordFields record = Curve(1, 0, 1, 1, {10, c.Count, 20, 30});
  record.DTenabled = c.DTenabled;
  record.DeadTime = c.OwnDeadTime;
  const RecordCounts counts = CountsOf(record, c.OutputNs);
  const std::optional<double> output =
      c.OutputNs ? std::optional<double>(*c.OutputNs * 1e-9) : std::optional<double>();
  const std::vector<ChannelMark> marks = MarkChannels(counts, output, ",");
  // What is marked as failing is what makes the save fail.
  EXPECT_EQ(counts.RewriteError.has_value(), c.Mark == Expect::Fails);
  if (c.Mark == Expect::Unmarked) {
    EXPECT_THAT(marks, IsEmpty());
    return;
  }
  ASSERT_THAT(marks, SizeIs(1));
  EXPECT_EQ(marks[0].Channel, 1U);
  EXPECT_EQ(marks[0].Stored, c.Count);
  EXPECT_EQ(marks[0].Risk, c.Mark == Expect::Fails ? ChannelRisk::Fails : ChannelRisk::Near);
  if (std::string_view(c.Name) == "ExactlyHalf") {
    EXPECT_EQ(marks[0].Load, NearLoad) << "the row is on the boundary";
  }
  EXPECT_EQ(MarkText(marks[0]), "channel 2: " + std::to_string(c.Count) + " counts; " + c.Reason);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, MarkChannelsTest,
    ::testing::Values(
        MarkCase{"WellBelow", 1000000, 0, 0, 100.0, Expect::Unmarked, ""},
        MarkCase{"Near", 1300000, 0, 0, 100.0, Expect::Near,
                 "count rate × dead time is 0,52: the correction at least doubles the count"},
        // 1250000 × 1e-7 rounds to 0.125 exactly, a load of 0.5 exactly: the count is doubled.
        MarkCase{"ExactlyHalf", 1250000, 0, 0, 100.0, Expect::Near,
                 "count rate × dead time is 0,50: the correction at least doubles the count"},
        MarkCase{"JustBelowHalf", 1249999, 0, 0, 100.0, Expect::Unmarked, ""},
        MarkCase{"AtOrAboveOne", 2600000, 0, 0, 100.0, Expect::Fails,
                 "count rate × dead time is 1,04, 1 or more: the correction has no finite value"},
        MarkCase{"BeyondA32BitCount", 2499900, 0, 0, 100.0, Expect::Fails,
                 "the corrected count, 62497500000, is beyond a 32-bit count"},
        // Undone with its own 50 ns first: 3000000 was 1875000 uncorrected, a load of 0.75.
        MarkCase{"CorrectedRecordUndoneFirst", 3000000, 1, 50e-9F, 100.0, Expect::Near,
                 "count rate × dead time is 0,75: the correction at least doubles the count"},
        MarkCase{"NoCorrectionApplied", 2600000, 0, 0, std::nullopt, Expect::Unmarked, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace binx::app

namespace binx::app {
namespace {

ChannelMark Marked(std::size_t channel, double load, ChannelRisk risk) { return {channel, 1000, load, risk, {}}; }

TEST(MarksToDrawTest, OneMarkOfEachRiskPerColumnTheHighestLoad) {
  // Ten channels in five columns: two channels to a column.
  const std::vector<ChannelMark> marks = {
      Marked(0, 0.6, ChannelRisk::Near), Marked(1, 0.7, ChannelRisk::Near),   // column 0: the second
      Marked(2, 1.2, ChannelRisk::Fails), Marked(3, 0.9, ChannelRisk::Near),  // column 1: both kinds
      Marked(9, 1.5, ChannelRisk::Fails),                                      // column 4 alone
  };
  std::vector<std::size_t> drawn;
  for (const ChannelMark* mark : MarksToDraw(marks, 10, 5)) drawn.push_back(mark->Channel);
  EXPECT_EQ(drawn, (std::vector<std::size_t>{1, 3, 2, 9}));

  // Room for every channel: every mark is drawn.
  EXPECT_EQ(MarksToDraw(marks, 10, 2048).size(), marks.size());
}

TEST(MarksToDrawTest, AMillionFailingChannelsDrawAsManyMarksAsThePlotHasColumns) {
  std::vector<ChannelMark> marks;
  for (std::size_t i = 0; i < 1'000'000; ++i) marks.push_back(Marked(i, 1.0 + (i == 777'777 ? 1.0 : 0.0), ChannelRisk::Fails));
  const std::vector<const ChannelMark*> drawn = MarksToDraw(marks, marks.size(), 800);
  EXPECT_LE(drawn.size(), 800U);
  EXPECT_GE(drawn.size(), 799U);
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const ChannelMark* m) { return m->Channel == 777'777; }));
}

}  // namespace
}  // namespace binx::app
