// The commands over many files: order, failures of single files, output names, clashes,
// threads and the progress line.
#include "app/path_text.h"
#include "cli/batch_runner.h"
#include "cli/output_names.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/cli/run_cli.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace binx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::RecordFields;
using testing::Result;
using testing::RunCli;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

std::string Prefixed(const std::string& text, const std::string& prefix) {
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    lines += prefix + text.substr(at, end - at);
    at = end;
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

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

// The program running in dir with its standard output into a pipe, read here a line at a time
// while it runs; standard error into a file.
class Running {
 public:
  Running(std::vector<std::string> args, const std::filesystem::path& dir) {
    args.insert(args.begin(), BINX_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Running() {
    if (out_ >= 0) ::close(out_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }

  // From now on, output that does not come by then ends the program (SIGKILL), and Line gives
  // nothing, as at the end of the output.
  void EndUnlessDoneWithin(std::chrono::seconds time) { deadline_ = std::chrono::steady_clock::now() + time; }
  [[nodiscard]] bool TimedOut() const { return timedOut_; }

  // The next line without its end; nothing once the program's output has ended.
  std::optional<std::string> Line() {
    std::string line;
    char c = 0;
    while (Readable() && ::read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // The lines still to come, and how the program ended (its wait status).
  std::pair<std::vector<std::string>, int> Rest() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = Line()) lines.push_back(*line);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return {lines, status};
  }

  // Once it has ended.
  [[nodiscard]] std::string Err() const {
    const std::vector<std::uint8_t> bytes = ReadBytes(scratch_ / "stderr");
    return {bytes.begin(), bytes.end()};
  }

 private:
  bool Readable() {
    if (timedOut_) return false;
    if (!deadline_) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
    pollfd wanted{out_, POLLIN, 0};
    int ready = 0;
    do {
      ready = left.count() > 0 ? ::poll(&wanted, 1, static_cast<int>(left.count())) : 0;
    } while (ready < 0 && errno == EINTR);
    if (ready == 1) return true;
    timedOut_ = true;
    ::kill(pid_, SIGKILL);
    return false;
  }

  TempDir scratch_;
  pid_t pid_ = 0;
  int out_ = -1;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool timedOut_ = false;
};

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
    bool inTheOrderOfTheFiles = true;  // otherwise in the order they were done
  };
  const std::vector<Row> rows{
      {{"survey"}, survey},
      {{"records"}, records},
      {{"rewrite", "--suffix", "_x", "--dead-time", "10"}, Saved("a_x.binx") + Saved("tab\\there_x.binx"), false},
  };
  for (const Row& row : rows) {
    for (const char* jobs : {"1", "3"}) {
      std::vector<std::string> args = row.command;
      args.insert(args.end(), {"--jobs", jobs});
      args.insert(args.end(), files.begin(), files.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 1) << row.command[0] << " --jobs " << jobs;
      if (row.inTheOrderOfTheFiles || std::string(jobs) == "1") {
        EXPECT_EQ(r.out, row.out) << row.command[0] << " --jobs " << jobs;
      } else {
        EXPECT_THAT(Lines(r.out), UnorderedElementsAreArray(Lines(row.out))) << row.command[0] << " --jobs " << jobs;
      }
      EXPECT_EQ(r.err, "cut.binx: Stream read error.\n") << row.command[0] << " --jobs " << jobs;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a_x.binx"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "tab\there_x.binx"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cut_x.binx"));
}

// The first file takes far longer than the others, which finish while it is still worked on:
// a listing keeps the order of the files. A stored file is reported without waiting: the first
// file is stored in a FIFO, whose save waits for a reader that comes only once the three
// others have been reported.
TEST_F(CliBatch, AListingKeepsTheOrderOfTheFilesAndAStoredFileIsReportedAtOnce) {
  const std::vector<RecordFields> many(20000, Osl({1, 2, 3, 4}));
  const std::vector<std::string> files{Write("big.binx", BuildFile(8, many)), Write("s1.binx", BuildFile(8, {Osl({1})})),
                                       Write("s2.binx", BuildFile(8, {Osl({2})})), Write("s3.binx", BuildFile(8, {Osl({3})}))};
  std::string records;
  for (const std::string& file : files) {
    const std::string listing = Run({"records", file}).out;
    if (records.empty()) records = "file\t" + listing.substr(0, listing.find('\n') + 1);
    records += Prefixed(WithoutFirstLine(listing), file + "\t");
  }
  std::vector<std::string> args{"records", "--jobs", "4"};
  args.insert(args.end(), files.begin(), files.end());
  const Result listed = Run(args);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(listed.out == records) << "the output differs, " << listed.out.size() << " bytes against "
                                     << records.size() << "; it begins " << listed.out.substr(0, 200);

  ASSERT_EQ(Run({"rewrite", "big.binx", "reference.binx", "--dead-time", "24.7"}).status, 0);
  std::filesystem::create_directory(dir_ / "out");
  const std::filesystem::path fifo = dir_ / "out/big.binx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto saved = [](const std::string& name) { return Saved(name).substr(0, Saved(name).size() - 1); };
  args = {"rewrite", "--jobs=4", "--output-dir", "out", "--dead-time", "24.7"};
  args.insert(args.end(), files.begin(), files.end());
  Running stored(args, dir_.path());
  stored.EndUnlessDoneWithin(std::chrono::seconds(60));
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) {
    if (std::optional<std::string> line = stored.Line()) before.push_back(*line);
  }
  EXPECT_THAT(before, UnorderedElementsAre(saved("out/s1.binx"), saved("out/s2.binx"), saved("out/s3.binx")));
  if (stored.TimedOut()) return;
  // Opened without O_NONBLOCK: a reader that came before the writer would read the end at once.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string through = testing::Drain(reader);
  const auto [rest, status] = stored.Rest();
  EXPECT_THAT(rest, ElementsAre(saved("out/big.binx")));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << stored.Err();
  const std::vector<std::uint8_t> expected = ReadBytes(dir_ / "reference.binx");
  EXPECT_TRUE(Bytes(through) == expected) << through.size() << " bytes through the FIFO against " << expected.size();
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
    std::vector<std::string> args{"rewrite", "--dead-time", "100", "--jobs", "1"};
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

// Each of these would lose a file: an input stored over, or one of two results.
TEST_F(CliBatch, ABatchThatWouldStoreOverAFileItReadsOrTwiceInOneIsRefusedBeforeAnythingIsStored) {
  Write("a.binx", BuildFile(8, {Osl({1})}));
  Write("sub/a.binx", BuildFile(8, {Osl({2})}));
  Write("a_x.binx", BuildFile(8, {Osl({3})}));
  Write("b.binx", BuildFile(8, {Osl({4})}));
  Write("y/a.binx", BuildFile(8, {Osl({5})}));
  Write("y/a.txt", BuildFile(8, {Osl({6})}));
  std::filesystem::create_hard_link(dir_ / "b.binx", dir_ / "hard.binx");
  std::filesystem::create_directory(dir_ / "out");
  std::filesystem::create_directory_symlink("y", dir_ / "l");
  std::filesystem::create_directory_symlink(".", dir_ / "here");
  // Links that point nowhere yet, both at one name: the saves would make that one file twice.
  std::filesystem::create_directory(dir_ / "dangling");
  std::filesystem::create_symlink("../t.binx", dir_ / "dangling/a.binx");
  std::filesystem::create_symlink("../t.binx", dir_ / "dangling/b.binx");
  std::filesystem::create_directory(dir_ / "linked");
  std::filesystem::create_symlink("../a.binx", dir_ / "linked/a.binx");
  const std::string overItself = " would be stored over itself, which only --in-place does";
  struct Row {
    std::vector<std::string> args;
    std::string what;
  };
  const std::vector<Row> rows{
      {{"--suffix", "", "a.binx", "b.binx"}, "--suffix cannot be empty"},
      {{"--suffix=", "y/a.txt"}, "--suffix cannot be empty"},
      {{"--output-dir", "", "a.binx", "b.binx"}, "--output-dir needs a folder, not an empty name"},
      {{"--output-dir", ".", "a.binx", "b.binx"}, "'a.binx'" + overItself},
      {{"--output-dir", "y", "b.binx", "l/a.binx"}, "'l/a.binx'" + overItself},
      {{"--output-dir", dir_.path().string() + "/", "sub/a.binx", "b.binx"}, "'b.binx'" + overItself},
      {{"--output-dir", "here", "sub/a.binx", "./b.binx"}, "'./b.binx'" + overItself},
      {{"--output-dir", "linked", "b.binx", "a.binx"}, "'a.binx'" + overItself},
      {{"--suffix", "_m", "y/a.binx", "l/a.txt"}, "'y/a.binx' and 'l/a.txt' would be stored in the same file"},
      {{"--output-dir", "dangling", "a.binx", "b.binx"}, "'a.binx' and 'b.binx' would be stored in the same file"},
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

// x/s/../a.binx is where the system takes it: beside the folder s leads to, not in x.
TEST_F(CliBatch, TwoPathsThatReadAlikeButLandInTwoFoldersAreTwoFiles) {
  const std::vector<std::uint8_t> original = BuildFile(8, {Osl({0, 1000, 1000000}, 1, 24.7e-9F)});
  Write("x/a.binx", original);
  Write("w/a.binx", original);
  std::filesystem::create_directories(dir_ / "w/deep");
  std::filesystem::create_directory_symlink("../w/deep", dir_ / "x/s");
  Write("reference.binx", original);
  ASSERT_EQ(Run({"rewrite", "reference.binx", "reference.binx", "--dead-time", "100"}).status, 0);
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> outputs;
  };
  const std::vector<Row> rows{
      {{"--suffix", "_y", "x/a.binx", "x/s/../a.binx"}, {"x/a_y.binx", "w/a_y.binx"}},
      {{"--output-dir", "x/s/..", "x/a.binx"}, {"w/a.binx"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"rewrite", "--dead-time", "100", "--jobs", "1"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << row.args[0] << ": " << r.err;
    for (const std::string& output : row.outputs) {
      EXPECT_EQ(ReadBytes(dir_ / output), ReadBytes(dir_ / "reference.binx")) << row.args[0] << " " << output;
    }
    EXPECT_EQ(ReadBytes(dir_ / "x/a.binx"), original) << row.args[0];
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


// A caller that stops a batch learns of every file stored until then, though standard output
// is a pipe, which the C library fills before it writes anything.
TEST_F(CliBatch, ABatchEndedBySigtermHasReportedEveryFileItStored) {
  const std::vector<std::uint8_t> original = BuildFile(8, std::vector<RecordFields>(4000, Osl({1, 2, 3, 4})));
  Write("reference.binx", original);
  ASSERT_EQ(Run({"rewrite", "reference.binx", "reference.binx", "--dead-time", "100"}).status, 0);
  const std::vector<std::uint8_t> expected = ReadBytes(dir_ / "reference.binx");
  constexpr int kFiles = 30;
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) files.push_back(Write("f" + std::to_string(100 + i) + ".binx", original));
  for (const char* jobs : {"1", "2"}) {
    std::vector<std::string> args{"rewrite", "--dead-time", "100", "--suffix", "_m", "--jobs", jobs};
    args.insert(args.end(), files.begin(), files.end());
    Running batch(args, dir_.path());
    // Ended once it has told of one file, while the others are still to come.
    std::vector<std::string> reported;
    if (std::optional<std::string> first = batch.Line()) reported.push_back(*first);
    ::kill(batch.Pid(), SIGTERM);
    const auto [rest, status] = batch.Rest();
    reported.insert(reported.end(), rest.begin(), rest.end());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "--jobs " << jobs;

    std::vector<std::string> complete;
    std::size_t present = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find("_m") == std::string::npos) continue;
      ++present;
      if (ReadBytes(entry.path()) == expected) complete.push_back(Saved(name).substr(0, Saved(name).size() - 1));
    }
    EXPECT_THAT(reported, UnorderedElementsAreArray(complete)) << "--jobs " << jobs;
    EXPECT_EQ(present, complete.size()) << "--jobs " << jobs << ": a file at an output's name is not whole";
    EXPECT_LT(complete.size(), static_cast<std::size_t>(kFiles)) << "--jobs " << jobs << ": the batch ended first";
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().find("_m") != std::string::npos) std::filesystem::remove(entry.path());
    }
  }
}

// Each job holds a few descriptors while it saves, and eight of them need more than sixteen.
TEST_F(CliBatch, AJobOutOfDescriptorsWaitsForAnotherAndTriesAgain) {
  const std::vector<std::uint8_t> small = BuildFile(8, std::vector<RecordFields>(200, Osl({1, 2, 3, 4})));
  const std::vector<std::uint8_t> big = BuildFile(8, std::vector<RecordFields>(4000, Osl({1, 2, 3, 4})));
  Write("reference-small.binx", small);
  Write("reference-big.binx", big);
  for (const char* reference : {"reference-small.binx", "reference-big.binx"}) {
    ASSERT_EQ(Run({"rewrite", reference, reference, "--dead-time", "100"}).status, 0);
  }
  // The test build checks the type of each kind of object the first time it meets one, through
  // a pipe, which it could not make with the descriptors all taken, and it would then take the
  // object for a wrong one. So the limit comes once a first file is stored, after a file that
  // cannot be opened has shown it the program's error, and it goes before any job has run out
  // of files and ends: the last files take long enough for that.
  const std::string missing = "missing.binx: Cannot open file \"" + dir_.path().string() +
                              "/missing.binx\". No such file or directory.\n";
  constexpr int kSmall = 60;
  constexpr int kFiles = 80;
  constexpr std::size_t kLimitedUntil = 60;
  std::vector<std::string> args{"rewrite", "--dead-time", "100", "--suffix", "_m", "--jobs", "8", "missing.binx"};
  std::vector<std::string> saved;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    args.push_back(Write(name + ".binx", i < kSmall ? small : big));
    saved.push_back(name + "_m.binx with modified dead time correction successfully stored");
  }
  Running batch(args, dir_.path());
  std::vector<std::string> reported;
  struct rlimit given {};
  ASSERT_EQ(::prlimit(batch.Pid(), RLIMIT_NOFILE, nullptr, &given), 0);
  const struct rlimit limited {16, given.rlim_max};
  while (reported.size() < kLimitedUntil) {
    const std::optional<std::string> line = batch.Line();
    if (!line) break;
    reported.push_back(*line);
    if (reported.size() == 1) {
      EXPECT_EQ(::prlimit(batch.Pid(), RLIMIT_NOFILE, &limited, nullptr), 0);
    }
  }
  EXPECT_EQ(::prlimit(batch.Pid(), RLIMIT_NOFILE, &given, nullptr), 0);
  const auto [rest, status] = batch.Rest();
  reported.insert(reported.end(), rest.begin(), rest.end());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(batch.Err(), missing);
  EXPECT_THAT(reported, UnorderedElementsAreArray(saved));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(ReadBytes(dir_ / ("f" + std::to_string(100 + i) + "_m.binx")),
              ReadBytes(dir_ / (i < kSmall ? "reference-small.binx" : "reference-big.binx")))
        << i;
  }
}

