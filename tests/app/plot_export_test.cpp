#include "app/plot_export.h"
#include "app/record_counts.h"
#include "core/dead_time_rewrite.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::RecordFields;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

RecordFields Curve(std::uint8_t type, float start, float end, std::vector<std::int32_t> counts,
                   std::uint8_t dtEnabled = 0, float deadTime = 0.0F) {
  RecordFields r;
  r.MeasType = type;
  r.RangeStart = start;
  r.RangeEnd = end;
  r.RampRate = 5.0F;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = std::move(counts);
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct NameCase {
  ExportSource Source;
  const char* Extension;
  const char* Name;
  const char* Settings;
};

class ExportNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportNameTest, NamesTheFileTheRecordAndTheOutputSettings) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ExportFileName(c.Source, c.Extension), c.Name);
  EXPECT_EQ(OutputSettingsText(c.Source), c.Settings);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ExportNameTest,
    ::testing::Values(NameCase{{"/data/runs/run1.binx", 12, true, 24.7}, "png", "run1_record12_24.7ns.png",
                               "corrected with 24.7 ns"},
                      NameCase{{"run1.binx", 3, false, 24.7}, "svg", "run1_record3_uncorrected.svg", "uncorrected"},
                      NameCase{{"a.b.binx", 1, true, std::nullopt}, "csv", "a.b_record1_nodeadtime.csv",
                               "no dead time"},
                      // Read as UTF-8 on every system, not in Windows' ANSI code page.
                      NameCase{{"Pr\xC3\xBC" "fung \xCE\xB1.binx", 2, false, 0.0}, "csv",
                               "Pr\xC3\xBC" "fung \xCE\xB1_record2_uncorrected.csv", "uncorrected"}));

// For each record, what the export writes is its counts as stored and what the whole file's
// rewrite writes for it.
TEST(CountsCsvTest, IsTheStoredCountsAndTheWholeFileRewrites) {
  const std::vector<std::uint8_t> bytes =
      BuildFile(8, {Curve(1, 0, 1, {1000, 40000, 0, 7}, 1, 24.7e-9F), Curve(0, 100, 400, {5, 600000, 70})});
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(bytes), {}};
  OpenedFile rewritten{"run.binx", 8, FileImage::FromBytes(bytes), {}};
  RewriteDeadTime(rewritten.Image, 8, true, 50.0L);
  const RecordListing listing = ListRecords(file);
  const RecordListing rewrittenListing = ListRecords(rewritten);
  ASSERT_EQ(listing.Records.size(), 2U);
  const std::vector<std::vector<std::string>> expectedX = {{"0.125", "0.375", "0.625", "0.875"},
                                                           {"150", "250", "350"}};
  for (std::size_t r = 0; r < 2; ++r) {
    const RecordCounts counts = ReadRecordCounts(file, listing.Records[r].Report, true, 50.0L);
    const std::vector<std::int32_t> stored = ReadRecordCounts(file, listing.Records[r].Report, false, 0).Stored;
    const std::vector<std::int32_t> saved =
        ReadRecordCounts(rewritten, rewrittenListing.Records[r].Report, false, 0).Stored;
    const ExportSource source{"run.binx", listing.Records[r].Report.Number, true, 50.0};
    const std::vector<std::string> lines = Lines(CountsCsv(source, counts));
    ASSERT_EQ(lines.size(), 4 + stored.size());
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                ElementsAre("# file: run.binx", "# record: " + std::to_string(r + 1), "# output: corrected with 50 ns",
                            r == 0 ? "channel,time (s),stored,saved" : "channel,temperature (°C),stored,saved"));
    std::vector<std::int32_t> csvStored;
    std::vector<std::int32_t> csvSaved;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      std::istringstream row(lines[4 + i]);
      std::string channel, x, s, v;
      std::getline(row, channel, ',');
      std::getline(row, x, ',');
      std::getline(row, s, ',');
      std::getline(row, v, ',');
      EXPECT_EQ(channel, std::to_string(i + 1));
      EXPECT_EQ(x, expectedX[r][i]);
      csvStored.push_back(std::stoi(s));
      csvSaved.push_back(std::stoi(v));
    }
    EXPECT_THAT(csvStored, ElementsAreArray(stored));
    EXPECT_THAT(csvSaved, ElementsAreArray(saved));
  }
}

TEST(CountsCsvTest, WithoutSavedCountsTheSavedColumnIsEmpty) {
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, {Curve(1, 0, 1, {5, 6})})), {}};
  RecordCounts counts = ReadRecordCounts(file, ListRecords(file).Records.at(0).Report, false, 0);
  counts.Saved.clear();
  EXPECT_THAT(Lines(CountsCsv({"run.binx", 1, false, std::nullopt}, counts)),
              ElementsAre("# file: run.binx", "# record: 1", "# output: uncorrected", "channel,time (s),stored,saved",
                          "1,0.25,5,", "2,0.75,6,"));
}

}  // namespace
}  // namespace binx::app
