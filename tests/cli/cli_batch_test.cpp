// The commands over many files: order, failures of single files, output names, clashes,
// threads and the progress line.
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace binx {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::BuildFile;
using testing::ReadBytes;
using testing::RecordFields;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0, float deadTime = 0.0F) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.RangeEnd = static_cast<float>(counts.size()) * 0.25F;
  r.Counts = std::move(counts);
  return r;
}

std::string Prefixed(const std::string& text, const std::string& prefix) {
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    lines += prefix + text.substr(at, end - at);
    at = end;
  }
  return lines;
}

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

std::string Saved(const std::string& path) { return path + " with modified dead time correction successfully stored\n"; }

// Every file's name and bytes, to see that nothing was written.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Snapshot(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.emplace_back(entry.path().string(), ReadBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CliBatch : public ::testing::Test {
 protected:
  // Written into the test's folder, which is the program's working folder; name as given.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    WriteBytes(dir_ / name, bytes);
    return name;
  }
  Result Run(const std::vector<std::string>& args) { return RunCli(args, dir_.path()); }
  TempDir dir_;
};

TEST_F(CliBatch, EachFileIsReportedInTurnAndAFailingOneStopsOnlyItself) {
  std::vector<std::uint8_t> cut = BuildFile(8, {Osl({1}), Osl({2})});
  cut.resize(cut.size() - 300);
  const std::vector<std::string> files{Write("a.binx", BuildFile(8, {Osl({5}), Osl({6})})), Write("cut.binx", cut),
                                       Write("tab\there.binx", BuildFile(7, {Osl({1}, 1, 24.7e-9F)}))};
  const std::vector<std::string> prefixes{"a.binx\t", "cut.binx\t", "tab\\there.binx\t"};
  // What each file gives alone, which the batch repeats after the file's name.
  std::string survey;
  std::string records;
  for (std::size_t i = 0; i < files.size(); ++i) {
    survey += Prefixed(Run({"survey", files[i]}).out, prefixes[i]);
    const std::string listing = Run({"records", files[i]}).out;
    if (records.empty()) records = "file\t" + listing.substr(0, listing.find('\n') + 1);
    records += Prefixed(WithoutFirstLine(listing), prefixes[i]);
  }
  ASSERT_THAT(survey, HasSubstr("tab\\there.binx\tDead time (ns):  24.7\n"));
  ASSERT_THAT(records, HasSubstr("\ncut.binx\t1\t0\t1\tOSL\t"));

  struct Row {
    std::vector<std::string> command;
    std::string out;
  };
  const std::vector<Row> rows{
      {{"survey"}, survey},
      {{"records"}, records},
      {{"rewrite", "--suffix", "_x", "--dead-time", "10"}, Saved("a_x.binx") + Saved("tab\\there_x.binx")},
  };
  for (const Row& row : rows) {
    for (const char* jobs : {"1", "3"}) {
      std::vector<std::string> args = row.command;
      args.insert(args.end(), {"--jobs", jobs});
      args.insert(args.end(), files.begin(), files.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 1) << row.command[0] << " --jobs " << jobs;
      EXPECT_EQ(r.out, row.out) << row.command[0] << " --jobs " << jobs;
      EXPECT_EQ(r.err, "cut.binx: Stream read error.\n") << row.command[0] << " --jobs " << jobs;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a_x.binx"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "tab\there_x.binx"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cut_x.binx"));
}