// The most memory (KiB) the program run in dir held, with its output thrown away, and its wait
// status. The address sanitizer of the test build would keep every block freed for a while.
std::pair<long, int> PeakMemory(std::vector<std::string> args, const std::filesystem::path& dir) {
  args.insert(args.begin(), BINX_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string noQuarantine = "ASAN_OPTIONS=" + std::string(options != nullptr ? options : "") + ":quarantine_size_mb=0";
  std::vector<char*> environment{noQuarantine.data()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("ASAN_OPTIONS=")) environment.push_back(*variable);
  }
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return {usage.ru_maxrss, status};
}

// The rows of a listing go out as they are made. Each begins with the file's name as given,
// here spelt long, so that the listing is many times the size of the file: the memory it takes
// beyond what a small file's takes stays below twice the size of the file.
TEST_F(CliBatch, ARecordsListingLargerThanItsFileIsHandedOnAsItIsMade) {
  Write("big.binx", BuildFile(8, std::vector<RecordFields>(20000, Osl({1}))));
  Write("small.binx", BuildFile(8, {Osl({1})}));
  std::string spelt;
  while (spelt.size() < 3000) spelt += "./";
  spelt += "big.binx";
  const std::uintmax_t size = std::filesystem::file_size(dir_ / "big.binx");
  const auto [alone, aloneStatus] = PeakMemory({"records", "--jobs", "2", "small.binx", "small.binx"}, dir_.path());
  ASSERT_EQ(aloneStatus, 0);
  const auto [listed, listedStatus] = PeakMemory({"records", "--jobs", "2", spelt, "small.binx"}, dir_.path());
  ASSERT_EQ(listedStatus, 0);
  const std::uintmax_t listing = Run({"records", spelt, "small.binx"}).out.size();
  ASSERT_GT(listing, 4 * size);
  EXPECT_LT(listed - alone, static_cast<long>(2 * size / 1024))
      << "a listing of " << listing << " bytes of a file of " << size << " took " << listed - alone << " KiB more";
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

// A flag that threads wait on; a wait gives up after a minute, so that a runner that does not
// let a file go on fails the test instead of holding it.
class Latch {
 public:
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A file that cannot be opened for want of descriptors, while another job works, is tried again
// once that job has finished its file; any other failure fails it at once.
TEST(CliBatchRunner, AFileOutOfDescriptorsOfTheProcessOrTheSystemIsTriedAgain) {
  const std::filesystem::path path = "a.binx";
  struct Row {
    const char* name;
    BinxError error;
    bool triedAgain;
  };
  const std::vector<Row> rows{
      {"EMFILE at the open", app::CannotOpenError(path, EMFILE), true},
      {"ENFILE at the open", app::CannotOpenError(path, ENFILE), true},
      {"EMFILE at the creation", app::CannotCreateError(path, EMFILE), true},
      {"ENFILE at the creation", app::CannotCreateError(path, ENFILE), true},
      {"ENOENT at the open", app::CannotOpenError(path, ENOENT), false},
      {"a read error that reads alike", BinxError(ErrorKind::StreamRead, app::CannotOpenError(path, EMFILE).what()), false},
  };
  for (const Row& row : rows) {
    cli::Batch batch;
    batch.Files = {"a.binx", "b.binx"};
    batch.Jobs = 2;
    Latch triedOnce;
    std::atomic<int> tries = 0;
    const auto work = [&](std::size_t file) {
      cli::FileOutcome outcome;
      if (file == 0) {
        if (tries++ == 0) {
          triedOnce.Open();
          throw row.error;
        }
        outcome.Out = "a\n";
      } else {
        // Still working while the first file fails.
        EXPECT_TRUE(triedOnce.Wait()) << row.name;
        outcome.Out = "b\n";
      }
      return outcome;
    };
    std::ostringstream out;
    std::ostringstream err;
    const bool ok = cli::RunBatch(batch, work, out, err);
    EXPECT_EQ(ok, row.triedAgain) << row.name;
    EXPECT_EQ(tries, row.triedAgain ? 2 : 1) << row.name;
    EXPECT_EQ(out.str(), row.triedAgain ? "a\nb\n" : "b\n") << row.name;
    EXPECT_EQ(err.str(), row.triedAgain ? "" : "a.binx: " + std::string(row.error.what()) + ".\n") << row.name;
  }
}

// What body gives, run in a child process that is killed unless it gives it within the time
// given: nothing then. Threads that wait for each other for ever cannot be ended otherwise.
template <class Result>
std::optional<Result> InAChildWithin(std::chrono::seconds time, const std::function<Result()>& body) {
  int result[2];
  if (::pipe(result) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(result[0]);
    const Result given = body();
    (void)!::write(result[1], &given, sizeof given);
    ::_exit(0);
  }
  ::close(result[1]);
  std::optional<Result> given;
  pollfd wanted{result[0], POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&wanted, 1, static_cast<int>(std::chrono::milliseconds(time).count()));
  } while (ready < 0 && errno == EINTR);
  Result read{};
  if (ready == 1 && ::read(result[0], &read, sizeof read) == static_cast<ssize_t>(sizeof read)) given = read;
  if (!given) ::kill(pid, SIGKILL);
  ::close(result[0]);
  ::waitpid(pid, nullptr, 0);
  return given;
}

// Standard output that counts the bytes of each of two files, 'a' and 'b', as they come.
class CountingOutput final : public std::streambuf {
 public:
  std::atomic<std::size_t> a = 0;
  std::atomic<std::size_t> b = 0;
  bool inOrder = true;  // no 'a' after a 'b', nothing else

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Count(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) Count(text[i]);
    return n;
  }

 private:
  void Count(char c) {
    if (c == 'a') {
      inOrder = inOrder && b == 0;
      ++a;
    } else if (c == 'b') {
      ++b;
    } else {
      inOrder = false;
    }
  }
};

