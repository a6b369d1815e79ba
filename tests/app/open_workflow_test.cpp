#include "app/file_loading.h"
#include "app/open_workflow.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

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

std::string ErrorOf(const std::filesystem::path& path) {
  try {
    (void)OpenBinxFile(path, ".");
  } catch (const BinxError& e) {
    return e.what();
  }
  return {};
}

RecordFields Corrected(float deadTime, std::uint8_t dtEnabled = 1) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = {10, 20};
  return r;
}

TEST(OpenBinxFile, LoadsTheWholeFileAndShowsTheSurvey) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = BuildFile(8, {Corrected(24.7e-9F), Corrected(24.7e-9F)});
  WriteBytes(dir / "run.binx", bytes);
  const OpenedBinx opened = OpenBinxFile(dir / "run.binx", ",");
  EXPECT_TRUE(opened.VersionSupported);
  EXPECT_EQ(opened.BinVersion, 8);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), opened.Image.Bytes().begin()));
  EXPECT_EQ(opened.Image.Size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(opened.Display.Verdict, "Dead time correction consistent throughout the BIN file");
  EXPECT_TRUE(opened.Display.ShowsDeadTime);
  EXPECT_EQ(opened.Display.DeadTimeText, " 24,7");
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
    const OpenedBinx opened = OpenBinxFile(dir / "f.binx", ".");
    EXPECT_EQ(opened.Display.Verdict, row.verdict) << row.name;
    EXPECT_EQ(opened.Display.ShowsDeadTime, row.showsDeadTime) << row.name;
    EXPECT_EQ(opened.Display.DeadTimeText, "") << row.name;
  }
}

TEST(OpenBinxFile, RefusesUnsupportedVersionsWithoutReadingTheRest) {
  TempDir dir;
  WriteBytes(dir / "v262.binx", {0x06, 0x01, 1, 2, 3});
  const OpenedBinx opened = OpenBinxFile(dir / "v262.binx", ".");
  EXPECT_FALSE(opened.VersionSupported);
  EXPECT_EQ(opened.BinVersion, 262);
  EXPECT_EQ(opened.Image.Size(), 0);
}

TEST(OpenBinxFile, Failures) {
  TempDir dir;
  const std::string abs = dir.path().string();
  WriteBytes(dir / "one", {8});
  WriteBytes(dir / "empty", {});
  WriteBytes(dir / "versiononly", {8, 0});
  RecordFields sNaN = Corrected(binx::testing::FloatFromBits(0x7F800001U));
  WriteBytes(dir / "snan", BuildFile(6, {sNaN}));
  std::filesystem::create_directory(dir / "folder");
  struct Row {
    std::filesystem::path path;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "one", "Stream read error"},
           {dir / "empty", "Stream read error"},
           {dir / "versiononly", "Stream read error"},
           {dir / "snan", "Invalid floating point operation"},
           {dir / "missing.binx", "Cannot open file \"" + abs + "/missing.binx\". No such file or directory"},
           {dir / "folder", "Cannot open file \"" + abs + "/folder\". Is a directory"},
           {dir / "folder" / ".." / "missing", "Cannot open file \"" + abs + "/missing\". No such file or directory"},
       }) {
    EXPECT_EQ(ErrorOf(row.path), row.message) << row.path;
  }
}

TEST(OpenBinxFile, AFileThatCannotBeReadNamesTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file; permission is not tested";
  TempDir dir;
  WriteBytes(dir / "locked.binx", BuildFile(8, {Corrected(0.0F)}));
  std::filesystem::permissions(dir / "locked.binx", std::filesystem::perms::none);
  EXPECT_EQ(ErrorOf(dir / "locked.binx"),
            "Cannot open file \"" + (dir / "locked.binx").string() + "\". Permission denied");
}

}  // namespace
}  // namespace binx::app