// The first file takes far longer than the others, which finish while it is still worked on.
TEST_F(CliBatch, TheOutputKeepsTheOrderOfTheFilesWhenTheFirstFinishesLast) {
  const std::vector<RecordFields> many(20000, Osl({1, 2, 3, 4}));
  const std::vector<std::string> files{Write("big.binx", BuildFile(8, many)), Write("s1.binx", BuildFile(8, {Osl({1})})),
                                       Write("s2.binx", BuildFile(8, {Osl({2})})), Write("s3.binx", BuildFile(8, {Osl({3})}))};
  std::string records;
  std::string rewritten;
  for (const std::string& file : files) {
    const std::string listing = Run({"records", file}).out;
    if (records.empty()) records = "file\t" + listing.substr(0, listing.find('\n') + 1);
    records += Prefixed(WithoutFirstLine(listing), file + "\t");
    rewritten += Saved(file.substr(0, file.size() - 5) + "_x.binx");
  }
  struct Row {
    std::vector<std::string> command;
    std::string out;
  };
  for (const Row& row : {Row{{"records", "--jobs", "4"}, records},
                         Row{{"rewrite", "--jobs=4", "--suffix", "_x", "--dead-time", "24.7"}, rewritten}}) {
    std::vector<std::string> args = row.command;
    args.insert(args.end(), files.begin(), files.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == row.out) << row.command[0] << ": the output differs, " << r.out.size() << " bytes against "
                                  << row.out.size() << "; it begins " << r.out.substr(0, 200);
  }
}

TEST_F(CliBatch, EachRuleNamesTheOutputs) {
  const std::vector<std::uint8_t> original = BuildFile(8, {Osl({0, 1000, 1000000}, 1, 24.7e-9F)});
  const std::vector<std::string> inputs{"run1.binx", "d.x/noext", "sub/run2.BINX"};
  struct Row {
    std::vector<std::string> rule;
    std::vector<std::string> outputs;
  };
  const std::vector<Row> rows{
      {{"--suffix", "_DTmod"}, {"run1_DTmod.binx", "d.x/noext_DTmod.binx", "sub/run2_DTmod.binx"}},
      {{"--suffix=-x"}, {"run1-x.binx", "d.x/noext-x.binx", "sub/run2-x.binx"}},
      {{"--output-dir", "out"}, {"out/run1.binx", "out/noext", "out/run2.BINX"}},
      {{"--output-dir=out/"}, {"out/run1.binx", "out/noext", "out/run2.BINX"}},
      {{"--in-place"}, inputs},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_ / "out");
    for (const std::string& input : inputs) Write(input, original);
    Write("reference.binx", original);
    ASSERT_EQ(Run({"rewrite", "reference.binx", "reference.binx", "--dead-time", "100"}).status, 0);
    std::vector<std::string> args{"rewrite", "--dead-time", "100"};
    args.insert(args.end(), row.rule.begin(), row.rule.end());
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << row.rule[0] << ": " << r.err;
    std::string saved;
    for (const std::string& output : row.outputs) {
      saved += Saved(output);
      EXPECT_EQ(ReadBytes(dir_ / output), ReadBytes(dir_ / "reference.binx")) << row.rule[0] << " " << output;
    }
    EXPECT_EQ(r.out, saved) << row.rule[0];
    if (row.rule[0] != "--in-place") {
      for (const std::string& input : inputs) EXPECT_EQ(ReadBytes(dir_ / input), original) << row.rule[0] << " " << input;
    }
  }
}

