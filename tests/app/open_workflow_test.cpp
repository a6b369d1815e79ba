#include "app/open_workflow.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::RecordFields;
using binx::testing::TempDir;
using binx::testing::WriteBytes;
using ::testing::AllOf;
using ::testing::ElementsAreArray;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

using binx::testing::FailsWith;

RecordFields Corrected(float deadTime, std::uint8_t dtEnabled = 1) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = {10, 20};
  return r;
}

TEST(OpenBinxFile, HoldsThePathTheVersionTheWholeFileAndItsSurvey) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = BuildFile(8, {Corrected(24.7e-9F), Corrected(24.7e-9F)});
  WriteBytes(dir / "run.binx", bytes);
  const OpenedFile opened = OpenBinxFile(dir / "run.binx");
  EXPECT_EQ(opened.Path, dir / "run.binx");
  EXPECT_EQ(opened.BinVersion, 8);
  EXPECT_THAT(opened.Image.Bytes(), ElementsAreArray(bytes));
  EXPECT_TRUE(opened.Survey.Found);
  EXPECT_TRUE(opened.Survey.Consistent);
  EXPECT_EQ(opened.Survey.RefDTenabled, 1);
  EXPECT_EQ(opened.Survey.RefDeadTime, 24.7e-9F);

  const SurveyDisplay display = DisplayOf(opened.Survey, ",");
  EXPECT_EQ(display.Verdict, "Dead time correction consistent throughout the BIN file");
  EXPECT_TRUE(display.ShowsDeadTime);
  EXPECT_EQ(display.DeadTimeText, " 24,7");
}

TEST(OpenBinxFile, DisplayOfEachVerdict) {
  struct Row {
    const char* name;
    std::vector<RecordFields> records;
    const char* verdict;
    bool showsDeadTime;
  };
  const std::vector<Row> rows{
      {"uncorrected", {Corrected(0.0F, 0), Corrected(0.0F, 0)}, "Dead time correction consistent throughout the BIN file", false},
      {"DTenabled 2 is not corrected", {Corrected(1e-8F, 2)}, "Dead time correction consistent throughout the BIN file", false},
      {"inconsistent", {Corrected(1e-8F), Corrected(2e-8F)}, "Dead time correction is not consistent throughout the BIN file", false},
  };
  TempDir dir;
  for (const Row& row : rows) {
    WriteBytes(dir / "f.binx", BuildFile(7, row.records));
    const SurveyDisplay display = DisplayOf(OpenBinxFile(dir / "f.binx").Survey, ".");
    EXPECT_EQ(display.Verdict, row.verdict) << row.name;
    EXPECT_EQ(display.ShowsDeadTime, row.showsDeadTime) << row.name;
    EXPECT_EQ(display.DeadTimeText, "") << row.name;
  }
}

TEST(OpenBinxFile, Failures) {
  TempDir dir;
  const std::string abs = dir.path().string();
  WriteBytes(dir / "one", {8});
  WriteBytes(dir / "empty", {});
  WriteBytes(dir / "versiononly", {8, 0});
  WriteBytes(dir / "v262.binx", {0x06, 0x01, 1, 2, 3});
  std::filesystem::create_directory(dir / "folder");
  struct Row {
    std::filesystem::path path;
    ErrorKind kind;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "one", ErrorKind::StreamRead, "Stream read error"},
           {dir / "empty", ErrorKind::StreamRead, "Stream read error"},
           {dir / "versiononly", ErrorKind::StreamRead, "Stream read error"},
           {dir / "v262.binx", ErrorKind::UnsupportedVersion, "This program only supports version 6, 7 and 8 BINX files"},
           {dir / "missing.binx", ErrorKind::CannotOpen,
            "Cannot open file \"" + abs + "/missing.binx\". No such file or directory"},
           {dir / "folder", ErrorKind::CannotOpen, "Cannot open file \"" + abs + "/folder\". Is a directory"},
           {dir / "folder" / ".." / "missing", ErrorKind::CannotOpen,
            "Cannot open file \"" + abs + "/missing\". No such file or directory"},
       }) {
    EXPECT_THAT([&] { (void)OpenBinxFile(row.path); }, FailsWith(row.kind, row.message)) << row.path;
  }
}

TEST(DisplayOf, ASignallingNaNDeadTimeToBeShownIsAnInvalidOperation) {
  DeadTimeSurvey survey;
  survey.Found = true;
  survey.RefDTenabled = 1;
  survey.RefDeadTime = binx::testing::FloatFromBits(0x7F800001U);
  EXPECT_THAT([&] { (void)DisplayOf(survey, "."); },
              FailsWith(ErrorKind::InvalidOperation, "Invalid floating point operation"));
}

TEST(OpenBinxFile, AFileThatCannotBeReadNamesTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file; permission is not tested";
  TempDir dir;
  WriteBytes(dir / "locked.binx", BuildFile(8, {Corrected(0.0F)}));
  std::filesystem::permissions(dir / "locked.binx", std::filesystem::perms::none);
  EXPECT_THAT([&] { (void)OpenBinxFile(dir / "locked.binx"); },
              FailsWith(ErrorKind::CannotOpen,
                        "Cannot open file \"" + (dir / "locked.binx").string() + "\". Permission denied"));
}

}  // namespace
}  // namespace binx::app
