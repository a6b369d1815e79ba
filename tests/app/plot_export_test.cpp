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

namespace binx::app {
namespace {

using ::testing::ElementsAre;

TEST(ExportDeadTime, IsWrittenExactlyInTheNameAndTheHeader) {
  const struct {
    double deadTimeNs;
    const char* name;
    const char* settings;
  } cases[] = {
      {24.74, "run_record2_24.74ns.csv", "corrected with 24.74 ns"},
      {0.04, "run_record2_0.04ns.csv", "corrected with 0.04 ns"},
      {24.7, "run_record2_24.7ns.csv", "corrected with 24.7 ns"},
      {50.0, "run_record2_50ns.csv", "corrected with 50 ns"},
      {0.1 + 0.2, "run_record2_0.30000000000000004ns.csv", "corrected with 0.30000000000000004 ns"},
  };
  for (const auto& c : cases) {
    const ExportSource source{"/data/run.binx", 2, true, c.deadTimeNs};
    EXPECT_EQ(ExportFileName(source, "csv"), c.name);
    EXPECT_EQ(OutputSettingsText(source), c.settings);
    EXPECT_EQ(Lines(CountsCsv(source, RecordCounts{})).at(2), std::string("# output: ") + c.settings);
  }
  EXPECT_EQ(ChannelsFileName({"/data/run.binx", 0, true, 24.74}, 5, "csv"), "run_5records_24.74ns.csv");
  EXPECT_EQ(ChannelsFileName({"run.binx", 0, false, 24.74}, 1, "csv"), "run_1record_uncorrected.csv");
}

// Channels a fifth of a second or a fifth of a degree wide, whose centres a double step
// would miss by a unit in the last place.
TEST(ExportTimes, AreTheShortestDecimalsOfTheChannelCentres) {
  const struct {
    const char* name;
    RecordFields record;
    std::vector<std::string> centres;
  } cases[] = {
      {"OSL over 2 s", Curve(1, 0, 2, std::vector<std::int32_t>(10, 1)),
       {"0.1", "0.3", "0.5", "0.7", "0.9", "1.1", "1.3", "1.5", "1.7", "1.9"}},
      {"TL from 20 to 22 °C", Curve(0, 20, 22, std::vector<std::int32_t>(10, 1)),
       {"20.1", "20.3", "20.5", "20.7", "20.9", "21.1", "21.3", "21.5", "21.7", "21.9"}},
      {"OSL over 0.6 s, the float's own value", Curve(1, 0, 0.6F, {1, 1, 1}),
       {"0.10000000397364299", "0.30000001192092896", "0.500000019868215"}},
  };
  for (const auto& c : cases) {
    const OpenedFile file{"run.binx", 6, FileImage::FromBytes(BuildFile(6, {c.record})), {}};
    const RecordCounts counts = ReadRecordCounts(file, ListRecords(file).Records.at(0).Report, false, 0);
    const std::vector<std::string> lines = Lines(CountsCsv({"run.binx", 1, false, std::nullopt}, counts));
    std::vector<std::string> centres;
    for (std::size_t i = 4; i < lines.size(); ++i) {
      const std::size_t first = lines[i].find(',');
      centres.push_back(lines[i].substr(first + 1, lines[i].find(',', first + 1) - first - 1));
    }
    EXPECT_THAT(centres, ElementsAreArray(c.centres)) << c.name;
  }
}

TEST(ExportLayout, EndsLinesAsAskedAndLeavesTheCommentsOutOnRequest) {
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, {Curve(1, 0, 1, {5, 6})})), {}};
  const RecordCounts counts = ReadRecordCounts(file, ListRecords(file).Records.at(0).Report, false, 0);
  const ExportSource source{"run.binx", 1, false, std::nullopt};
  EXPECT_EQ(CountsCsv(source, counts, CsvLayout{"\r\n", false}), "channel,time (s),stored,saved\r\n1,0.25,5,5\r\n2,0.75,6,6\r\n");
  EXPECT_EQ(CountsCsv(source, counts, CsvLayout{"\r\n", true}),
            "# file: run.binx\r\n# record: 1\r\n# output: uncorrected\r\n" "channel,time (s),stored,saved\r\n"
            "1,0.25,5,5\r\n2,0.75,6,6\r\n");
  EXPECT_EQ(CountsCsv(source, counts), CountsCsv(source, counts, CsvLayout{"\n", true}));
