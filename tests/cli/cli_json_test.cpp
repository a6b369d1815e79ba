// "--format json": the documents read back with nlohmann::json and checked against the core's
// own report of the same bytes.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include "app/record_counts.h"
#include "core/file_image.h"
#include "core/record_report.h"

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

// dead_time_s and dead_time_ns as the stored float says, or null and the word for it.
void ExpectDeadTime(const Json& object, float stored, const std::string& where) {
  const double exact = static_cast<double>(stored);
  if (std::isfinite(exact)) {
    EXPECT_EQ(object.at("dead_time_s").get<double>(), exact) << where;
    EXPECT_EQ(object.at("dead_time_ns").get<double>(), exact * 1e9) << where;
    EXPECT_FALSE(object.contains("dead_time_nonfinite")) << where;
  } else {
    EXPECT_TRUE(object.at("dead_time_s").is_null()) << where;
    EXPECT_TRUE(object.at("dead_time_ns").is_null()) << where;
    EXPECT_EQ(object.at("dead_time_nonfinite"), std::isnan(exact) ? "nan" : exact > 0 ? "inf" : "-inf") << where;
  }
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

TEST_F(CliJson, RecordsHoldEveryFieldOfTheCoreReport) {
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
  std::vector<RecordReport> reports;
  FileImage image = FileImage::FromBytes(bytes);
  ReportRecords(image, 8, [&](const RecordReport& r) { reports.push_back(r); });
  ASSERT_EQ(reports.size(), 9U);
  // Against the reference, record 2: the same, DTenabled 0, a NaN, no points with DTenabled 0
  // and dead time 0, and infinities that differ; types 13 and 200 take no part.
  const std::vector<Json> agrees{nullptr, "ref", "yes", "no", "not_comparable", "no", "no", "no", nullptr};

  const auto expectRecords = [&](const Json& object, std::size_t count, const std::string& file) {
    EXPECT_EQ(object.at("file"), file);
    EXPECT_EQ(object.at("bin_version"), 8);
    ASSERT_EQ(object.at("records").size(), count) << file;
    for (std::size_t i = 0; i < count; ++i) {
      const Json& record = object.at("records")[i];
      const RecordReport& report = reports[i];
      const std::string where = file + " record " + std::to_string(i + 1);
      std::vector<std::string> keys{"number", "offset", "type", "rectype", "name", "points", "correctable", "dt_enabled",
                                    "dead_time_s", "dead_time_ns", "agrees", "rewritable"};
      if (!std::isfinite(report.DeadTime)) keys.insert(keys.begin() + 10, "dead_time_nonfinite");
      EXPECT_THAT(Keys(record), ElementsAreArray(keys)) << where;
      EXPECT_EQ(record.at("number"), report.Number) << where;
      EXPECT_EQ(record.at("offset"), report.Offset) << where;
      EXPECT_EQ(record.at("type"), report.MeasType) << where;
      const std::string name = app::MeasTypeName(report.MeasType);
      EXPECT_EQ(record.at("name"), name == "-" ? Json(nullptr) : Json(name)) << where;
      EXPECT_EQ(record.at("points"), report.PointCount) << where;
      EXPECT_EQ(record.at("correctable"), report.Correctable) << where;
      EXPECT_EQ(record.at("dt_enabled"), report.DTenabled) << where;
      ExpectDeadTime(record, report.DeadTime, where);
      EXPECT_EQ(record.at("agrees"), agrees[i]) << where;
      EXPECT_EQ(record.at("rewritable"), report.Correctable ? Json(!report.ChannelTimeFails) : Json(nullptr)) << where;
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
  EXPECT_EQ(array[0].at("error"), "Stream read error.");
  EXPECT_EQ(array[0].at("error_kind"), "stream_read");
  EXPECT_EQ(array[1], single);
  EXPECT_THAT(Keys(array[2]), ElementsAreArray({"file", "error", "error_kind"}));
  EXPECT_EQ(array[2].at("error_kind"), "cannot_open");
}

TEST_F(CliJson, SurveyGivesTheReferenceRecordsSettingsOrNull) {
  RecordFields xrf = Osl({1});
  xrf.MeasType = 13;
  struct Row {
    std::string file;
    std::vector<RecordFields> records;
    bool consistent;
    bool found;
    int dtEnabled;  // -1: null
    float deadTime;
  };
  const std::vector<Row> rows{
      {"corrected.binx", {Osl({5}, 1, 24.7e-9F), Osl({6}, 1, 24.7e-9F)}, true, true, 1, 24.7e-9F},
      {"inconsistent.binx", {Osl({5}, 0, 1e-8F), Osl({6}, 1, 1e-8F)}, false, true, 0, 1e-8F},
      {"nothing.binx", {xrf}, true, false, -1, 0.0F},
      {"nan.binx", {Osl({5}, 1, FloatFromBits(0x7FC00000U))}, true, true, 1, FloatFromBits(0x7FC00000U)},
      {"inf.binx", {Osl({5}, 1, kInf)}, true, true, 1, kInf},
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
    EXPECT_EQ(object.at("file"), row.file);
    EXPECT_EQ(object.at("bin_version"), 7);
    EXPECT_EQ(object.at("consistent"), row.consistent) << row.file;
    EXPECT_EQ(object.at("found"), row.found) << row.file;
    EXPECT_EQ(object.at("dt_enabled"), row.dtEnabled < 0 ? Json(nullptr) : Json(row.dtEnabled)) << row.file;
    if (row.found) {
      ExpectDeadTime(object, row.deadTime, row.file);
    } else {
      EXPECT_TRUE(object.at("dead_time_s").is_null() && object.at("dead_time_ns").is_null()) << row.file;
    }
    EXPECT_EQ(object.at("verdict"), row.consistent ? "Dead time correction consistent throughout the BIN file"
                                                   : "Dead time correction is not consistent throughout the BIN file");
    EXPECT_EQ(Keys(object).back(), "verdict");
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

}  // namespace
}  // namespace binx
