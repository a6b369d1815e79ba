// The impact command: its rows and objects against the application's figures, the figures
// against what the rewrite command stores, and its command line.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include "app/open_workflow.h"
#include "app/record_impact.h"
#include "app/rewrite_report.h"
#include "app/sha256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace binx {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::Curve;
using testing::ReadBytes;
using testing::RecordFields;
using testing::Result;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

RecordFields Corrected(RecordFields r, float deadTime) {
  r.DTenabled = 1;
  r.DeadTime = deadTime;
  return r;
}

// A bright record, one that is not correctable, one a rewrite with 30 ns refuses, a corrected
// ramp.
std::vector<RecordFields> Mixed() {
  return {Curve(1, 0, 1, 1, {1000000, 2000000, 500000, 0}), Curve(3, 0, 1, 1, {5, 6}),
          Curve(1, 0, 0.5F, 1, {9000000, 6}), Corrected(Curve(0, 0, 400, 2, {300, 90000, 700}), 24.7e-9F)};
}

class CliImpact : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  TempDir dir_;
};

const char* const kHeader =
    "record\tname\tchannel_time_s\tpeak_rate_cps\tpeak_channel\tdead_fraction_stored\tdead_fraction_new\t"
    "largest_change_percent\tlargest_change_channel\ttotal_change_percent\tover_0.1_percent\tover_1_percent\t"
    "over_5_percent\twarnings";

TEST_F(CliImpact, OneRowPerRecordAndTheFilesLineLast) {
  const std::vector<std::uint8_t> bytes = BuildFile(8, Mixed());
  const std::string path = Write("mixed.binx", bytes);
  const Result r = RunCli({"impact", "--dead-time", "30", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 6U) << r.out;
  EXPECT_EQ(lines[0], kHeader);
  // 2,000,000 counts in 0.25 s with 30 ns: 2,000,000 / (1 - 0.24) = 2,631,578.9 counts.
  EXPECT_THAT(lines[1], StartsWith("1\tOSL\t0.25\t8000000\t2\t0\t0.23999999"));
  EXPECT_THAT(lines[1], HasSubstr("\t31.57895\t2\t"));
  EXPECT_EQ(lines[2], "2\tM-IR\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-");
  EXPECT_THAT(lines[3], StartsWith("3\tOSL\t0.25\t36000000\t1\t0\t1.07999996"));
  EXPECT_THAT(lines[3], HasSubstr("\t-\t-\t-\t-\t-\t-\tAt channel 1 the new dead time takes the whole channel time"));
  EXPECT_THAT(lines[3], HasSubstr(" A save would fail here: Corrected count out of range in record 3."));
  EXPECT_THAT(lines[4], StartsWith("4\tTL\t66.66666666666667\t"));
  EXPECT_THAT(lines[4], HasSubstr("In a TL record the rate is per channel of the ramp"));
  EXPECT_EQ(lines[5],
            "# Correcting with 30 ns instead of as stored changes the largest count by 31.58 % (record 1, channel 2) "
            "and the summed signal of 1 of 2 records by less than 1 %, but a save would stop at record 3: Corrected "
            "count out of range in record 3");
  EXPECT_EQ(ReadBytes(path), bytes) << "the file is only read";

  const Result thresholds = RunCli({"impact", "--no-correction", "--threshold=0.5,25", path});
  EXPECT_EQ(thresholds.status, 0) << thresholds.err;
  EXPECT_THAT(Lines(thresholds.out)[0], HasSubstr("\ttotal_change_percent\tover_0.5_percent\tover_25_percent\twarnings"));
}

TEST_F(CliImpact, JsonHoldsEveryFigureInFullPrecision) {
  const std::string path = Write("mixed.binx", BuildFile(7, Mixed()));
  const Result r = RunCli({"impact", "--format", "json", "--dead-time=30.5", path});
  EXPECT_EQ(r.status, 0) << r.err;
  Json document;
  ASSERT_NO_THROW(document = Json::parse(r.out)) << r.out;
  EXPECT_THAT(Keys(document), ElementsAre("file", "bin_version", "dead_time_ns", "records", "correctable_records",
                                          "records_changed", "records_failing", "largest_change_record", "line"));
  EXPECT_EQ(document["dead_time_ns"], 30.5);

  const app::OpenedFile file = app::LoadBinxFile(path);
  app::ImpactSettings settings{true, 30.5L};
  const app::FileImpact impact = app::ImpactOfFile(file, app::ListRecords(file), settings);
  EXPECT_EQ(document["line"], app::ImpactLine(impact, settings, "."));
  EXPECT_EQ(document["correctable_records"], 3);
  EXPECT_EQ(document["records_changed"], impact.RecordsChanged);
  EXPECT_EQ(document["records_failing"], 1);
  EXPECT_EQ(document["largest_change_record"], 1);
  const Json& records = document["records"];
  ASSERT_EQ(records.size(), 4U);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const Json& o = records[i];
    const app::RecordImpact& e = impact.Records[i];
    EXPECT_THAT(Keys(o), ElementsAre("number", "name", "correctable", "channel_time_s", "peak_rate_cps", "peak_channel",
                                     "dead_fraction_stored", "dead_fraction_new", "largest_change_percent",
                                     "largest_change_channel", "total_change_percent", "channels_over",
                                     "channels_changed", "save_failure", "warnings"));
    const auto same = [&](const char* key, const auto& figure) {
      if (figure) {
        EXPECT_EQ(o[key], *figure) << key;
      } else {
        EXPECT_TRUE(o[key].is_null()) << key;
      }
    };
    EXPECT_EQ(o["number"], e.Number);
    EXPECT_EQ(o["correctable"], e.Correctable);
    same("channel_time_s", e.ChannelTimeSeconds);
    same("peak_rate_cps", e.PeakRateCps);
    same("peak_channel", e.PeakChannel);
    same("dead_fraction_stored", e.DeadFractionStored);
    same("dead_fraction_new", e.DeadFractionNew);
    same("largest_change_percent", e.LargestChangePercent);
    same("largest_change_channel", e.LargestChangeChannel);
    same("total_change_percent", e.TotalChangePercent);
    same("save_failure", e.SaveFailure);
    ASSERT_EQ(o["warnings"].size(), e.Warnings.size());
    for (std::size_t w = 0; w < e.Warnings.size(); ++w) EXPECT_EQ(o["warnings"][w]["text"], e.Warnings[w].Text);
  }
  EXPECT_TRUE(records[1]["peak_rate_cps"].is_null());
  EXPECT_TRUE(records[1]["channels_over"][0]["channels"].is_null());
  EXPECT_EQ(records[2]["warnings"][1]["kind"], "save_fails");
  EXPECT_EQ(records[3]["warnings"][0]["kind"], "ramp_type");
}

