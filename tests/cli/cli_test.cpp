// Runs the real binx-deadtime-cli executable and checks what it prints, its exit status and
// the files it leaves.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;
using testing::Result;
using testing::RunCli;
using testing::Sink;

RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0, float deadTime = 0.0F) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.RangeEnd = static_cast<float>(counts.size()) * 0.25F;
  r.Counts = std::move(counts);
  return r;
}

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
  RecordFields cut = Osl({1});
  std::vector<std::uint8_t> truncated = BuildFile(8, {Osl({1}), Osl({2})});
  truncated.resize(truncated.size() - 300);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows{
      {{"survey", Write("v262", {0x06, 0x01, 0, 0})}, "This program only supports version 6, 7 and 8 BINX files.\n"},
      {{"survey", Write("one", {8})}, "Stream read error.\n"},
      {{"survey", abs + "/missing.binx"}, "Cannot open file \"" + abs + "/missing.binx\". No such file or directory.\n"},
      {{"survey", Write("cut", truncated)}, "Stream read error.\n"},
      {{"records", Write("v5", {5, 0})}, "This program only supports version 6, 7 and 8 BINX files.\n"},
      {{"rewrite", Write("ok", BuildFile(8, {Osl({1})})), abs + "/nodir/out.binx", "--dead-time", "10"},
       "Cannot create file \"" + abs + "/nodir/out.binx\". No such file or directory.\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunCli(row.args);
    EXPECT_EQ(r.status, 1) << row.args[1];
    EXPECT_EQ(r.out, "") << row.args[1];
    EXPECT_EQ(r.err, row.err) << row.args[1];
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
      {{"rewrite", "in.binx", "out.binx", "--dead-time", "--no-correction"},
       "binx-deadtime-cli: rewrite: --dead-time needs a value"},
      {{"rewrite", "in.binx", "out.binx", "--dead-time", "10", "--no-correction"},
       "binx-deadtime-cli: rewrite: --dead-time and --no-correction cannot be given together"},
      {{"rewrite", "in.binx", "out.binx", "--dead-time=10", "--dead-time", "10"},
       "binx-deadtime-cli: rewrite: --dead-time given twice"},
      {{"rewrite", "in.binx", "out.binx", "--no-correction", "--no-correction"},
       "binx-deadtime-cli: rewrite: --no-correction given twice"},
      {{"rewrite", "in.binx", "out.binx", "--no-correction=yes"},
       "binx-deadtime-cli: rewrite: --no-correction takes no value"},
      {{"rewrite", "in.binx", "out.binx", "--unknown"}, "binx-deadtime-cli: rewrite: unknown option '--unknown'"},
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
       "binx-deadtime-cli: rewrite: unknown option '--format'"},
  };
  Write("in.binx", BuildFile(8, {Osl({1})}));
  for (const Row& row : rows) {
    const Result r = RunCli(row.args, dir_.path());
    EXPECT_EQ(r.status, 2) << row.firstLine;
    EXPECT_THAT(r.err, StartsWith(row.firstLine + "\nUsage: binx-deadtime-cli survey [--format text|json] [--jobs N] FILE...\n"));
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
            HasSubstr("\nUsage: binx-deadtime-cli survey [--format text|json] [--jobs N] FILE...\n"));
  const std::vector<Row> rows{
      {{"--help"}, programHelp},
      {{"-h"}, programHelp},
      {{"survey", "--help"}, StartsWith("Usage: binx-deadtime-cli survey [--format text|json] [--jobs N] FILE...\n\nTells whether")},
      {{"records", "missing.binx", "-h"}, StartsWith("Usage: binx-deadtime-cli records [--format tsv|json] [--jobs N] FILE...\n\nLists")},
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

}  // namespace
}  // namespace binx