// The second file writes 20 MiB while the first is held; once 16 MiB of it wait, the first
// writes 2 MiB. The first is shown next, so it never waits for room, and the second waits for
// the first once 16 MiB of it are kept.
TEST(CliBatchRunner, OutputBehindAFileStillWorkedOnWaitsUpTo16MiBAndThatFileNeverWaits) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Outcome {
    bool ok;
    bool inOrder;
    bool firstReleased;
    std::size_t a;
    std::size_t b;
    std::size_t mostKept;  // of the second file's output, before any of it went out
  };
  const std::optional<Outcome> outcome = InAChildWithin<Outcome>(std::chrono::seconds(60), [&] {
    cli::Batch batch;
    batch.Files = {"first", "second"};
    batch.Jobs = 2;
    CountingOutput counting;
    std::ostream out(&counting);
    std::ostringstream err;
    Latch release;
    bool released = false;
    std::size_t mostKept = 0;
    const std::string piece(64 << 10, 'b');
    const auto work = [&](std::size_t file, cli::OutputSink& sink) {
      if (file == 0) {
        released = release.Wait();
        for (std::size_t written = 0; written < 2 * kMiB; written += piece.size()) sink.Write(std::string(piece.size(), 'a'));
        return cli::FileOutcome{};
      }
      for (std::size_t written = 0; written < 20 * kMiB;) {
        sink.Write(piece);
        written += piece.size();
        if (counting.b == 0) mostKept = std::max(mostKept, written);
        if (written >= 16 * kMiB) release.Open();
      }
      return cli::FileOutcome{};
    };
    const bool ok = cli::RunBatch(batch, work, out, err);
    return Outcome{ok && err.str().empty(), counting.inOrder, released, counting.a, counting.b, mostKept};
  });
  ASSERT_TRUE(outcome) << "the batch did not end";
  EXPECT_TRUE(outcome->ok);
  EXPECT_TRUE(outcome->firstReleased);
  EXPECT_TRUE(outcome->inOrder);
  EXPECT_EQ(outcome->a, 2 * kMiB);
  EXPECT_EQ(outcome->b, 20 * kMiB);
  EXPECT_LE(outcome->mostKept, 17 * kMiB);
}

