// Runs the real binx-deadtime-cli executable and checks what it prints, its exit status and
// the files it leaves.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>

namespace binx {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;
using testing::Sink;

class Cli : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  TempDir dir_;
};

TEST_F(Cli, SurveyPrintsTheVerdictAndTheDeadTime) {
  struct Row {
    const char* name;
    std::vector<RecordFields> records;
    const char* out;
  };
  RecordFields xrf = Osl({1});
  xrf.MeasType = 13;
  xrf.DTenabled = 1;
  const std::vector<Row> rows{
      {"corrected", {Osl({5}, 1, 24.7e-9F), Osl({6}, 1, 24.7e-9F)},
       "Dead time correction consistent throughout the BIN file\nDead time correction enabled: yes\n"
       "Dead time (ns):  24.7\n"},
      {"uncorrected", {Osl({5}), Osl({6})},
       "Dead time correction consistent throughout the BIN file\nDead time correction enabled: no\n"},
      {"nothing correctable", {xrf},
       "Dead time correction consistent throughout the BIN file\nDead time correction enabled: no\n"},
      {"inconsistent", {Osl({5}, 1, 24.7e-9F), Osl({6})},
       "Dead time correction is not consistent throughout the BIN file\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli({"survey", Write("f.binx", BuildFile(8, row.records))});
    EXPECT_EQ(r.status, 0) << row.name;
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.err, "") << row.name;
  }
}

TEST_F(Cli, FailuresPrintOneLineOnStandardErrorAndNothingElse) {
  const std::string abs = dir_.path().string();
  std::vector<std::uint8_t> truncated = BuildFile(8, {Osl({1}), Osl({2})});
  truncated.resize(truncated.size() - 300);
  struct Row {
    std::vector<std::string> args;
    std::string err;
    const char* kind;  // as JSON names it, for the commands that have JSON
  };
  const std::vector<Row> rows{
      {{"survey", Write("v262", {0x06, 0x01, 0, 0})}, "This program only supports version 6, 7 and 8 BINX files.\n",
       "unsupported_version"},
      {{"survey", Write("one", {8})}, "Stream read error.\n", "stream_read"},
      {{"survey", abs + "/missing.binx"}, "Cannot open file \"" + abs + "/missing.binx\". No such file or directory.\n",
       "cannot_open"},
      {{"survey", Write("cut", truncated)}, "Stream read error.\n", "stream_read"},
      {{"records", Write("v5", {5, 0})}, "This program only supports version 6, 7 and 8 BINX files.\n",
       "unsupported_version"},
      {{"records", abs}, "Cannot open file \"" + abs + "\". Is a directory.\n", "cannot_open"},
      {{"rewrite", Write("ok", BuildFile(8, {Osl({1})})), abs + "/nodir/out.binx", "--dead-time", "10"},
       "Cannot create file \"" + abs + "/nodir/out.binx\". No such file or directory.\n", nullptr},
  };
  for (const Row& row : rows) {
    Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 1) << row.args[1];
    EXPECT_EQ(r.out, "") << row.args[1];
    EXPECT_EQ(r.err, row.err) << row.args[1];
    if (row.kind == nullptr) continue;
    r = RunCli({row.args[0], "--format", "json", row.args[1]});
    EXPECT_EQ(r.status, 1) << row.args[1];
    EXPECT_EQ(r.err, row.err) << row.args[1];
    EXPECT_THAT(r.out, HasSubstr("\"error_kind\": \"" + std::string(row.kind) + "\"\n}")) << row.args[1];
  }
}

