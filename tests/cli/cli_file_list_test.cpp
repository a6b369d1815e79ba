// Runs the real binx-deadtime-cli with lists of FILEs as other programs and systems write them:
// byte order marks, UTF-16, CR LF, names up to the longest path and beyond, endless lists,
// and NUL-separated names.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/cli/utf16_bytes.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace binx {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::Osl;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;
using testing::TempDir;
using testing::Utf16;
using testing::WriteBytes;

const std::string kMuller = "M\xC3\xBCller.binx";
const std::string kUtf8Mark = "\xEF\xBB\xBF";

struct Row {
  const char* name;
  std::string list;
  int status;
  std::string out;  // or, where status is 2, the first line on standard error, LIST for the list's name
};

class CliFileList : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    WriteBytes(dir_ / name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  // Each row from the list's file and again from standard input.
  void Check(const std::string& option, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      Write("list.txt", row.list);
      for (const bool piped : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (piped ? ", from standard input" : ""));
        const Result r =
            piped ? RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" < list.txt", BINX_CLI_PATH, "survey", option, "-"}, dir_.path())
                  : RunCli({"survey", option, "list.txt"}, dir_.path());
        EXPECT_EQ(r.status, row.status) << r.err;
        if (row.status == 2) {
          std::string error = row.out;
          error.replace(error.find("LIST"), 4, piped ? "'-'" : "'list.txt'");
          EXPECT_EQ(FirstLine(r.err), "binx-deadtime-cli: survey: " + option + ": " + error);
          EXPECT_EQ(r.out, "");
        } else {
          EXPECT_EQ(r.out, row.out);
        }
      }
    }
  }

  TempDir dir_;
};

const std::string kVerdicts =
    "a.binx\tDead time correction consistent throughout the BIN file\n"
    "a.binx\tDead time correction enabled: no\n"
    "M\xC3\xBCller.binx\tDead time correction consistent throughout the BIN file\n"
    "M\xC3\xBCller.binx\tDead time correction enabled: no\n";

// Notepad and PowerShell 7 put a UTF-8 byte order mark first, PowerShell 5.1's > and Out-File
// write UTF-16LE with its mark; on Linux a list without a mark is bytes, as names are.
TEST_F(CliFileList, ListsInTheEncodingsWindowsToolsWrite) {
  WriteBytes(dir_ / "a.binx", BuildFile(8, {Osl({5})}));
  WriteBytes(dir_ / kMuller, BuildFile(8, {Osl({5})}));
  WriteBytes(dir_ / "M\xFCller.binx", BuildFile(8, {Osl({5})}));
  const std::string latin1Verdicts =
      "a.binx\tDead time correction consistent throughout the BIN file\n"
      "a.binx\tDead time correction enabled: no\n"
      "M\xFCller.binx\tDead time correction consistent throughout the BIN file\n"
      "M\xFCller.binx\tDead time correction enabled: no\n";
  const std::vector<Row> rows{
      {"UTF-8 with its mark", kUtf8Mark + "a.binx\r\n" + kMuller + "\r\n", 0, kVerdicts},
      {"UTF-16LE with its mark", Utf16(u"a.binx\r\nM\u00FCller.binx\r\n"), 0, kVerdicts},
      {"UTF-16BE with its mark, no end on the last", Utf16(u"a.binx\nM\u00FCller.binx", false), 0, kVerdicts},
      {"UTF-8 without a mark", "a.binx\n" + kMuller + "\n", 0, kVerdicts},
      {"bytes that are not UTF-8, as they are", "a.binx\nM\xFCller.binx\n", 0, latin1Verdicts},
      {"UTF-16 without its mark", std::string("a\0.\0b\0\n\0", 8), 2, "line 1 of LIST holds a NUL byte"},
      {"not UTF-8 after its mark", kUtf8Mark + "a.binx\nM\xFCller.binx\n", 2,
       "line 2 of LIST is not UTF-8, as the list's byte order mark says it is"},
      {"an unpaired surrogate", Utf16(u"a.binx\n\xD800.binx\n"), 2,
       "line 2 of LIST is not UTF-16, as the list's byte order mark says it is: it holds an unpaired surrogate"},
      {"half a UTF-16 unit at the end", Utf16(u"a.binx\n") + "b", 2,
       "line 2 of LIST is not UTF-16, as the list's byte order mark says it is: the list ends in half a unit"},
  };
  Check("--files-from", rows);
}