TEST_F(CliImpact, TheChangeIsWhatTheRewriteCommandStores) {
  std::vector<RecordFields> records = Mixed();
  records.erase(records.begin() + 2);  // the record the rewrite refuses
  const std::string path = Write("in.binx", BuildFile(6, records));
  const std::string output = (dir_ / "out.binx").string();
  for (const char* deadTime : {"24.7", "-3", "0"}) {
    SCOPED_TRACE(deadTime);
    const Result rewrite = RunCli({"rewrite", path, output, "--dead-time", deadTime});
    ASSERT_EQ(rewrite.status, 0) << rewrite.err;
    const Result r = RunCli({"impact", "--format", "json", "--dead-time", deadTime, path});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json document = Json::parse(r.out);

    const app::OpenedFile before = app::LoadBinxFile(path);
    const app::OpenedFile after = app::LoadBinxFile(output);
    const app::RecordListing listing = app::ListRecords(before);
    for (std::size_t i = 0; i < listing.Records.size(); ++i) {
      if (!listing.Records[i].Report.Correctable) continue;
      const std::vector<std::int32_t> stored = app::ReadRecordCounts(before, listing.Records[i].Report, false, 0).Stored;
      const std::vector<std::int32_t> saved =
          app::ReadRecordCounts(after, app::ListRecords(after).Records[i].Report, false, 0).Stored;
      std::int64_t storedSum = 0;
      std::int64_t savedSum = 0;
      std::int64_t changed = 0;
      for (std::size_t c = 0; c < stored.size(); ++c) {
        storedSum += stored[c];
        savedSum += saved[c];
        changed += stored[c] != saved[c];
      }
      EXPECT_EQ(document["records"][i]["total_change_percent"],
                double(savedSum - storedSum) / double(storedSum) * 100.0);
      EXPECT_EQ(document["records"][i]["channels_changed"], changed);
    }
  }
}