TEST_F(CliBatch, TwoFilesStoredInOneAreRefusedBeforeAnythingIsStored) {
  Write("a.binx", BuildFile(8, {Osl({1})}));
  Write("sub/a.binx", BuildFile(8, {Osl({2})}));
  Write("a_x.binx", BuildFile(8, {Osl({3})}));
  Write("b.binx", BuildFile(8, {Osl({4})}));
  std::filesystem::create_hard_link(dir_ / "b.binx", dir_ / "hard.binx");
  std::filesystem::create_directory(dir_ / "out");
  struct Row {
    std::vector<std::string> args;
    std::string what;
  };
  const std::vector<Row> rows{
      {{"--in-place", "a.binx", "b.binx", "./a.binx"}, "'a.binx' and './a.binx' would be stored in the same file"},
      {{"--in-place", "b.binx", "hard.binx"}, "'b.binx' and 'hard.binx' would be stored in the same file"},
      {{"--suffix", "_y", "a.binx", "sub/../a.binx"}, "'a.binx' and 'sub/../a.binx' would be stored in the same file"},
      {{"--output-dir", "out", "sub/a.binx", "b.binx", "a.binx"},
       "'sub/a.binx' and 'a.binx' would be stored in the same file"},
      {{"--suffix", "_x", "b.binx", "a.binx", "a_x.binx"}, "'a.binx' would be stored over 'a_x.binx', another FILE"},
  };
  const auto before = Snapshot(dir_.path());
  for (const Row& row : rows) {
    std::vector<std::string> args{"rewrite", "--dead-time", "10"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_THAT(r.err, StartsWith("binx-deadtime-cli: rewrite: " + row.what + "\nUsage: ")) << row.what;
    EXPECT_EQ(r.out, "") << row.what;
    EXPECT_EQ(Snapshot(dir_.path()), before) << row.what;
  }
}

TEST_F(CliBatch, ABadDeadTimeOrAMissingFolderFailsTheWholeCallBeforeAnythingIsStored) {
  Write("a.binx", BuildFile(8, {Osl({1})}));
  Write("b.binx", BuildFile(8, {Osl({2})}));
  const std::string abs = dir_.path().string();
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows{
      {{"--suffix", "_x", "--dead-time", "abc"}, "'abc' is not a valid floating point value.\n"},
      {{"--in-place", "--dead-time=1e99999"}, "'1e99999' is not a valid floating point value.\n"},
      {{"--output-dir", "missing", "--dead-time", "10"},
       "Cannot create file \"" + abs + "/missing/a.binx\". No such file or directory.\n"},
      {{"--output-dir", "b.binx", "--no-correction"}, "Cannot create file \"" + abs + "/b.binx/a.binx\". Not a directory.\n"},
  };
  const auto before = Snapshot(dir_.path());
  for (const Row& row : rows) {
    std::vector<std::string> args{"rewrite"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.insert(args.end(), {"a.binx", "b.binx"});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << row.err;
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "") << row.err;
    EXPECT_EQ(Snapshot(dir_.path()), before) << row.err;
  }
}

// The lines a terminal shows once it has been sent bytes: a carriage return goes back to the
// start of the line, and each character takes the place of the one there.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines{""};
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::string Mebibytes(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

TEST_F(CliBatch, AProgressLineIsShownOnATerminalOnlyAndNothingOfItRemains) {
  const std::vector<std::string> files{Write("a.binx", BuildFile(8, std::vector<RecordFields>(100, Osl({1, 2, 3})))),
                                       "missing.binx", Write("b.binx", BuildFile(8, std::vector<RecordFields>(300, Osl({1}))))};
  const std::uintmax_t a = std::filesystem::file_size(dir_ / "a.binx");
  const std::uintmax_t total = a + std::filesystem::file_size(dir_ / "b.binx");
  std::string command = Quoted(BINX_CLI_PATH) + " survey --jobs 1";
  for (const std::string& file : files) command += " " + Quoted(file);
  const std::string failure = "missing.binx: Cannot open file \"" + dir_.path().string() + "/missing.binx\". No such file or directory.";

  // script(1) gives the program a terminal, whose bytes it copies to its own output.
  const Result terminal = RunProgram({"/usr/bin/script", "-qec", command + " >/dev/null", "/dev/null"}, dir_.path());
  EXPECT_EQ(terminal.status, 1) << terminal.err;
  EXPECT_THAT(terminal.out, HasSubstr("\r0/3 files, 0.0 of " + Mebibytes(total) + " MiB"));
  EXPECT_THAT(terminal.out, HasSubstr("\r1/3 files, " + Mebibytes(a) + " of " + Mebibytes(total) + " MiB"));
  EXPECT_THAT(terminal.out, HasSubstr("\r3/3 files, " + Mebibytes(total) + " of " + Mebibytes(total) + " MiB"));
  EXPECT_EQ(Screen(terminal.out), std::vector<std::string>{failure});

  // The same terminal, with standard error sent into a pipe instead.
  const Result piped = RunProgram({"/usr/bin/script", "-qec", command + " 2>&1 >/dev/null | cat", "/dev/null"}, dir_.path());
  EXPECT_THAT(piped.out, Not(HasSubstr("files, ")));
  EXPECT_EQ(Screen(piped.out), std::vector<std::string>{failure});

  const Result toFile = Run({"survey", "a.binx", "missing.binx", "b.binx"});
  EXPECT_EQ(toFile.err, failure + "\n");
}

}  // namespace
}  // namespace binx