// PATH_MAX counts the NUL that ends a path: the longest name is one byte shorter. It passes
// the list and is then the system's to refuse; one byte more is the list's error.
TEST_F(CliFileList, ANameLongerThanAnyPathIsAUsageErrorFoundBeforeTheListIsRead) {
  const std::string longest(4095, 'x');
  const std::string tooLong = "is longer than any path the system takes (4095 bytes)";
  const std::string abs = dir_.path().string();
  const std::string nameTooLong = "Cannot open file \"" + abs + "/" + longest + "\". File name too long.";
  const std::vector<Row> rows{
      {"4095 bytes, CR LF", "\r\n" + longest + "\r\n", 1, ""},
      {"4096 bytes", "\n" + longest + "x\n", 2, "line 2 of LIST " + tooLong},
      {"4095 units of UTF-16", Utf16(u"\n" + std::u16string(4095, u'x') + u"\n"), 1, ""},
      {"4096 bytes from 2048 units of UTF-16", Utf16(u"\n" + std::u16string(2048, u'\u00FC') + u"\n"), 2,
       "line 2 of LIST " + tooLong},
      {"1 MiB without a line end", std::string(std::size_t{1} << 20, 'x'), 2, "line 1 of LIST " + tooLong},
  };
  Check("--files-from", rows);
  Write("list.txt", "\n" + longest + "\n");
  const Result r = RunCli({"survey", "--files-from", "list.txt"}, dir_.path());
  EXPECT_EQ(r.err, nameTooLong + "\n");

  for (const auto& [option, error] : {std::pair<std::string, std::string>{"--files-from", "line 1 of '/dev/zero' " + tooLong},
                                      {"--files0-from", "name 1 of '/dev/zero' is empty"}}) {
    const Result zero = RunCli({"records", option, "/dev/zero"}, dir_.path());
    EXPECT_EQ(zero.status, 2) << option;
    EXPECT_EQ(FirstLine(zero.err), "binx-deadtime-cli: records: " + option + ": " + error);
  }
}

// 256 MiB of NULs without a line end, through a pipe: the list is given up after its first
// line's worth, so that the program's largest footprint is what it has without any list.
TEST_F(CliFileList, AnEndlessListCostsNoMoreMemoryThanItsFirstName) {
  const Result r = RunProgram({"/bin/sh", "-c", "head -c 268435456 /dev/zero | \"$0\" survey --files-from -", BINX_CLI_PATH},
                              dir_.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(FirstLine(r.err),
            "binx-deadtime-cli: survey: --files-from: line 1 of '-' is longer than any path the system takes (4095 bytes)");
  // Every process this test started and waited for, the program among them, at its largest.
  struct rusage usage {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 128L << 10) << "KiB";
}

// find -print0 ends each name with a NUL, so that a name may hold a line end.
TEST_F(CliFileList, NamesEndedByNulsAsFindPrint0WritesThem) {
  WriteBytes(dir_ / "a.binx", BuildFile(8, {Osl({5})}));
  WriteBytes(dir_ / kMuller, BuildFile(8, {Osl({5})}));
  WriteBytes(dir_ / "run\n1.binx\r", BuildFile(8, {Osl({5}, 1, 24.7e-9F)}));
  const std::string withLineEnd =
      "run\\n1.binx\\r\tDead time correction consistent throughout the BIN file\n"
      "run\\n1.binx\\r\tDead time correction enabled: yes\n"
      "run\\n1.binx\\r\tDead time (ns):  24.7\n";
  const std::vector<Row> rows{
      {"one name with a line end", std::string("./run\n1.binx\r\0", 14), 0,
       "Dead time correction consistent throughout the BIN file\nDead time correction enabled: yes\nDead time (ns):  24.7\n"},
      {"no NUL after the last", std::string("a.binx\0", 7) + kMuller, 0, kVerdicts},
      {"UTF-8 with its mark", kUtf8Mark + std::string("a.binx\0", 7) + kMuller + std::string(1, '\0'), 0, kVerdicts},
      {"UTF-16 with its mark", Utf16(std::u16string(u"a.binx\0M\u00FCller.binx\0", 19)), 0, kVerdicts},
      {"a line end is part of a name", std::string("a.binx\0run\n1.binx\r", 18), 0,
       std::string(kVerdicts.substr(0, kVerdicts.find("M\xC3"))) + withLineEnd},
      {"an empty name", std::string("a.binx\0\0", 8) + kMuller, 2, "name 2 of LIST is empty"},
  };
  Check("--files0-from", rows);
  Write("list.txt", "");
  Result r = RunCli({"survey", "--files0-from", "list.txt"}, dir_.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(FirstLine(r.err), "binx-deadtime-cli: survey: missing FILE");

  Write("list.txt", std::string("a.binx\0", 7) + kMuller);
  r = RunCli({"rewrite", "--jobs", "1", "--suffix", "_x", "--no-correction", "--files0-from", "list.txt"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "a_x.binx with modified dead time correction successfully stored\n"
            "M\xC3\xBCller_x.binx with modified dead time correction successfully stored\n");
  r = RunCli({"records", "--format", "json", "--files0-from", "list.txt"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("[\n  {\n    \"file\": \"a.binx\""));

  const std::vector<std::pair<std::vector<std::string>, std::string>> usage{
      {{"survey", "--files0-from", "list.txt", "--files-from", "list.txt"},
       "binx-deadtime-cli: survey: --files-from and --files0-from cannot be given together"},
      {{"records", "--files0-from", "list.txt", "--files0-from=list.txt"}, "binx-deadtime-cli: records: --files0-from given twice"},
      {{"records", "--files0-from"}, "binx-deadtime-cli: records: --files0-from needs a value"},
      {{"rewrite", "a.binx", "b.binx", "--no-correction", "--files0-from", "list.txt"},
       "binx-deadtime-cli: rewrite: --files0-from needs --output-dir, --suffix or --in-place"},
  };
  for (const auto& [args, first] : usage) {
    r = RunCli(args, dir_.path());
    EXPECT_EQ(r.status, 2) << first;
    EXPECT_EQ(FirstLine(r.err), first);
  }
  r = RunCli({"records", "--files0-from", "nolist.txt"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file \"" + dir_.path().string() + "/nolist.txt\". No such file or directory.\n");
}

}  // namespace
}  // namespace binx