TEST_F(CliImpact, SeveralFilesInTheirOrderEachWithItsLine) {
  const std::string a = Write("a.binx", BuildFile(8, Mixed()));
  const std::string b = Write("b.binx", BuildFile(6, {Curve(2, 0, 1, 1, {10, 20})}));
  const Result r = RunCli({"impact", "--jobs", "2", "--no-correction", a, b, a});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1U + 5 + 2 + 5);
  EXPECT_EQ(lines[0], "file\t" + std::string(kHeader));
  EXPECT_THAT(lines[1], StartsWith(a + "\t1\tOSL\t"));
  EXPECT_EQ(lines[5], "# " + a + "\tSaving uncorrected instead of as stored changes the largest count by -0.00 % "
                                 "(record 4, channel 2) and the summed signal of 3 of 3 records by less than 1 %");
  EXPECT_THAT(lines[6], StartsWith(b + "\t1\tIRSL\t"));
  EXPECT_EQ(lines[7], "# " + b + "\tSaving uncorrected instead of as stored changes no count");
  EXPECT_EQ(lines[12], lines[5]);
}

TEST_F(CliImpact, ADamagedFileListsTheRecordsBeforeAndFails) {
  std::vector<std::uint8_t> bytes = BuildFile(7, {Curve(1, 0, 1, 1, {10, 20}), Curve(1, 0, 1, 1, {})});
  bytes.pop_back();
  const std::string path = Write("cut.binx", bytes);
  const Result r = RunCli({"impact", "--dead-time", "24.7", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(Lines(r.out), ElementsAre(kHeader, StartsWith("1\tOSL\t0.5\t40\t2\t"),
                                        "# Correcting with 24.7 ns instead of as stored changes no count"));
  EXPECT_EQ(r.err, "Stream read error.\n");

  const Result json = RunCli({"impact", "--format", "json", "--dead-time", "24.7", path});
  EXPECT_EQ(json.status, 1);
  const Json document = Json::parse(json.out);
  EXPECT_EQ(document["records"].size(), 1U);
  EXPECT_EQ(document["error"], "Stream read error.");
  EXPECT_EQ(document["error_kind"], "stream_read");
}

TEST_F(CliImpact, UsageErrorsSayWhatIsWrong) {
  const std::string path = Write("a.binx", BuildFile(8, Mixed()));
  struct Row {
    std::vector<std::string> Args;
    const char* FirstLine;
  };
  const std::vector<Row> rows{
      {{"impact", path}, "binx-deadtime-cli: impact: needs --dead-time NS or --no-correction"},
      {{"impact", "--dead-time", "3", "--no-correction", path},
       "binx-deadtime-cli: impact: --dead-time and --no-correction cannot be given together"},
      {{"impact", "--no-correction", "--threshold", "1,x", path},
       "binx-deadtime-cli: impact: --threshold takes percentages from 0 up separated by commas, not '1,x'"},
      {{"impact", "--no-correction", "--threshold", "-1", path},
       "binx-deadtime-cli: impact: --threshold takes percentages from 0 up separated by commas, not '-1'"},
      {{"impact", "--no-correction", "--format", "text", path},
       "binx-deadtime-cli: impact: --format takes tsv or json, not 'text'"},
      {{"impact", "--no-correction"}, "binx-deadtime-cli: impact: missing FILE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.FirstLine);
    const Result r = RunCli(row.Args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(Lines(r.err)[0], row.FirstLine);
  }
  const Result notANumber = RunCli({"impact", "--dead-time", "2,5", path});
  EXPECT_EQ(notANumber.status, 1);
  EXPECT_EQ(notANumber.err, "'2,5' is not a valid floating point value.\n");
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST_F(CliImpact, RewriteReportNamesWhatWentInAndWhatCameOut) {
  const std::vector<std::uint8_t> bytes = BuildFile(8, {Corrected(Curve(1, 0, 1, 1, {40000, 3000000}), 24.7e-9F),
                                                        Curve(0, 0, 100, 5, {20, 30}), Curve(3, 0, 1, 1, {5})});
  const std::string in = Write("in.binx", bytes);
  const std::string out = (dir_ / "out.binx").string();
  const std::string report = (dir_ / "report.txt").string();
  const Result r = RunCli({"rewrite", in, out, "--dead-time", "30", "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, out + " with modified dead time correction successfully stored\nReport of the rewrite stored at " +
                       report + "\n");
  const std::vector<std::uint8_t> saved = ReadBytes(out);
  const std::string text = ReadText(report);
  EXPECT_THAT(text, HasSubstr("Input:  " + in + "\n  size:    " + std::to_string(bytes.size()) +
                              " bytes\n  SHA-256: " + app::Sha256Hex(bytes) + "\n"));
  EXPECT_THAT(text, HasSubstr("Output: " + out + "\n  size:    " + std::to_string(saved.size()) +
                              " bytes\n  SHA-256: " + app::Sha256Hex(saved) + "\n"));
  EXPECT_THAT(text, HasSubstr("  1, 24.700000267330324 ns: 1 record\n  0, 0 ns: 1 record\n"));
  EXPECT_THAT(text, HasSubstr("New dead time: 30 ns, stored as 29.99999892949745 ns (DTenabled 1)\n"));
  EXPECT_THAT(text, HasSubstr("Records whose counts changed: 1 of 2\n"));
  EXPECT_THAT(text, HasSubstr("\nCorrecting with 30 ns instead of as stored changes the largest count by "));
  EXPECT_THAT(text, HasSubstr("  record 2: In a TL record the rate is per channel of the ramp"));
  EXPECT_THAT(text, ::testing::EndsWith(std::string(app::CorrectedFileNote()) + "\n"));

  const std::string json = (dir_ / "report.json").string();
  const Result j = RunCli({"rewrite", in, out, "--no-correction", "--report=" + json, "--format", "json"});
  ASSERT_EQ(j.status, 0) << j.err;
  const Json document = Json::parse(ReadText(json));
  EXPECT_THAT(Keys(document), ElementsAre("program", "program_version", "input", "output", "stored", "new_dead_time_ns",
                                          "new_dead_time_s", "correctable_records", "records_changed", "line",
                                          "warnings", "note"));
  EXPECT_EQ(document["input"]["sha256"], app::Sha256Hex(bytes));
  EXPECT_EQ(document["output"]["sha256"], app::Sha256Hex(ReadBytes(out)));
  EXPECT_EQ(document["output"]["size_bytes"], ReadBytes(out).size());
  EXPECT_EQ(document["stored"][0]["dt_enabled"], 1);
  EXPECT_EQ(document["stored"][0]["dead_time_s"], double(24.7e-9F));
  EXPECT_EQ(document["stored"][0]["records"], 1);
  EXPECT_TRUE(document["new_dead_time_ns"].is_null());
  EXPECT_EQ(document["records_changed"], 1);
  EXPECT_EQ(document["warnings"][0]["kind"], "load_large");
  EXPECT_EQ(document["warnings"][1]["kind"], "ramp_type");
  EXPECT_EQ(document["warnings"][1]["record"], 2);
}

TEST_F(CliImpact, AReportIsNeverStoredOverTheInputOrTheOutput) {
  const std::vector<std::uint8_t> bytes = BuildFile(8, {Curve(1, 0, 1, 1, {40000, 3000000})});
  const std::string in = Write("in.binx", bytes);
  const std::string out = Write("out.binx", bytes);
  std::filesystem::create_symlink(in, dir_ / "link.binx");
  struct Row {
    std::string Report;
    std::string FirstLine;
  };
  const std::vector<Row> rows{
      {in, "binx-deadtime-cli: rewrite: --report '" + in + "' is INPUT; the report needs a file of its own"},
      {(dir_ / "link.binx").string(),
       "binx-deadtime-cli: rewrite: --report '" + (dir_ / "link.binx").string() + "' is INPUT; the report needs a file of its own"},
      {(dir_ / "." / "out.binx").string(),
       "binx-deadtime-cli: rewrite: --report '" + (dir_ / "." / "out.binx").string() + "' is OUTPUT; the report needs a file of its own"},
      {"-", "binx-deadtime-cli: rewrite: --report needs a file; '-' would be standard output"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Report);
    const Result r = RunCli({"rewrite", in, out, "--dead-time", "30", "--report", row.Report});
    EXPECT_EQ(r.status, 2);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(Lines(r.err)[0], row.FirstLine);
    EXPECT_EQ(ReadBytes(in), bytes);
    EXPECT_EQ(ReadBytes(out), bytes) << "nothing stored";
  }
  // An output that does not exist yet is told by its path.
  const Result fresh = RunCli({"rewrite", in, (dir_ / "new.binx").string(), "--dead-time", "30", "--report",
                               (dir_ / "sub" / ".." / "new.binx").string()});
  EXPECT_EQ(fresh.status, 2) << fresh.err;
}

}  // namespace
}  // namespace binx
