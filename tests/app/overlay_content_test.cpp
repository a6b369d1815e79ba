#include "app/overlay_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace binx::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Ge;
using ::testing::IsEmpty;
using ::testing::Le;
using ::testing::SizeIs;

// A record of three channels against temperature ('T', a TL record) or time ('t').
RecordCounts Counts(char quantity, std::vector<std::int32_t> stored = {10, 20, 30}) {
  RecordCounts counts;
  counts.Header.MeasType = quantity == 'T' ? 0 : 2;
  counts.Header.PointCount = static_cast<std::int32_t>(stored.size());
  counts.Header.RangeStart = 0.0F;
  counts.Header.RangeEnd = 300.0F;
  counts.Time.Seconds = 0.1;
  counts.Saved = stored;
  counts.Stored = std::move(stored);
  return counts;
}

struct LeftOutCase {
  const char* Name;
  std::string Quantities;  // one letter a selected record, numbered from 1, the current first
  std::vector<std::int64_t> Plotted;
  std::vector<std::int64_t> LeftOut;
  std::string Note;
};

void PrintTo(const LeftOutCase& row, std::ostream* out) { *out << row.Name; }

class OverlayLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(OverlayLeftOut, OtherQuantitiesGoFirstThenTheFirstEightAreTakenAndTheRestNamed) {
  const LeftOutCase& row = GetParam();
  std::vector<std::pair<std::int64_t, RecordCounts>> records;
  for (std::size_t i = 0; i < row.Quantities.size(); ++i) {
    records.emplace_back(static_cast<std::int64_t>(i + 1), Counts(row.Quantities[i]));
  }
  const OverlayContent content = MakeOverlayContent(std::move(records), std::nullopt, ".", "as saved");
  std::vector<std::int64_t> plotted;
  for (const OverlaidRecord& record : content.Records) plotted.push_back(record.Number);
  EXPECT_THAT(plotted, ElementsAreArray(row.Plotted));
  EXPECT_THAT(content.LeftOut, ElementsAreArray(row.LeftOut));
  EXPECT_EQ(content.Note, row.Note);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OverlayLeftOut,
    ::testing::Values(
        LeftOutCase{"EightOfOne", "TTTTTTTT", {1, 2, 3, 4, 5, 6, 7, 8}, {}, ""},
        LeftOutCase{"OtherQuantityAmongTheFirstEight",
                    "TtTTtTTTTT",
                    {1, 3, 4, 6, 7, 8, 9, 10},
                    {2, 5},
                    "Record 2 is plotted against time, not against temperature: it is not overlaid.\n"
                    "Record 5 is plotted against time, not against temperature: it is not overlaid."},
        LeftOutCase{"NinthLeftOutForRoom", "ttttttttt", {1, 2, 3, 4, 5, 6, 7, 8}, {9},
                    "Only the first 8 selected records are overlaid: record 9 is not."},
        LeftOutCase{"BothReasons",
                    "TTTtTTTTTTT",
                    {1, 2, 3, 5, 6, 7, 8, 9},
                    {4, 10, 11},
                    "Record 4 is plotted against time, not against temperature: it is not overlaid.\n"
                    "Only the first 8 selected records are overlaid: records 10 and 11 are not."},
        LeftOutCase{"ManyLeftOut", "tttttttttttt", {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12},
                    "Only the first 8 selected records are overlaid: records 9, 10, 11 and 12 are not."}),
    [](const ::testing::TestParamInfo<LeftOutCase>& info) { return std::string(info.param.Name); });

TEST(OverlayRecords, NamedByNumberAndPlaceWithFurtherCurvesOnTheirScales) {
  std::vector<OverlayInput> inputs;
  inputs.push_back({12, Counts('t'), RecordPlace{3, 2, 41}, {}});
  inputs.push_back({13, Counts('t', {100, 200, 300}), std::nullopt, {}});
  // The second dead time's curve reaches above every other count and below every other change.
  inputs[0].Extra.push_back({"as corrected with 30 ns", {10, 50, 35}, {kRecordColour, 2.0}, {}});
  inputs[0].Extra.push_back({"as uncorrected", {9, 18, 5}, {0x123456, 1.0}, {}});
  // A curve of another length has no place on the channels and is left out.
  inputs[1].Extra.push_back({"as uncorrected", {1, 2}, {0x123456, 1.0}, {}});
  const OverlayContent content = MakeOverlayContentOf(std::move(inputs), std::nullopt, ".", "as saved");
  ASSERT_THAT(content.Records, SizeIs(2));
  EXPECT_EQ(content.Records[0].Label, "record 12 (position 3, run 2, set 41)");
  EXPECT_EQ(content.Records[1].Label, "record 13");
  EXPECT_EQ(content.SavedLegend, "as saved");
  ASSERT_THAT(content.Records[0].Extra, SizeIs(2));
  EXPECT_THAT(content.Records[1].Extra, IsEmpty());
  const std::vector<double>& change = content.Records[0].Extra[1].Change;
  ASSERT_THAT(change, SizeIs(3));
  EXPECT_DOUBLE_EQ(change[0], 0.9);
  EXPECT_DOUBLE_EQ(change[2], 5.0 / 30.0);
  EXPECT_THAT(content.ChangeScale.Low, Le(5.0 / 30.0));
  EXPECT_THAT(content.ChangeScale.High, Ge(2.5));
  EXPECT_THAT(content.CountScale.High, Ge(300.0));
}

}  // namespace
}  // namespace binx::app