// No file opens while the batch lasts (the descriptors kept low to the end): the job left
// working gives up on each file rather than wait for descriptors that no other job will free.
// (The program itself cannot be run so: the test build checks a thread's type as the thread
// ends, through a pipe it cannot make then.)
TEST(CliBatchRunner, TheLastJobOutOfDescriptorsGivesUpOnEachFile) {
  struct Told {
    bool ended;
    bool ok;
    char err[2048];
  };
  for (const bool asDone : {false, true}) {
    for (const unsigned jobs : {2U, 3U}) {
      const auto run = [&] {
        cli::Batch batch;
        batch.Files = {"f1", "f2", "f3", "f4", "f5", "f6", "f7"};
        batch.Jobs = jobs;
        batch.AsDone = asDone;
        std::ostringstream out;
        std::ostringstream err;
        const bool ok = cli::RunBatch(
            batch, [&](std::size_t file) -> cli::FileOutcome { throw app::CannotOpenError(batch.Files[file], EMFILE); },
            out, err);
        Told told{true, ok, {}};
        err.str().copy(told.err, sizeof told.err - 1);
        return told;
      };
      const std::optional<Told> told = InAChildWithin<Told>(std::chrono::seconds(60), run);
      ASSERT_TRUE(told) << "the batch did not end; --jobs " << jobs << (asDone ? ", shown as done" : "");
      EXPECT_FALSE(told->ok);
      std::vector<std::string> expected;
      for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6", "f7"}) {
        expected.push_back(std::string(name) + ": Cannot open file \"" + app::AbsolutePathText(name) + "\". Too many open files.");
      }
      if (asDone) {
        EXPECT_THAT(Lines(told->err), UnorderedElementsAreArray(expected)) << "--jobs " << jobs;
      } else {
        EXPECT_EQ(Lines(told->err), expected) << "--jobs " << jobs;
      }
    }
  }
}

}  // namespace
}  // namespace binx