TEST_F(Cli, RewriteStoresTheCorrectedCopyAndCanUndoIt) {
  RecordFields worked = Osl({0, 1000, 1000000, 2000000});
  worked.RangeEnd = 1.0F;
  const std::vector<std::uint8_t> original = BuildFile(8, {worked});
  const std::string in = Write("run1.binx", original);

  Result r = RunCli({"rewrite", "run1.binx", "run1_DTmod.binx", "--dead-time", " 100 "}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "run1_DTmod.binx with modified dead time correction successfully stored\n");
  const std::vector<std::uint8_t> corrected = ReadBytes(dir_ / "run1_DTmod.binx");
  ASSERT_EQ(corrected.size(), original.size());
  EXPECT_EQ(corrected[399], 1);
  EXPECT_EQ(std::vector<std::uint8_t>(corrected.begin() + 400, corrected.begin() + 404),
            (std::vector<std::uint8_t>{0x95, 0xBF, 0xD6, 0x33}));
  EXPECT_EQ(ReadBytes(in), original) << "the input is not touched";

  // Back to the uncorrected counts, written over its own input.
  const std::string out = (dir_ / "run1_DTmod.binx").string();
  r = RunCli({"rewrite", out, out, "--no-correction"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(out), original);
}

TEST_F(Cli, RewriteOrderOfFailures) {
  std::vector<std::uint8_t> cutHeader = BuildFile(7, {Osl({1}), Osl({})});
  cutHeader.resize(cutHeader.size() - 10);
  RecordFields empty = Osl({});
  empty.RangeEnd = 1.0F;  // a range over no counts: division by zero when rewritten
  const std::string noCounts = Write("nocounts", BuildFile(7, {empty}));
  const std::string out = (dir_ / "out.binx").string();
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* err;
  };
  const std::vector<Row> rows{
      {"a survey failure beats a bad dead time", {"rewrite", Write("cut", cutHeader), out, "--dead-time", "abc"},
       "Stream read error.\n"},
      {"a bad dead time beats a rewrite failure", {"rewrite", noCounts, out, "--dead-time", "abc"},
       "'abc' is not a valid floating point value.\n"},
      {"a bad dead time beats an overflow", {"rewrite", noCounts, out, "--dead-time", "1e99999"},
       "'1e99999' is not a valid floating point value.\n"},
      {"the rewrite failure", {"rewrite", noCounts, out, "--dead-time", "24.7"}, "Floating point division by zero.\n"},
      {"an empty dead time", {"rewrite", noCounts, out, "--dead-time", ""}, "'' is not a valid floating point value.\n"},
      {"a comma is not the separator here", {"rewrite", noCounts, out, "--dead-time=24,7"},
       "'24,7' is not a valid floating point value.\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_EQ(r.err, row.err) << row.name;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_FALSE(std::filesystem::exists(out)) << row.name;
  }
  EXPECT_EQ(dir_.Names().size(), 2U) << "no stray files";
}

TEST_F(Cli, RecordsListsEveryRecordAndStopsAtADamagedOne) {
  RecordFields xrf = Osl({1, 2});
  xrf.MeasType = 13;
  RecordFields noPoints = Osl({});
  noPoints.RangeEnd = 1.0F;
  RecordFields flatRamp = Osl({1}, 1, 24.7e-9F);
  flatRamp.MeasType = 0;
  flatRamp.RampRate = 0.0F;
  RecordFields unknown = Osl({});
  unknown.MeasType = 200;
  std::vector<std::uint8_t> bytes =
      BuildFile(6, {xrf, Osl({1}, 1, 24.7e-9F), Osl({1}, 1, 24.7e-9F), Osl({1}, 0, 24.7e-9F),
                    Osl({1}, 1, testing::FloatFromBits(0x7FC00000U)), noPoints, flatRamp, unknown});
  const std::string path = Write("list.binx", bytes);
  const std::string header =
      "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\trewritable\n";
  const std::string rows =
      "1\t0\t13\tXRF\t2\tno\t0\t0.000\t-\t-\n"
      "2\t455\t1\tOSL\t1\tyes\t1\t24.700\tref\tyes\n"
      "3\t906\t1\tOSL\t1\tyes\t1\t24.700\tyes\tyes\n"
      "4\t1357\t1\tOSL\t1\tyes\t0\t24.700\tno\tyes\n"
      "5\t1808\t1\tOSL\t1\tyes\t1\tnan\tno\tyes\n"
      "6\t2259\t1\tOSL\t0\tyes\t0\t0.000\tno\tno\n"
      "7\t2706\t0\tTL\t1\tyes\t1\t24.700\tyes\tno\n"
      "8\t3157\t200\t-\t0\tno\t0\t0.000\t-\t-\n";
  Result r = RunCli({"records", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header + rows);

  bytes.resize(bytes.size() - 1);
  r = RunCli({"records", Write("cut.binx", bytes)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, header + rows.substr(0, rows.rfind("8\t")));
  EXPECT_EQ(r.err, "Stream read error.\n");
}

TEST_F(Cli, RecordsHelpExplainsEveryColumn) {
  const Result listing = RunCli({"records", Write("f", BuildFile(8, {Osl({1})}))});
  std::istringstream names(listing.out.substr(0, listing.out.find('\n')));
  std::vector<::testing::Matcher<std::string>> explained;
  for (std::string name; std::getline(names, name, '\t');) explained.push_back(HasSubstr("\n  " + name + " "));
  ASSERT_EQ(explained.size(), 10U);
  EXPECT_THAT(RunCli({"records", "--help"}).out, ::testing::AllOfArray(explained));
}

TEST_F(Cli, UsageErrorsNameWhatIsWrongOnTheirFirstLine) {
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Row> rows{
      {{}, "binx-deadtime-cli: no command given"},
      {{"frobnicate"}, "binx-deadtime-cli: unknown command 'frobnicate'"},
      {{"--frobnicate"}, "binx-deadtime-cli: unknown option '--frobnicate'"},
      {{"--version", "in.binx"}, "binx-deadtime-cli: --version takes no arguments"},
      {{"survey"}, "binx-deadtime-cli: survey: missing FILE"},
      {{"survey", "--bo\ngus", "in.binx"}, "binx-deadtime-cli: survey: unknown option '--bo\\ngus'"},
      {{"records", "--dead-time", "10", "in.binx"}, "binx-deadtime-cli: records: unknown option '--dead-time'"},
      {{"rewrite", "in.binx", "--no-correction"}, "binx-deadtime-cli: rewrite: missing OUTPUT"},
      {{"rewrite", "in.binx", "out.binx"}, "binx-deadtime-cli: rewrite: needs --dead-time NS or --no-correction"},
      {{"rewrite", "in.binx", "out.binx", "x.binx", "--no-correction"},
       "binx-deadtime-cli: rewrite: extra operand 'x.binx'"},
      {{"rewrite", "--no-correction", "--", "in.binx", "out.binx", "--dead-time"},
       "binx-deadtime-cli: rewrite: extra operand '--dead-time'"},
      {{"rewrite", "in.binx", "out.binx", "--dead-time"}, "binx-deadtime-cli: rewrite: --dead-time needs a value"},
      {{"rewrite", "in.binx", "out.binx", "--dead-time", "10", "--no-correction"},
       "binx-deadtime-cli: rewrite: --dead-time and --no-correction cannot be given together"},
      {{"rewrite", "in.binx", "out.binx", "--dead-time=10", "--dead-time", "10"},
       "binx-deadtime-cli: rewrite: --dead-time given twice"},
      {{"rewrite", "in.binx", "out.binx", "--no-correction", "--no-correction"},
       "binx-deadtime-cli: rewrite: --no-correction given twice"},
      {{"rewrite", "in.binx", "out.binx", "--no-correction=yes"},
       "binx-deadtime-cli: rewrite: --no-correction takes no value"},
      {{"rewrite", "in.binx", "out.binx", "--unknown"}, "binx-deadtime-cli: rewrite: unknown option '--unknown'"},
      {{"rewrite", "in.binx", "out.binx", "--dead", "10"},
       "binx-deadtime-cli: rewrite: unknown option '--dead'; did you mean '--dead-time'?"},
      {{"rewrite", "--suff=_x", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: unknown option '--suff'; did you mean '--suffix'?"},
      {{"survey", "--f", "json", "in.binx"},
       "binx-deadtime-cli: survey: unknown option '--f'; did you mean '--format', '--files-from' or '--files0-from'?"},
      {{"records", "--he"}, "binx-deadtime-cli: records: unknown option '--he'; did you mean '--help'?"},
      {{"survey", "-f", "json", "in.binx"}, "binx-deadtime-cli: survey: unknown option '-f'"},
      {{"--vers"}, "binx-deadtime-cli: unknown option '--vers'; did you mean '--version'?"},
      {{"rewrite", "in.binx", "out.binx", "--files-from", "list", "--no-correction"},
       "binx-deadtime-cli: rewrite: --files-from needs --output-dir, --suffix or --in-place"},
      {{"survey", "--files-from", "list", "--files-from=list"}, "binx-deadtime-cli: survey: --files-from given twice"},
      {{"records", "--files-from"}, "binx-deadtime-cli: records: --files-from needs a value"},
      {{"survey", "--format", "xml", "in.binx"}, "binx-deadtime-cli: survey: --format takes text or json, not 'xml'"},
      {{"records", "--format=text", "in.binx"}, "binx-deadtime-cli: records: --format takes tsv or json, not 'text'"},
      {{"survey", "--format", "json", "--format=text", "in.binx"}, "binx-deadtime-cli: survey: --format given twice"},
      {{"survey", "--jobs", "0", "in.binx"}, "binx-deadtime-cli: survey: --jobs takes a whole number from 1 up, not '0'"},
      {{"records", "--jobs=-2", "in.binx"}, "binx-deadtime-cli: records: --jobs takes a whole number from 1 up, not '-2'"},
      {{"survey", "--jobs", "2x", "in.binx"}, "binx-deadtime-cli: survey: --jobs takes a whole number from 1 up, not '2x'"},
      {{"survey", "--jobs=", "in.binx"}, "binx-deadtime-cli: survey: --jobs takes a whole number from 1 up, not ''"},
      {{"survey", "in.binx", "--jobs"}, "binx-deadtime-cli: survey: --jobs needs a value"},
      {{"rewrite", "--in-place", "--no-correction"}, "binx-deadtime-cli: rewrite: missing FILE"},
      {{"rewrite", "--suffix", "_x", "in.binx"}, "binx-deadtime-cli: rewrite: needs --dead-time NS or --no-correction"},
      {{"rewrite", "--suffix", "_x", "--in-place", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: --suffix and --in-place cannot be given together"},
      {{"rewrite", "--output-dir", ".", "--suffix=_x", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: --output-dir and --suffix cannot be given together"},
      {{"rewrite", "--in-place", "--in-place", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: --in-place given twice"},
      {{"rewrite", "--in-place=yes", "--no-correction", "in.binx"}, "binx-deadtime-cli: rewrite: --in-place takes no value"},
      {{"rewrite", "--suffix", "/x", "--no-correction", "in.binx"}, "binx-deadtime-cli: rewrite: --suffix cannot hold a '/'"},
      {{"rewrite", "--in-place", "--jobs", "0", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: --jobs takes a whole number from 1 up, not '0'"},
      {{"rewrite", "in.binx", "out.binx", "--jobs", "2", "--no-correction"},
       "binx-deadtime-cli: rewrite: --jobs needs --output-dir, --suffix or --in-place"},
      {{"rewrite", "--suffix", "_x", "--no-correction", "in.binx", "./in.binx"},
       "binx-deadtime-cli: rewrite: 'in.binx' and './in.binx' would be stored in the same file"},
      {{"survey", "--format", "json", "--dead-time", "1", "in.binx"}, "binx-deadtime-cli: survey: unknown option '--dead-time'"},
      {{"rewrite", "--format", "json", "in.binx", "out.binx", "--no-correction"},
       "binx-deadtime-cli: rewrite: --format needs --report"},
      {{"rewrite", "--no-correction", "--report", "r.txt", "--suffix", "_x", "in.binx"},
       "binx-deadtime-cli: rewrite: --report needs INPUT and OUTPUT, one file"},
  };
  Write("in.binx", BuildFile(8, {Osl({1})}));
  for (const Row& row : rows) {
    const Result r = RunCli(row.args, dir_.path());
    EXPECT_EQ(r.status, 2) << row.firstLine;
    EXPECT_THAT(r.err, StartsWith(row.firstLine + "\nUsage: binx-deadtime-cli survey [--format text|json] [--jobs N]\n"
                                                  "                         [--files-from LIST | --files0-from LIST] "
                                                  "FILE...\n"));
    EXPECT_EQ(r.out, "") << row.firstLine;
    EXPECT_THAT(dir_.Names(), ElementsAre("in.binx")) << row.firstLine;
  }
}

// A name a slip of the hand away from a known one, or the start of one, gets it offered; one
// further off, or too short to tell, gets nothing.
TEST_F(Cli, AMistypedNameIsAnsweredWithTheNamesItIsClosestTo) {
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Row> rows{
      {{"rewrite", "in.binx", "out.binx", "--deadtime", "10"},
       "binx-deadtime-cli: rewrite: unknown option '--deadtime'; did you mean '--dead-time'?"},
      {{"rewrite", "in.binx", "out.binx", "--dead_time=10"},
       "binx-deadtime-cli: rewrite: unknown option '--dead_time'; did you mean '--dead-time'?"},
      {{"rewrite", "--no-correction", "--output_dir", "d", "in.binx"},
       "binx-deadtime-cli: rewrite: unknown option '--output_dir'; did you mean '--output-dir'?"},
      {{"rewrite", "--no-correction", "--suffx", "_x", "in.binx"},
       "binx-deadtime-cli: rewrite: unknown option '--suffx'; did you mean '--suffix'?"},
      {{"survey", "--fromat", "json", "in.binx"},
       "binx-deadtime-cli: survey: unknown option '--fromat'; did you mean '--format'?"},
      {{"records", "--Format=json", "in.binx"},
       "binx-deadtime-cli: records: unknown option '--Format'; did you mean '--format'?"},
      {{"records", "--jbos", "2", "in.binx"}, "binx-deadtime-cli: records: unknown option '--jbos'; did you mean '--jobs'?"},
      {{"survey", "-jobs", "2", "in.binx"}, "binx-deadtime-cli: survey: unknown option '-jobs'; did you mean '--jobs'?"},
      {{"rewrite", "--in-plcae", "--no-correction", "in.binx"},
       "binx-deadtime-cli: rewrite: unknown option '--in-plcae'; did you mean '--in-place'?"},
      {{"rewrite", "--no-corection", "in.binx", "out.binx"},
       "binx-deadtime-cli: rewrite: unknown option '--no-corection'; did you mean '--no-correction'?"},
      {{"survey", "--hlep"}, "binx-deadtime-cli: survey: unknown option '--hlep'; did you mean '--help'?"},
      {{"--hlep"}, "binx-deadtime-cli: unknown option '--hlep'; did you mean '--help'?"},
      {{"--verison"}, "binx-deadtime-cli: unknown option '--verison'; did you mean '--version'?"},
      {{"-help"}, "binx-deadtime-cli: unknown option '-help'; did you mean '--help'?"},
      {{"recrods", "in.binx"}, "binx-deadtime-cli: unknown command 'recrods'; did you mean 'records'?"},
      {{"Survey", "in.binx"}, "binx-deadtime-cli: unknown command 'Survey'; did you mean 'survey'?"},
      {{"rewirte", "in.binx", "out.binx"}, "binx-deadtime-cli: unknown command 'rewirte'; did you mean 'rewrite'?"},
      {{"surv", "in.binx"}, "binx-deadtime-cli: unknown command 'surv'; did you mean 'survey'?"},
      {{"re", "in.binx"}, "binx-deadtime-cli: unknown command 're'; did you mean 'records' or 'rewrite'?"},
      // Three slips, or two in a short word, or one in a word of one letter: nothing offered.
      {{"survey", "--fmt", "json", "in.binx"}, "binx-deadtime-cli: survey: unknown option '--fmt'"},
      {{"survey", "--jb", "2", "in.binx"}, "binx-deadtime-cli: survey: unknown option '--jb'"},
      {{"survey", "-x", "in.binx"}, "binx-deadtime-cli: survey: unknown option '-x'"},
      {{"-v"}, "binx-deadtime-cli: unknown option '-v'"},
      {{"rcrds", "in.binx"}, "binx-deadtime-cli: unknown command 'rcrds'"},
      {{"sruvey", "in.binx"}, "binx-deadtime-cli: unknown command 'sruvey'; did you mean 'survey'?"},
      {{"x", "in.binx"}, "binx-deadtime-cli: unknown command 'x'"},
      {{"", "in.binx"}, "binx-deadtime-cli: unknown command ''"},
  };
  Write("in.binx", BuildFile(8, {Osl({1})}));
  for (const Row& row : rows) {
    const Result r = RunCli(row.args, dir_.path());
    EXPECT_EQ(r.status, 2) << row.firstLine;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), row.firstLine);
    EXPECT_EQ(r.out, "") << row.firstLine;
    EXPECT_THAT(dir_.Names(), ElementsAre("in.binx")) << row.firstLine;
  }
}

TEST_F(Cli, EveryCommandHasItsHelpAndTheProgramItsVersion) {
  struct Row {
    std::vector<std::string> args;
    ::testing::Matcher<std::string> out;
  };
  const auto programHelp =
      AllOf(StartsWith("binx-deadtime-cli: checks and changes"), HasSubstr("rewrite INPUT OUTPUT --dead-time NS"),
            HasSubstr("\nUsage: binx-deadtime-cli survey [--format text|json] [--jobs N]\n"
                      "                         [--files-from LIST | --files0-from LIST] FILE...\n"));
  const std::vector<Row> rows{
      {{"--help"}, programHelp},
      {{"-h"}, programHelp},
      {{"survey", "--help"},
       StartsWith("Usage: binx-deadtime-cli survey [--format text|json] [--jobs N]\n"
                  "                         [--files-from LIST | --files0-from LIST] FILE...\n\n"
                  "Tells whether")},
      {{"records", "missing.binx", "-h"},
       StartsWith("Usage: binx-deadtime-cli records [--format tsv|json] [--jobs N]\n"
                  "                         [--files-from LIST | --files0-from LIST] FILE...\n\n"
                  "Lists")},
      {{"rewrite", "missing.binx", "--help", "--unknown"},
       AllOf(StartsWith("Usage: binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"),
             HasSubstr("--no-correction  left uncorrected"))},
      {{"--version"}, ::testing::Eq("binx-deadtime-cli " BINX_VERSION "\n")},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 0) << row.args[0];
    EXPECT_THAT(r.out, row.out) << row.args[0];
    EXPECT_EQ(r.err, "") << row.args[0];
  }
}

// "-" is never a file of that name by accident: as OUTPUT it is standard output, as a file to
// read (which is read whole by its name) it is refused with the name that does mean the file.
TEST_F(Cli, ADashIsStandardOutputAsOutputAndRefusedAsAFileToRead) {
  const std::vector<std::uint8_t> file = BuildFile(8, {Osl({5}, 1, 24.7e-9F)});
  Write("a.binx", file);
  Write("list.txt", {'a', '.', 'b', 'i', 'n', 'x', '\n', '-', '\n'});
  const std::string refused = " would be standard input, which is not read; ./- names a file called -";
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Row> rows{
      {{"survey", "-"}, "binx-deadtime-cli: survey: '-' as FILE" + refused},
      {{"survey", "--", "-"}, "binx-deadtime-cli: survey: '-' as FILE" + refused},
      {{"records", "--format", "json", "a.binx", "-"}, "binx-deadtime-cli: records: '-' as FILE" + refused},
      {{"survey", "--files-from", "list.txt"}, "binx-deadtime-cli: survey: '-' as FILE" + refused},
      {{"rewrite", "-", "out.binx", "--no-correction"}, "binx-deadtime-cli: rewrite: '-' as INPUT" + refused},
      {{"rewrite", "-", "-", "--no-correction"}, "binx-deadtime-cli: rewrite: '-' as INPUT" + refused},
      {{"rewrite", "--suffix", "_x", "--no-correction", "-"}, "binx-deadtime-cli: rewrite: '-' as FILE" + refused},
      {{"rewrite", "--in-place", "--no-correction", "a.binx", "-"}, "binx-deadtime-cli: rewrite: '-' as FILE" + refused},
      {{"rewrite", "--output-dir", "d", "--dead-time", "1", "-"}, "binx-deadtime-cli: rewrite: '-' as FILE" + refused},
      {{"rewrite", "--in-place", "--no-correction", "--files-from", "list.txt"},
       "binx-deadtime-cli: rewrite: '-' as FILE" + refused},
  };
  std::filesystem::create_directory(dir_ / "d");
  for (const Row& row : rows) {
    const Result r = RunCli(row.args, dir_.path());
    EXPECT_EQ(r.status, 2) << row.firstLine;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), row.firstLine);
    EXPECT_EQ(r.out, "") << row.firstLine;
    EXPECT_THAT(dir_.Names(), ::testing::UnorderedElementsAre("a.binx", "d", "list.txt")) << row.firstLine;
  }
  // A "-" in the list that standard input holds: not a FILE to read from it too.
  Result r = RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" < list.txt", BINX_CLI_PATH, "survey", "--files-from", "-"},
                        dir_.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "binx-deadtime-cli: survey: '-' as FILE" + refused);

  // Standard output gets the file and standard error its line; a pipe here, a file there.
  r = RunCli({"rewrite", "a.binx", "stored.binx", "--no-correction"}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> stored = ReadBytes(dir_ / "stored.binx");
  r = RunCli({"rewrite", "a.binx", "-", "--no-correction"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), stored);
  EXPECT_EQ(r.err, "- with modified dead time correction successfully stored\n");
  r = RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" > piped.binx", BINX_CLI_PATH, "rewrite", "a.binx", "-", "--no-correction"},
                 dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir_ / "piped.binx"), stored);
  EXPECT_THAT(dir_.Names(), ::testing::UnorderedElementsAre("a.binx", "d", "list.txt", "piped.binx", "stored.binx"));

  // ./- is the file called -, to read and to store.
  r = RunCli({"rewrite", "a.binx", "./-", "--no-correction"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "./- with modified dead time correction successfully stored\n");
  EXPECT_EQ(ReadBytes(dir_ / "-"), stored);
  r = RunCli({"survey", "./-"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Dead time correction consistent throughout the BIN file\nDead time correction enabled: no\n");
}

TEST_F(Cli, ADoubleDashEndsTheOptions) {
  Write("--weird-name.binx", BuildFile(8, {Osl({5}), Osl({6})}));
  Result r = RunCli({"survey", "--", "--weird-name.binx"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Dead time correction consistent throughout the BIN file\n"));

  r = RunCli({"rewrite", "--dead-time", "-100", "--", "--weird-name.binx", "-out.binx"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "-out.binx with modified dead time correction successfully stored\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "-out.binx"));

  r = RunCli({"survey", "--", "--help"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file \"" + (dir_ / "--help").string() + "\". No such file or directory.\n");
}

// An option's value is the next word whatever it begins with, as getopt takes it.
TEST_F(Cli, TheWordAfterAnOptionIsItsValue) {
  const std::string in = Write("in.binx", BuildFile(8, {Osl({5}, 1, 24.7e-9F)}));
  const std::string out = (dir_ / "out.binx").string();
  struct Row {
    std::vector<std::string> option;
    int status;
    std::string err;
    std::string survey;  // of out, when stored
  };
  const std::vector<Row> rows{
      {{"--dead-time", "- 5"}, 1, "'- 5' is not a valid floating point value.\n", ""},
      {{"--dead-time", "--no-correction"}, 1, "'--no-correction' is not a valid floating point value.\n", ""},
      {{"--dead-time", "-h"}, 1, "'-h' is not a valid floating point value.\n", ""},
      {{"--dead-time", "-.5"}, 0, "", "Dead time (ns):  -0.5\n"},
      {{"--dead-time", "-"}, 1, "'-' is not a valid floating point value.\n", ""},
  };
  for (const Row& row : rows) {
    std::filesystem::remove(out);
    std::vector<std::string> args{"rewrite", in, out};
    args.insert(args.end(), row.option.begin(), row.option.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, row.status) << row.option[1];
    EXPECT_EQ(r.err, row.err) << row.option[1];
    EXPECT_EQ(std::filesystem::exists(out), row.status == 0) << row.option[1];
    if (row.status == 0) {
      EXPECT_THAT(RunCli({"survey", out}).out, ::testing::EndsWith(row.survey)) << row.option[1];
    }
  }
}

// A dash and then a digit or a full stop begins a file name, not an option.
TEST_F(Cli, AWordOfADashAndANumberIsAFile) {
  for (const char* name : {"-.5.binx", "-1.binx"}) {
    Write(name, BuildFile(8, {Osl({5})}));
    const Result r = RunCli({"survey", name}, dir_.path());
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_THAT(r.out, StartsWith("Dead time correction consistent throughout the BIN file\n")) << name;
  }
}

TEST_F(Cli, ANegativeDeadTimeIsAValueNotAnOption) {
  for (const std::vector<std::string>& option :
       std::vector<std::vector<std::string>>{{"--dead-time", "-100"}, {"--dead-time=-100"}}) {
    const std::string in = Write("in", BuildFile(8, {Osl({1000000})}));
    std::vector<std::string> args{"rewrite", in, in};
    args.insert(args.end(), option.begin(), option.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(in);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 400, bytes.begin() + 404),
              (std::vector<std::uint8_t>{0x95, 0xBF, 0xD6, 0xB3}))
        << option[0];
  }
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
  const std::string f = Write("f.binx", BuildFile(8, {Osl({1})}));
  std::vector<std::uint8_t> cut = BuildFile(8, {Osl({1}), Osl({2})});
  cut.resize(cut.size() - 300);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows{
      {{"survey", f}, "Stream write error.\n"},
      {{"records", f}, "Stream write error.\n"},
      {{"rewrite", f, (dir_ / "out.binx").string(), "--no-correction"}, "Stream write error.\n"},
      {{"--help"}, "Stream write error.\n"},
      {{"--version"}, "Stream write error.\n"},
      {{"survey", "--help"}, "Stream write error.\n"},
      // The reason the listing stopped says more than the output it could not write.
      {{"records", Write("cut.binx", cut)}, "Stream read error.\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args, {}, Sink::FullDevice);
    EXPECT_EQ(r.status, 1) << row.args[0];
    EXPECT_EQ(r.err, row.err) << row.args[0];
  }
}

TEST_F(Cli, AListingIntoAClosedPipeEndsAsTheCallerChose) {
  const std::string f = Write("f.binx", BuildFile(8, {Osl({1})}));
  Result r = RunCli({"records", f}, {}, Sink::ClosedPipe);
  EXPECT_EQ(r.signal, SIGPIPE) << "status " << r.status;
  EXPECT_EQ(r.err, "");

  r = RunCli({"records", f}, {}, Sink::ClosedPipeSigpipeIgnored);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Stream write error.\n");
}

TEST_F(Cli, ControlCharactersAreEscapedSoThatAFailureIsOneLine) {
  const std::string abs = dir_.path().string();
  const std::string in = Write("in.binx", BuildFile(8, {Osl({1})}));
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows{
      {{"survey", abs + "/two\nlines.binx"},
       "Cannot open file \"" + abs + "/two\\nlines.binx\". No such file or directory.\n"},
      {{"records", abs + "/tab\tcr\rbell\adel\x7f back\\n"},
       "Cannot open file \"" + abs + "/tab\\tcr\\rbell\\x07del\\x7f back\\\\n\". No such file or directory.\n"},
      {{"rewrite", in, abs + "/out.binx", "--dead-time", "24\n7"}, "'24\\n7' is not a valid floating point value.\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 1) << row.err;
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "") << row.err;
  }
}

TEST_F(Cli, AFileNameWithANewlineIsOpenedAndStoredAndNamedOnOneLine) {
  Write("run\n1.binx", BuildFile(8, {Osl({5}), Osl({6})}));
  Result r = RunCli({"survey", "run\n1.binx"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Dead time correction consistent throughout the BIN file\nDead time correction enabled: no\n");

  r = RunCli({"rewrite", "run\n1.binx", "run\n1_DTmod.binx", "--dead-time", "10"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "run\\n1_DTmod.binx with modified dead time correction successfully stored\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run\n1_DTmod.binx"));
}

// The FILEs from a list, as a folder of thousands needs: one name per line, those on the
// command line first.
TEST_F(Cli, FilesFromAListComeAfterThoseGiven) {
  Write("a.binx", BuildFile(8, {Osl({5})}));
  Write("b c.binx", BuildFile(8, {Osl({5}, 1, 24.7e-9F)}));
  Write(" d.binx", BuildFile(8, {Osl({5}), Osl({5}, 1, 1e-8F)}));
  std::filesystem::create_directory(dir_ / "folder");
  const auto list = [&](const std::string& text) {
    const std::string path = Write("list.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    return path;
  };
  const std::string verdicts =
      "a.binx\tDead time correction consistent throughout the BIN file\n"
      "a.binx\tDead time correction enabled: no\n"
      "b c.binx\tDead time correction consistent throughout the BIN file\n"
      "b c.binx\tDead time correction enabled: yes\n"
      "b c.binx\tDead time (ns):  24.7\n"
      " d.binx\tDead time correction is not consistent throughout the BIN file\n";
  struct Row {
    const char* name;
    std::string list;
    std::vector<std::string> before;  // FILEs on the command line
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Row> rows{
      {"lines ended by LF", "a.binx\nb c.binx\n d.binx\n", {}, 0, verdicts, ""},
      {"CR LF, empty lines, no end on the last", "\r\na.binx\r\n\nb c.binx\r\n\r\n d.binx", {}, 0, verdicts, ""},
      {"after the FILEs given", "b c.binx\n d.binx\n", {"a.binx"}, 0, verdicts, ""},
      {"a CR inside a name is kept", "a.binx\rx\n", {}, 1, "",
       "Cannot open file \"" + dir_.path().string() + "/a.binx\\rx\". No such file or directory.\n"},
      {"nothing listed", "\n\r\n", {}, 2, "", "binx-deadtime-cli: survey: missing FILE\n"},
      {"a NUL byte", std::string("a.binx\nb\0.binx\n", 15), {}, 2, "",
       "binx-deadtime-cli: survey: --files-from: line 2 of 'list.txt' holds a NUL byte\n"},
  };
  for (const Row& row : rows) {
    list(row.list);
    std::vector<std::string> args{"survey", "--jobs", "2", "--files-from", "list.txt"};
    args.insert(args.end(), row.before.begin(), row.before.end());
    Result r = RunCli(args, dir_.path());
    EXPECT_EQ(r.status, row.status) << row.name;
    EXPECT_EQ(r.out, row.out) << row.name;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.err.substr(0, row.err.find('\n') + 1)) << row.name;
    // The same from standard input.
    std::vector<std::string> piped{"/bin/sh", "-c", "exec \"$0\" \"$@\" < list.txt", BINX_CLI_PATH, "survey", "--files-from", "-"};
    piped.insert(piped.end(), row.before.begin(), row.before.end());
    r = RunProgram(piped, dir_.path());
    EXPECT_EQ(r.status, row.status) << row.name << " from standard input";
    EXPECT_EQ(r.out, row.out) << row.name << " from standard input";
  }

  list("a.binx\nb c.binx\n");
  Result r = RunCli({"records", "--format", "json", "--files-from", "list.txt"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, AllOf(StartsWith("[\n  {\n    \"file\": \"a.binx\""), HasSubstr("\"file\": \"b c.binx\"")));
  // One job, so that the lines come in the order of the files, as they are stored.
  r = RunCli({"rewrite", "--jobs", "1", "--suffix", "_x", "--no-correction", "--files-from", "list.txt", " d.binx"},
             dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " d_x.binx with modified dead time correction successfully stored\n"
                   "a_x.binx with modified dead time correction successfully stored\n"
                   "b c_x.binx with modified dead time correction successfully stored\n");

  const std::string abs = dir_.path().string();
  for (const std::string& missing : {std::string("nolist.txt"), std::string("folder")}) {
    r = RunCli({"records", "--files-from", missing, "a.binx"}, dir_.path());
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_EQ(r.out, "") << missing;
    EXPECT_EQ(r.err, "Cannot open file \"" + abs + "/" + missing + "\". " +
                         (missing == "folder" ? "Is a directory" : "No such file or directory") + ".\n");
  }
}

// A signalling NaN dead time fails wherever the program computes with it or shows it as a
// number: the text survey (and the window's open) shows it, a survey of two records compares
// it, the rewrite un-corrects the counts with it. The JSON survey of one record does neither
// and tells it apart from a number, as the listing does.
TEST_F(Cli, ASignallingNaNDeadTimeFailsWhereItIsUsed) {
  const float signalling = testing::FloatFromBits(0x7F800001U);
  const std::string one = Write("one.binx", BuildFile(8, {Osl({5}, 1, signalling)}));
  const std::string two = Write("two.binx", BuildFile(8, {Osl({5}, 1, signalling), Osl({6}, 1, signalling)}));
  const std::string out = (dir_ / "out.binx").string();
  const std::string invalid = "Invalid floating point operation.\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    ::testing::Matcher<std::string> out;
    std::string err;
  };
  const std::vector<Row> rows{
      {{"survey", one}, 1, ::testing::Eq(""), invalid},
      {{"survey", "--format", "json", one}, 0,
       AllOf(HasSubstr("\"dead_time_ns\": null,\n  \"dead_time_nonfinite\": \"nan\""), HasSubstr("\"consistent\": true")), ""},
      {{"records", one}, 0, HasSubstr("\n1\t0\t1\tOSL\t1\tyes\t1\tnan\tref\tyes\n"), ""},
      {{"survey", "--format", "json", two}, 1, HasSubstr("\"error_kind\": \"invalid_operation\""), invalid},
      {{"rewrite", one, out, "--dead-time", "10"}, 1, ::testing::Eq(""), invalid},
      {{"rewrite", one, out, "--no-correction"}, 1, ::testing::Eq(""), invalid},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    const std::string name = row.args[0] + " " + row.args[1] + " " + row.args.back();
    EXPECT_EQ(r.status, row.status) << name;
    EXPECT_THAT(r.out, row.out) << name;
    EXPECT_EQ(r.err, row.err) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A long listing goes out in pieces as it is made, and the pieces of files worked on at once
// still come in the order of the files, each file's whole.
TEST_F(Cli, AListingInPiecesKeepsTheOrderOfTheFiles) {
  const std::vector<RecordFields> many(4000, Osl({7}, 1, 24.7e-9F));
  Write("long.binx", BuildFile(8, many));
  Write("short.binx", BuildFile(8, {Osl({5}), Osl({6}, 1, 1e-8F)}));
  std::vector<std::uint8_t> cut = BuildFile(7, std::vector<RecordFields>(3000, Osl({1})));
  cut.resize(cut.size() - 200);
  Write("cut.binx", cut);
  const std::vector<std::string> files{"long.binx", "short.binx", "cut.binx", "long.binx", "missing.binx", "short.binx"};
  for (const char* format : {"tsv", "json"}) {
    std::vector<std::string> args{"records", "--format", format, "--jobs", "1"};
    args.insert(args.end(), files.begin(), files.end());
    const Result inTurn = RunCli(args, dir_.path());
    EXPECT_EQ(inTurn.status, 1) << format;
    EXPECT_EQ(inTurn.err, "cut.binx: Stream read error.\nmissing.binx: Cannot open file \"" + dir_.path().string() +
                              "/missing.binx\". No such file or directory.\n")
        << format;
    if (std::string(format) == "tsv") {
      // The column names, then every record of each file but the one cut short, which loses
      // its last.
      EXPECT_EQ(std::count(inTurn.out.begin(), inTurn.out.end(), '\n'), 1 + 4000 + 2 + 2999 + 4000 + 2) << format;
      EXPECT_THAT(inTurn.out, HasSubstr("long.binx\t4000\t2043489\t1\tOSL\t1\tyes\t1\t24.700\tyes\tyes\n"
                                        "short.binx\t1\t0\t1\tOSL\t1\tyes\t0\t0.000\tref\tyes\n"
                                        "short.binx\t2\t511\t1\tOSL\t1\tyes\t1\t10.000\tno\tyes\n"
                                        "cut.binx\t1\t0\t1\tOSL\t1\tyes\t0\t0.000\tref\tyes\n"));
    } else {
      EXPECT_THAT(inTurn.out, AllOf(StartsWith("[\n  {\n    \"file\": \"long.binx\""), ::testing::EndsWith("}\n]\n")));
    }
    for (const char* jobs : {"2", "4"}) {
      args[4] = jobs;
      const Result r = RunCli(args, dir_.path());
      EXPECT_EQ(r.status, 1) << format << " " << jobs;
      EXPECT_TRUE(r.out == inTurn.out) << format << " --jobs " << jobs << " differs from --jobs 1";
      EXPECT_EQ(r.err, inTurn.err) << format << " " << jobs;
    }
  }
}

}  // namespace
}  // namespace binx
