// Version 8 files with ROI records (RECTYPE 128: region definitions, no counts) through the
// real command line: the verdict, the listing in both formats, and a rewrite that keeps them.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace binx {
namespace {

using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::RecordFields;
using testing::Result;
using testing::Roi;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

class CliRoi : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  TempDir dir_;
};

// One curve, an ROI record of 100 regions, two more curves: the shape that used to fail.
std::vector<RecordFields> FieldFile(std::uint32_t roiLength) {
  RecordFields roi = Roi(100);
  if (roiLength == 0) roi.Length = 0;
  return {Osl({5, 6}, 1, 24.7e-9F), roi, Osl({7}, 1, 24.7e-9F), Osl({8}, 1, 24.7e-9F)};
}

TEST_F(CliRoi, SurveyAndRecordsSkipTheRegionDefinitions) {
  const std::string rows =
      "1\t0\t1\tOSL\t2\tyes\t1\t24.700\tref\tyes\n"
      "2\t515\t0\tROI\t100\tno\t1\t24.700\t-\t-\n"
      "3\t51422\t1\tOSL\t1\tyes\t1\t24.700\tyes\tyes\n"
      "4\t51933\t1\tOSL\t1\tyes\t1\t24.700\tyes\tyes\n";
  for (const std::uint32_t length : {1U, 0U}) {
    SCOPED_TRACE(length == 0 ? "LENGTH 0" : "an honest LENGTH");
    const std::string path = Write("roi.binx", BuildFile(8, FieldFile(length)));
    Result r = RunCli({"survey", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Dead time correction consistent throughout the BIN file\nDead time correction enabled: yes\n"
                     "Dead time (ns):  24.7\n");
    r = RunCli({"records", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), rows);
  }
}

TEST_F(CliRoi, JsonGivesEveryRecordItsRecType) {
  RecordFields curveOne = Osl({1});
  curveOne.RecType = 1;
  const std::string v8 = Write("v8.binx", BuildFile(8, {Roi(2), curveOne}));
  RecordFields opaque128 = Osl({1});
  opaque128.RecType = 128;
  const std::string v7 = Write("v7.binx", BuildFile(7, {opaque128}));
  const Result r = RunCli({"records", "--format", "json", v8, v7});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  const nlohmann::json& roi = doc.at(0).at("records").at(0);
  EXPECT_EQ(roi.at("rectype"), 128);
  EXPECT_EQ(roi.at("name"), "ROI");
  EXPECT_EQ(roi.at("type"), 0);
  EXPECT_EQ(roi.at("points"), 2);
  EXPECT_EQ(roi.at("correctable"), false);
  EXPECT_EQ(roi.at("agrees"), nullptr);
  EXPECT_EQ(roi.at("rewritable"), nullptr);
  const nlohmann::json& curve = doc.at(0).at("records").at(1);
  EXPECT_EQ(curve.at("rectype"), 1);
  EXPECT_EQ(curve.at("offset"), 507 + 2 * 504);
  EXPECT_EQ(curve.at("agrees"), "ref");
  // Byte 14 of a version 7 header is opaque: no RECTYPE, and the record is a curve.
  const nlohmann::json& old = doc.at(1).at("records").at(0);
  EXPECT_EQ(old.at("rectype"), nullptr);
  EXPECT_EQ(old.at("name"), "OSL");
  EXPECT_EQ(old.at("agrees"), "ref");
}

TEST_F(CliRoi, ARewriteKeepsTheRoiBytesAndACutShortOneFails) {
  const std::vector<std::uint8_t> input = BuildFile(8, FieldFile(0));
  const std::string in = Write("in.binx", input);
  const std::string out = (dir_ / "out.binx").string();
  Result r = RunCli({"rewrite", in, out, "--no-correction"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> saved = ReadBytes(out);
  ASSERT_EQ(saved.size(), input.size());
  const std::size_t roiFrom = 515;
  const std::size_t roiTo = roiFrom + 507 + 100 * 504;
  EXPECT_TRUE(std::equal(input.begin() + roiFrom, input.begin() + roiTo, saved.begin() + roiFrom));
  EXPECT_NE(saved, input) << "the curves were corrected, and are no longer";

  std::vector<std::uint8_t> cut = BuildFile(8, {Osl({1}), Roi(3)});
  cut.resize(cut.size() - 1);
  r = RunCli({"rewrite", Write("cut.binx", cut), out, "--dead-time", "24.7"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Stream read error.\n");
}

}  // namespace
}  // namespace binx
