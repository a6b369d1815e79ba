// Runs the real binx-deadtime-cli executable and checks what it prints, its exit status and
// the files it leaves.
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace binx {
namespace {

using testing::BuildFile;
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

Result RunCli(std::vector<std::string> args, const std::filesystem::path& cwd = {}) {
  args.insert(args.begin(), BINX_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // stderr goes to a file so that two pipes cannot block each other.
  TempDir scratch;
  const std::string errPath = (scratch / "stderr").string();
  int outPipe[2];
  EXPECT_EQ(::pipe(outPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  Result r;
  r.out = Drain(outPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<std::uint8_t> err = ReadBytes(errPath);
  r.err.assign(err.begin(), err.end());
  return r;
}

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
  RecordFields unknown = Osl({});
  unknown.MeasType = 200;
  std::vector<std::uint8_t> bytes =
      BuildFile(6, {xrf, Osl({1}, 1, 24.7e-9F), Osl({1}, 1, 24.7e-9F), Osl({1}, 0, 24.7e-9F),
                    Osl({1}, 1, testing::FloatFromBits(0x7FC00000U)), unknown});
  const std::string path = Write("list.binx", bytes);
  const std::string header = "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\n";
  const std::string rows =
      "1\t0\t13\tXRF\t2\tno\t0\t0.000\t-\n"
      "2\t455\t1\tOSL\t1\tyes\t1\t24.700\tref\n"
      "3\t906\t1\tOSL\t1\tyes\t1\t24.700\tyes\n"
      "4\t1357\t1\tOSL\t1\tyes\t0\t24.700\tno\n"
      "5\t1808\t1\tOSL\t1\tyes\t1\tnan\tno\n"
      "6\t2259\t200\t-\t0\tno\t0\t0.000\t-\n";
  Result r = RunCli({"records", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header + rows);

  bytes.resize(bytes.size() - 1);
  r = RunCli({"records", Write("cut.binx", bytes)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, header + rows.substr(0, rows.rfind("6\t")));
  EXPECT_EQ(r.err, "Stream read error.\n");
}

TEST_F(Cli, UsageHelpAndVersion) {
  const std::string f = Write("f", BuildFile(8, {Osl({1})}));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate"},
           {"survey"},
           {"survey", f, f},
           {"rewrite", f, f},
           {"rewrite", f, f, "--dead-time", "1", "--no-correction"},
           {"rewrite", f, "--no-correction"},
           {"rewrite", f, f, f, "--no-correction"},
           {"rewrite", f, f, "--dead-time"},
           {"rewrite", f, f, "--unknown"},
       }) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Usage: binx-deadtime-cli"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  Result r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "binx-deadtime-cli 1.0.0.0\n");
  r = RunCli({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("rewrite INPUT OUTPUT --dead-time NS"), std::string::npos);
}

TEST_F(Cli, ANegativeDeadTimeIsAValueNotAnOption) {
  const std::string in = Write("in", BuildFile(8, {Osl({1000000})}));
  const Result r = RunCli({"rewrite", in, in, "--dead-time", "-100"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> bytes = ReadBytes(in);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 400, bytes.begin() + 404),
            (std::vector<std::uint8_t>{0x95, 0xBF, 0xD6, 0xB3}));
}

}  // namespace
}  // namespace binx
