// "--format json": the documents read back with nlohmann::json and checked against the values
// the records hold, written out.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include "cli/impact_rows.h"
#include "cli/json_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace binx {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAreArray;
using testing::BuildFile;
using testing::Osl;
using testing::FloatFromBits;
using testing::RecordFields;
using testing::Result;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

constexpr float kInf = std::numeric_limits<float>::infinity();

Json Parsed(const Result& r) {
  Json document;
  EXPECT_NO_THROW(document = Json::parse(r.out)) << r.out;
  EXPECT_TRUE(r.out.ends_with("}\n") || r.out.ends_with("]\n")) << "one document and a newline";
  return document;
}

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

class CliJson : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return name;
  }
  Result Run(const std::vector<std::string>& args) { return RunCli(args, dir_.path()); }
  TempDir dir_;
};

TEST_F(CliJson, RecordsHoldEveryFieldOfTheRecord) {
  RecordFields xrf = Osl({1, 2});
  xrf.MeasType = 13;
  RecordFields noPoints = Osl({});
  noPoints.RangeEnd = 1.0F;
  RecordFields unknown = Osl({});
  unknown.MeasType = 200;
  const std::vector<std::uint8_t> bytes = BuildFile(
      8, {xrf, Osl({1}, 1, 24.7e-9F), Osl({1}, 1, 24.7e-9F), Osl({1}, 0, 24.7e-9F),
          Osl({1}, 1, FloatFromBits(0x7FC00000U)), noPoints, Osl({1}, 1, kInf), Osl({1}, 1, -kInf), unknown});
  std::vector<std::uint8_t> cut = bytes;
  cut.resize(cut.size() - 1);
  // Headers of 507 bytes and 4 bytes a count. 24.7e-9 as a float is 2.4700000267330324e-08 s.
  // Against the reference, record 2: the same, DTenabled 0, a NaN, no points with DTenabled 0
  // and dead time 0, and infinities that differ; types 13 and 200 take no part.
  const Json null = nullptr;
  const std::vector<Json> expected{
      {{"number", 1}, {"offset", 0}, {"type", 13}, {"rectype", 0}, {"name", "XRF"}, {"points", 2}, {"correctable", false},
       {"dt_enabled", 0}, {"dead_time_s", 0.0}, {"dead_time_ns", 0.0}, {"agrees", null}, {"rewritable", null}},
      {{"number", 2}, {"offset", 515}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 1}, {"dead_time_s", 2.4700000267330324e-08}, {"dead_time_ns", 24.700000267330324},
       {"agrees", "ref"}, {"rewritable", true}},
      {{"number", 3}, {"offset", 1026}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 1}, {"dead_time_s", 2.4700000267330324e-08}, {"dead_time_ns", 24.700000267330324},
       {"agrees", "yes"}, {"rewritable", true}},
      {{"number", 4}, {"offset", 1537}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 0}, {"dead_time_s", 2.4700000267330324e-08}, {"dead_time_ns", 24.700000267330324},
       {"agrees", "no"}, {"rewritable", true}},
      {{"number", 5}, {"offset", 2048}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 1}, {"dead_time_s", null}, {"dead_time_ns", null}, {"dead_time_nonfinite", "nan"},
       {"agrees", "not_comparable"}, {"rewritable", true}},
      {{"number", 6}, {"offset", 2559}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 0}, {"correctable", true},
       {"dt_enabled", 0}, {"dead_time_s", 0.0}, {"dead_time_ns", 0.0}, {"agrees", "no"}, {"rewritable", false}},
      {{"number", 7}, {"offset", 3066}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 1}, {"dead_time_s", null}, {"dead_time_ns", null}, {"dead_time_nonfinite", "inf"},
       {"agrees", "no"}, {"rewritable", true}},
      {{"number", 8}, {"offset", 3577}, {"type", 1}, {"rectype", 0}, {"name", "OSL"}, {"points", 1}, {"correctable", true},
       {"dt_enabled", 1}, {"dead_time_s", null}, {"dead_time_ns", null}, {"dead_time_nonfinite", "-inf"},
       {"agrees", "no"}, {"rewritable", true}},
      {{"number", 9}, {"offset", 4088}, {"type", 200}, {"rectype", 0}, {"name", null}, {"points", 0}, {"correctable", false},
       {"dt_enabled", 0}, {"dead_time_s", 0.0}, {"dead_time_ns", 0.0}, {"agrees", null}, {"rewritable", null}},
  };

  const auto expectRecords = [&](const Json& object, std::size_t count, const std::string& file) {
    EXPECT_EQ(object.at("file"), file);
    EXPECT_EQ(object.at("bin_version"), 8);
    ASSERT_EQ(object.at("records").size(), count) << file;
    for (std::size_t i = 0; i < count; ++i) {
      const Json& record = object.at("records")[i];
      // Keys in their order, and each value of its JSON type: 0.0 is a number, not an integer.
      EXPECT_THAT(Keys(record), ElementsAreArray(Keys(expected[i]))) << file << " record " << i + 1;
      for (const auto& [key, value] : expected[i].items()) {
        EXPECT_EQ(record.at(key), value) << file << " record " << i + 1 << " " << key;
        EXPECT_EQ(record.at(key).type_name(), std::string(value.type_name())) << file << " record " << i + 1 << " " << key;
      }
    }
  };
  Write("all.binx", bytes);
  Write("cut.binx", cut);

  Result r = Run({"records", "--format", "json", "all.binx"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json single = Parsed(r);
  EXPECT_THAT(Keys(single), ElementsAreArray({"file", "bin_version", "records"}));
  expectRecords(single, 9, "all.binx");

  r = Run({"records", "--format=json", "--jobs", "2", "cut.binx", "all.binx", "missing.binx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cut.binx: Stream read error.\nmissing.binx: Cannot open file \"" + dir_.path().string() +
                       "/missing.binx\". No such file or directory.\n");
  const Json array = Parsed(r);
  ASSERT_TRUE(array.is_array());
  ASSERT_EQ(array.size(), 3U);
  expectRecords(array[0], 8, "cut.binx");
  EXPECT_THAT(Keys(array[0]), ElementsAreArray({"file", "bin_version", "records", "error", "error_kind"}));
  EXPECT_EQ(array[0].at("error"), "Stream read error.");
  EXPECT_EQ(array[0].at("error_kind"), "stream_read");
  EXPECT_EQ(array[1], single);
  EXPECT_THAT(Keys(array[2]), ElementsAreArray({"file", "error", "error_kind"}));
  EXPECT_EQ(array[2].at("error"), "Cannot open file \"" + dir_.path().string() + "/missing.binx\". No such file or directory.");
  EXPECT_EQ(array[2].at("error_kind"), "cannot_open");
}

// The listing is written as it is made; its text is laid out all the same, two spaces a level,
// and one level further in the array of several files.
TEST_F(CliJson, AListingCutShortIsOneDocumentLaidOutInFull) {
  std::vector<std::uint8_t> bytes = BuildFile(8, {Osl({1}, 1, 24.7e-9F), Osl({2})});
  bytes.resize(511 + 100);  // the second header cut short
  Write("cut.binx", bytes);
  Write("empty.binx", {8, 0});
  const std::string cut =
      "{\n"
      "  \"file\": \"cut.binx\",\n"
      "  \"bin_version\": 8,\n"
      "  \"records\": [\n"
      "    {\n"
      "      \"number\": 1,\n"
      "      \"offset\": 0,\n"
      "      \"type\": 1,\n"
      "      \"rectype\": 0,\n"
      "      \"name\": \"OSL\",\n"
      "      \"points\": 1,\n"
      "      \"correctable\": true,\n"
      "      \"dt_enabled\": 1,\n"
      "      \"dead_time_s\": 2.4700000267330324e-08,\n"
      "      \"dead_time_ns\": 24.700000267330324,\n"
      "      \"agrees\": \"ref\",\n"
      "      \"rewritable\": true\n"
      "    }\n"
      "  ],\n"
      "  \"error\": \"Stream read error.\",\n"
      "  \"error_kind\": \"stream_read\"\n"
      "}";
  const std::string empty =
      "{\n"
      "  \"file\": \"empty.binx\",\n"
      "  \"bin_version\": 8,\n"
      "  \"records\": [],\n"
      "  \"error\": \"Stream read error.\",\n"
      "  \"error_kind\": \"stream_read\"\n"
      "}";
  const auto indented = [](const std::string& text) {
    std::string out = "  ";
    for (const char c : text) out += c == '\n' ? std::string("\n  ") : std::string(1, c);
    return out;
  };
  Result r = Run({"records", "--format", "json", "cut.binx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cut + "\n");
  r = Run({"records", "--format", "json", "empty.binx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, empty + "\n");
  for (const char* jobs : {"1", "2"}) {
    r = Run({"records", "--format", "json", "--jobs", jobs, "cut.binx", "empty.binx", "cut.binx"});
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_EQ(r.out, "[\n" + indented(cut) + ",\n" + indented(empty) + ",\n" + indented(cut) + "\n]\n") << jobs;
  }
}

TEST_F(CliJson, SurveyGivesTheReferenceRecordsSettingsOrNull) {
  RecordFields xrf = Osl({1});
  xrf.MeasType = 13;
  const Json null = nullptr;
  struct Row {
    std::string file;
    std::vector<RecordFields> records;
    bool consistent;
    bool found;
    Json dtEnabled;
    Json deadTimeS;
    Json deadTimeNs;
    const char* nonfinite;  // nullptr: no such key
  };
  const std::vector<Row> rows{
      {"corrected.binx", {Osl({5}, 1, 24.7e-9F), Osl({6}, 1, 24.7e-9F)}, true, true, 1, 2.4700000267330324e-08,
       24.700000267330324, nullptr},
      {"inconsistent.binx", {Osl({5}, 0, 1e-8F), Osl({6}, 1, 1e-8F)}, false, true, 0, 9.99999993922529e-09,
       9.99999993922529, nullptr},
      {"nothing.binx", {xrf}, true, false, null, null, null, nullptr},
      {"nan.binx", {Osl({5}, 1, FloatFromBits(0x7FC00000U))}, true, true, 1, null, null, "nan"},
      // Shown nowhere here, a signalling NaN fails nothing (the text survey, which shows it, fails).
      {"snan.binx", {Osl({5}, 1, FloatFromBits(0x7F800001U))}, true, true, 1, null, null, "nan"},
      {"inf.binx", {Osl({5}, 1, kInf)}, true, true, 1, null, null, "inf"},
      {"minf.binx", {Osl({5}, 0, -kInf)}, true, true, 0, null, null, "-inf"},
  };
  std::vector<std::string> all{"survey", "--format", "json"};
  for (const Row& row : rows) {
    Write(row.file, BuildFile(7, row.records));
    all.push_back(row.file);
  }
  const Json array = Parsed(Run(all));
  ASSERT_EQ(array.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Result r = Run({"survey", "--format", "json", row.file});
    EXPECT_EQ(r.status, 0) << row.file << ": " << r.err;
    const Json object = Parsed(r);
    EXPECT_EQ(array[i], object) << row.file;
    std::vector<std::string> keys{"file", "bin_version", "consistent", "found", "dt_enabled", "dead_time_s", "dead_time_ns"};
    if (row.nonfinite != nullptr) keys.emplace_back("dead_time_nonfinite");
    keys.emplace_back("verdict");
    EXPECT_THAT(Keys(object), ElementsAreArray(keys)) << row.file;
    EXPECT_EQ(object.at("file"), row.file);
    EXPECT_EQ(object.at("bin_version"), 7);
    EXPECT_EQ(object.at("consistent"), row.consistent) << row.file;
    EXPECT_EQ(object.at("found"), row.found) << row.file;
    EXPECT_EQ(object.at("dt_enabled"), row.dtEnabled) << row.file;
    EXPECT_EQ(object.at("dead_time_s"), row.deadTimeS) << row.file;
    EXPECT_EQ(object.at("dead_time_ns"), row.deadTimeNs) << row.file;
    if (row.nonfinite != nullptr) {
      EXPECT_EQ(object.at("dead_time_nonfinite"), row.nonfinite) << row.file;
    }
    EXPECT_EQ(object.at("verdict"), row.consistent ? "Dead time correction consistent throughout the BIN file"
                                                   : "Dead time correction is not consistent throughout the BIN file");
  }
}

// A name is bytes; the JSON text must stay UTF-8 whatever they are.
TEST_F(CliJson, ANameThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  const std::string name = "bad\xff\xfe.binx";
  Write(name, BuildFile(8, {Osl({1})}));
  for (const char* command : {"survey", "records"}) {
    for (const std::vector<std::string>& files : {std::vector<std::string>{name}, std::vector<std::string>{name, name}}) {
      std::vector<std::string> args{command, "--format", "json"};
      args.insert(args.end(), files.begin(), files.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 0) << command << ": " << r.err;
      const Json document = Parsed(r);
      const Json& object = files.size() == 1 ? document : document[1];
      EXPECT_EQ(object.value("file", ""), "bad\xef\xbf\xbd\xef\xbf\xbd.binx") << command;
    }
  }
}

// The listing writes each record's object field by field; it must be, byte for byte, what the
// library lays out for the same object (the documents of earlier versions, which callers read).
TEST(CliJsonRecordsWriter, WritesTheLibrarysLayoutOfEveryRecord) {
  const auto report = [](std::int64_t number, float deadTime) {
    RecordReport r;
    r.Number = number;
    r.Offset = number * 1'000'003;
    r.MeasType = 1;
    r.RecType = 0;
    r.PointCount = 250;
    r.DTenabled = 1;
    r.DeadTime = deadTime;
    r.Correctable = true;
    r.Agreement = ReferenceAgreement::Agrees;
    return r;
  };
  std::vector<RecordReport> reports;
  reports.push_back(report(1, 24.7e-9F));
  reports.back().Agreement = ReferenceAgreement::Reference;
  reports.push_back(report(2, 24.7e-9F));
  // The dead time of the record before is not the one to write.
  reports.push_back(report(3, 1.0e-9F));
  reports.push_back(report(4, 24.7e-9F));
  reports.push_back(report(5, 0.0F));
  reports.push_back(report(6, -0.0F));
  reports.push_back(report(7, std::numeric_limits<float>::denorm_min()));
  reports.push_back(report(8, std::numeric_limits<float>::max()));
  reports.push_back(report(9, -3.5e-7F));
  for (const float nonfinite : {FloatFromBits(0x7FC00000U), kInf, -kInf}) {
    reports.push_back(report(static_cast<std::int64_t>(reports.size()) + 1, nonfinite));
    reports.back().Agreement = ReferenceAgreement::NotComparable;
  }
  reports.push_back(report(13, 24.7e-9F));
  reports.back().Agreement = ReferenceAgreement::Differs;
  reports.back().ChannelTimeFails = true;
  reports.back().PointCount = 0;
  reports.push_back(report(14, 24.7e-9F));
  reports.back().MeasType = 200;  // no name
  reports.back().Correctable = false;
  reports.back().Agreement = ReferenceAgreement::NotCorrectable;
  reports.back().RecType.reset();  // versions 6 and 7
  reports.push_back(report(15, 0.0F));
  reports.back().Roi = true;
  reports.back().RecType = 128;
  reports.back().Correctable = false;
  reports.back().Agreement = ReferenceAgreement::NotCorrectable;
  reports.push_back(report(16, 24.7e-9F));
  reports.back().Number = std::numeric_limits<std::int64_t>::max();
  reports.back().Offset = std::numeric_limits<std::int64_t>::max();
  reports.back().PointCount = std::numeric_limits<std::int32_t>::max();
  reports.back().DTenabled = 255;

  for (const int indent : {0, 1}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, reports.size()}) {
      Json object{{"file", "run \"1\".binx"}, {"bin_version", 8}, {"records", Json::array()}};
      std::string text;
      cli::RecordsObjectWriter writer(text, "run \"1\".binx", 8, indent);
      for (std::size_t i = 0; i < count; ++i) {
        object["records"].push_back(cli::RecordObject(reports[i]));
        writer.Add(reports[i]);
      }
      writer.End(nullptr);
      EXPECT_EQ(text, cli::JsonText(object, indent)) << indent << ", " << count << " records";
    }
  }
}

TEST(CliJsonImpactWriter, WritesEachRecordAsTheLibraryLaysOutItsObject) {
  const auto listed = [](std::int32_t measType) {
    app::ListedRecord record;
    record.Report.MeasType = measType;
    record.Report.Correctable = true;
    return record;
  };
  const auto figures = [](std::int64_t number) {
    app::RecordImpact r;
    r.Number = number;
    r.Correctable = true;
    r.ChannelTimeSeconds = 0.0032;
    r.PeakRateCps = 6235312.5;
    r.PeakChannel = 400;
    r.DeadFractionStored = 0.0;
    r.DeadFractionNew = 0.1540122204168881;
    r.LargestChangePercent = -18.202776524833357;
    r.LargestChangeChannel = 400;
    r.TotalChangePercent = 1e-300;
    r.ChannelsOver = {618, 0, 447};
    r.ChannelsChanged = 625;
    return r;
  };
  struct Row {
    const char* Name;
    std::int32_t MeasType;
    app::RecordImpact Impact;
  };
  std::vector<Row> rows;
  rows.push_back({"every figure", 2, figures(1)});
  rows.push_back({"not correctable, no figures", 200, app::RecordImpact{}});
  rows.back().Impact.Number = 2;
  rows.back().Impact.ChannelsOver = {0, 0, 0};
  rows.push_back({"no saved counts", 1, figures(3)});
  rows.back().Impact.LargestChangePercent.reset();
  rows.back().Impact.LargestChangeChannel.reset();
  rows.back().Impact.TotalChangePercent.reset();
  rows.back().Impact.SaveFailure = "Corrected count of record 3 out of range";
  rows.back().Impact.Warnings = {
      {app::ImpactWarningKind::LoadFails, "At channel 7 m·τ/Δt is at least 1 \"here\" \\ there."},
      {app::ImpactWarningKind::SaveFails, "A save would fail here: Corrected count of record 3 out of range."}};
  rows.push_back({"odd numbers", 3, figures(std::numeric_limits<std::int64_t>::max())});
  rows.back().Impact.ChannelTimeSeconds = std::numeric_limits<double>::denorm_min();
  rows.back().Impact.PeakRateCps = std::numeric_limits<double>::max();
  rows.back().Impact.DeadFractionStored = -0.0;
  rows.back().Impact.PeakChannel = std::numeric_limits<std::int64_t>::min();
  rows.back().Impact.ChannelsOver = {};
  rows.back().Impact.Warnings = {{app::ImpactWarningKind::RampType, "In a TL record the rate is per channel."},
                                 {app::ImpactWarningKind::StoredDeadTimeOdd, "Its dead time is above 1 µs."},
                                 {app::ImpactWarningKind::GatedType, "Tab\there, new line\nthere."}};

  const std::vector<std::vector<double>> thresholdTables = {{}, {0.1, 1, 5}, {0, 1e-7, 250.5}};
  for (const std::vector<double>& thresholds : thresholdTables) {
    for (const int indent : {0, 3}) {
      for (const Row& row : rows) {
        const app::ListedRecord record = listed(row.MeasType);
        std::string text = "before";
        const std::string margin(static_cast<std::size_t>(indent) * 2, ' ');
        cli::AppendImpactRecordObject(text, record, row.Impact, thresholds, margin);
        EXPECT_EQ(text, "before" + cli::JsonText(cli::ImpactRecordObject(record, row.Impact, thresholds), indent))
            << row.Name << ", " << thresholds.size() << " thresholds, indent " << indent;
      }
    }
  }
}

}  // namespace
}  // namespace binx
