#include "app/error_text.h"
#include "app/path_text.h"
#include "app/save_workflow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace binx::app {
namespace {

TEST(WithFullStop, AddsAStopUnlessTheLastCharacterIsAStopOrLower) {
  struct Row {
    const char* message;
    const char* text;
  };
  for (const Row& row : std::vector<Row>{{"", ""},
                                         {"Stream read error", "Stream read error."},
                                         {"Done.", "Done."},
                                         {"ends in a blank ", "ends in a blank "},
                                         {"dash-", "dash-"},
                                         {"quote\"", "quote\""},
                                         {"slash/", "slash/."},
                                         {"digit 0", "digit 0."},
                                         {"umlaut \xC3\xBC", "umlaut \xC3\xBC."}}) {
    EXPECT_EQ(WithFullStop(row.message), row.text) << row.message;
  }
}

TEST(ApplicationTitle, IsTheProgramNameUpToItsFirstDotCapitalisedOnce) {
  EXPECT_EQ(ApplicationTitle("binx-deadtime"), "Binx-deadtime");
  EXPECT_EQ(ApplicationTitle("BINX-DEADTIME.EXE"), "Binx-deadtime");
  EXPECT_EQ(ApplicationTitle("prog.v2.exe"), "Prog");
}

TEST(ProposeOutputPath, SitsBesideTheOpenedFileWithTheExtensionReplaced) {
  struct Row {
    const char* opened;
    const char* directory;
    const char* name;
  };
  for (const Row& row : std::vector<Row>{{"/data/run1.binx", "/data/", "/data/run1_DTmod.binx"},
                                         {"/data/run.old.binx", "/data/", "/data/run.old_DTmod.binx"},
                                         {"/data/set.2/run", "/data/set.2/", "/data/set.2/run_DTmod.binx"},
                                         {"/.hidden", "/", "/_DTmod.binx"}}) {
    const SaveProposal p = ProposeOutputPath(row.opened);
    EXPECT_EQ(p.InitialDirectory, row.directory) << row.opened;
    EXPECT_EQ(p.FileName, row.name) << row.opened;
  }
}

TEST(PathText, AbsoluteLexicalPathAndTrimmedReason) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(AbsolutePathText("a/./b/../c.binx"), cwd + "/a/c.binx");
  EXPECT_EQ(AbsolutePathText("/x/../y/z"), "/y/z");
  // A name on Linux is bytes, UTF-8 or not.
  EXPECT_EQ(PathFromUtf8("M\xFCller.binx"), std::filesystem::path("M\xFCller.binx"));
  EXPECT_EQ(SystemReason(ENOENT), "No such file or directory");
  const BinxError error = CannotCreateError("/no/such", ENOENT);
  EXPECT_EQ(error.Kind(), ErrorKind::CannotCreate);
  EXPECT_STREQ(error.what(), "Cannot create file \"/no/such\". No such file or directory");
}

}  // namespace
}  // namespace binx::app
