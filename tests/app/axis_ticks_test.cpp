#include "app/axis_ticks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& tick : ticks) labels.push_back(tick.Label);
  return labels;
}

struct TicksCase {
  const char* Name;
  AxisScale Full;
  double Low;
  double High;
  TickFormat Format;
  const char* Separator;
  std::vector<std::string> Expected;
};

const TicksCase kTicksCases[] = {
    {"a glow curve's temperatures in full", {0.0, 500.0, 100.0}, 0.0, 500.0, kAbscissaTicks, ".",
     {"0", "100", "200", "300", "400", "500"}},
    // 3 × 0.1 is 0.30000000000000004 in binary.
    {"channel times with a decimal comma", {0.1, 0.9, 0.1}, 0.1, 0.9, kAbscissaTicks, ",",
     {"0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7", "0,8", "0,9"}},
    {"a zoomed axis takes round ticks for what it shows", {0.0, 500.0, 100.0}, 121.5, 180.0, kAbscissaTicks, ".",
     {"130", "140", "150", "160", "170", "180"}},
    {"counts in full, no exponent", {0.0, 2e9, 5e8}, 0.0, 2e9, kCountTicks, ".",
     {"0", "500000000", "1000000000", "1500000000", "2000000000"}},
    {"the change per channel to four decimals", {0.998, 1.002, 0.001}, 0.998, 1.002, kChangeTicks, ",",
     {"0,9980", "0,9990", "1,0000", "1,0010", "1,0020"}},
    // 0.7 / 0.1 is 6.999999999999999 in binary.
    {"a zoomed edge on a tick keeps it", {0.1, 0.9, 0.1}, 0.3, 0.7, kAbscissaTicks, ".",
     {"0.3", "0.4", "0.5", "0.6", "0.7"}},
    {"an axis through zero", {-1.0, 1.0, 0.5}, -1.0, 1.0, kAbscissaTicks, ".", {"-1", "-0.5", "0", "0.5", "1"}},
    {"an axis of no width has no ticks", {0.0, 1.0, 0.5}, 2.0, 2.0, kAbscissaTicks, ".", {}},
};

void PrintTo(const TicksCase& row, std::ostream* out) { *out << row.Name; }

class LinearTicksTest : public ::testing::TestWithParam<TicksCase> {};

TEST_P(LinearTicksTest, LabelsEveryStepInView) {
  const TicksCase& row = GetParam();
  EXPECT_THAT(Labels(LinearTicks(row.Full, row.Low, row.High, 8, row.Format, row.Separator)),
              ElementsAreArray(row.Expected));
}

INSTANTIATE_TEST_SUITE_P(AxisTicks, LinearTicksTest, ::testing::ValuesIn(kTicksCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.Name; *c != '\0'; ++c) {
                             if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
                               name += *c;
                             }
                           }
                           return name;
                         });

struct DecadeCase {
  double LowestPositive;
  double Highest;
  DecadeRange Expected;
  std::vector<std::string> Labels;
};

const DecadeCase kDecadeCases[] = {
    {7.0, 2600000.0, {1.0, 1e7}, {"1", "10", "100", "1000", "10000", "100000", "1000000", "10000000"}},
    // A flat record still spans a decade.
    {1000.0, 1000.0, {1000.0, 10000.0}, {"1000", "10000"}},
    {30.0, 40000.0, {10.0, 100000.0}, {"10", "100", "1000", "10000", "100000"}},
    // No count above 0: nothing for the axis to hold, one decade from 1.
    {0.0, 0.0, {1.0, 10.0}, {"1", "10"}},
    // Ten digits write every count; the decade above the largest takes an exponent.
    {2147483647.0, 2147483647.0, {1e9, 1e10}, {"1000000000", "1e+10"}},
};

TEST(AxisTicks, LogarithmicCountAxisSpansWholeDecades) {
  for (const DecadeCase& row : kDecadeCases) {
    SCOPED_TRACE(row.Highest);
    const DecadeRange range = DecadesOf(row.LowestPositive, row.Highest);
    EXPECT_EQ(range, row.Expected);
    EXPECT_THAT(Labels(DecadeTicks(range.Low, range.High, ",")), ElementsAreArray(row.Labels));
  }
  EXPECT_THAT(DecadeTicks(0.0, 10.0, "."), IsEmpty());
}

struct GroupCase {
  const char* Label;
  const char* Group;
  const char* Expected;
};

TEST(AxisTicks, CountLabelsGroupTheirWholeDigitsInThrees) {
  const GroupCase cases[] = {
      {"0", ",", "0"},
      {"999", ",", "999"},
      {"1000", ",", "1,000"},
      {"1234567", ",", "1,234,567"},
      {"2147483647", "\u00a0", "2\u00a0147\u00a0483\u00a0647"},  // a no-break space, as French writes them
      {"-12345", ".", "-12.345"},
      {"12345,5", ".", "12.345,5"},  // the decimals stay as they are
      {"0.0001", ",", "0.0001"},
      {"1e+10", ",", "1e+10"},
      {"1234567", "", "1234567"},
  };
  for (const GroupCase& c : cases) EXPECT_EQ(GroupDigits(c.Label, c.Group), c.Expected) << c.Label;
  EXPECT_EQ(AxisGroupSeparator(".", ","), ",");
  EXPECT_EQ(AxisGroupSeparator(",", "."), ".");
  EXPECT_EQ(AxisGroupSeparator(",", ""), "");
  // A decimal comma with a grouping comma would make 1,000 read as 1.
  EXPECT_EQ(AxisGroupSeparator(",", ","), "\u00a0");
}

}  // namespace
}  // namespace binx::app