#ifdef _WIN32
  EXPECT_EQ(kSystemLineEnd, "\r\n");
#else
  EXPECT_EQ(kSystemLineEnd, "\n");
#endif
}

TEST(ExportFailure, TheSavedColumnOfARecordASaveFailsOnSaysWhy) {
  // 2·10^6 counts in a quarter of a second: at 1000 ns the correction leaves the 32-bit range.
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, {Curve(1, 0, 0.5F, {2000000, 5})})), {}};
  const RecordCounts counts = ReadRecordCounts(file, ListRecords(file).Records.at(0).Report, true, 1000.0L);
  ASSERT_TRUE(counts.RewriteError);
  EXPECT_THAT(Lines(CountsCsv({"run.binx", 1, true, 1000.0}, counts, CsvLayout{"\n", false})),
              ElementsAre("channel,time (s),stored,saved",
                          "1,0.125,2000000,not saved: Corrected count out of range in record 1",
                          "2,0.375,5,not saved: Corrected count out of range in record 1"));
}

TEST(ExportChannels, WritesManyRecordsInOneLongTable) {
  const std::vector<std::uint8_t> bytes = BuildFile(
      7, {Curve(1, 0, 1, {1000, 40000}, 1, 24.7e-9F), Curve(0, 100, 400, {5, 600000, 70}), Curve(1, 0, 0.5F, {2000000})});
  const OpenedFile file{"run, 3.binx", 7, FileImage::FromBytes(bytes), {}};
  const RecordListing listing = ListRecords(file);
  std::vector<RecordChannels> records;
  for (const std::size_t row : {2U, 0U, 1U}) {
    records.push_back({listing.Records[row].Report.Number,
                       ReadRecordCounts(file, listing.Records[row].Report, true, 1000.0L)});
  }
  const std::string saved0 = std::to_string(records[1].Counts.Saved.at(0));
  const std::string saved1 = std::to_string(records[1].Counts.Saved.at(1));
  const std::string bright = std::to_string(records[2].Counts.Saved.at(1));
  EXPECT_THAT(Lines(ChannelsCsv({"run, 3.binx", 0, true, 1000.0}, records, CsvLayout{"\n", true})),
              ElementsAre("# file: run, 3.binx", "# output: corrected with 1000 ns",
                          "file,record,channel,time (s),temperature (°C),stored,saved",
                          "\"run, 3.binx\",3,1,0.25,,2000000,not saved: Corrected count out of range in record 3",
                          "\"run, 3.binx\",1,1,0.25,,1000," + saved0, "\"run, 3.binx\",1,2,0.75,,40000," + saved1,
                          "\"run, 3.binx\",2,1,,150,5,5", "\"run, 3.binx\",2,2,,250,600000," + bright,
                          "\"run, 3.binx\",2,3,,350,70,70"));
  const std::string crlf = ChannelsCsv({"a\"b.binx", 0, false, std::nullopt}, {records[2]}, CsvLayout{"\r\n", false});
  EXPECT_EQ(crlf, std::string("file,record,channel,time (s),temperature (°C),stored,saved\r\n") +
                  "\"a\"\"b.binx\",2,1,,150,5,5\r\n\"a\"\"b.binx\",2,2,,250,600000," + bright + "\r\n"
                  "\"a\"\"b.binx\",2,3,,350,70,70\r\n");
}

}  // namespace
}  // namespace binx::app
