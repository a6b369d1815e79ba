// A batch rewrite and the signals that stop or end it: a FIFO that nobody reads, a standard
// output that is slow, a second signal, SIGHUP, and SIGINT ignored from the start.
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace binx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::BuildFile;
using testing::Osl;
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a loaded machine, short against "for ever".
constexpr auto kDeadline = 20s;

std::string Saved(const std::string& path) { return path + " with modified dead time correction successfully stored"; }

struct Start {
  bool sigintIgnored = false;  // as `trap "" INT` or a shell's background job leaves it
  int pipeSize = 0;            // of the pipe behind standard output, when not the system's
};

// The program running in dir with its standard output into a pipe read here a line at a time,
// standard error into a file. Killed at the end if it is still running.
class Running {
 public:
  Running(std::vector<std::string> args, const std::filesystem::path& dir, Start start = {}) {
    args.insert(args.begin(), BINX_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    if (start.pipeSize > 0) {
      EXPECT_GE(::fcntl(out[1], F_SETPIPE_SZ, start.pipeSize), start.pipeSize);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The stopping signals at their defaults, whatever the test runner did with them, or SIGINT
    // ignored as the row asks; an ignored signal stays ignored across exec.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      if (signal != SIGINT || !start.sigintIgnored) sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction saved {};
    if (start.sigintIgnored) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGINT, &ignore, &saved);
    }
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ), 0);
    if (start.sigintIgnored) ::sigaction(SIGINT, &saved, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    until_ = Clock::now() + kDeadline;
  }
  ~Running() {
    if (out_ >= 0) ::close(out_);
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Sent, and waited for until the program has taken it: two signals of a kind sent at once
  // would be one, and two of different kinds would arrive in the order of their numbers.
  void Signal(int signal) const {
    ::kill(pid_, signal);
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    while (Clock::now() < until_) {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      std::string line;
      bool pending = false;
      while (std::getline(status, line)) {
        if (line.starts_with("ShdPnd:")) pending = (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
      }
      if (!pending) return;
      std::this_thread::sleep_for(1ms);
    }
  }

  // The next line without its end; nothing once the output has ended or the deadline passed.
  std::optional<std::string> Line() {
    std::string line;
    char c = 0;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - Clock::now()).count();
      pollfd readable{out_, POLLIN, 0};
      if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return std::nullopt;
      if (::read(out_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
  }

  // The lines still to come, and how the program ended (its wait status); nothing when it did
  // not end by the deadline.
  std::pair<std::vector<std::string>, std::optional<int>> Rest() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = Line()) lines.push_back(*line);
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return {lines, status};
      }
      if (Clock::now() >= until_) return {lines, std::nullopt};
      std::this_thread::sleep_for(5ms);
    }
  }

  [[nodiscard]] std::string Err() const {
    const std::vector<std::uint8_t> bytes = ReadBytes(scratch_ / "stderr");
    return {bytes.begin(), bytes.end()};
  }

 private:
  TempDir scratch_;
  pid_t pid_ = 0;
  int out_ = -1;
  bool ended_ = false;
  Clock::time_point until_;
};

std::string Ending(const std::optional<int>& status) {
  if (!status) return "still running at the deadline";
  if (WIFSIGNALED(*status)) return std::string("ended by ") + strsignal(WTERMSIG(*status));
  return "exited with " + std::to_string(WEXITSTATUS(*status));
}

class CliSignals : public ::testing::Test {
 protected:
  CliSignals() {
    std::filesystem::create_directory(dir_ / "out");
    input_ = BuildFile(8, std::vector<RecordFields>(500, Osl({1, 2, 3, 4})));
  }

  // count inputs named f100.binx, f101.binx, ...
  std::vector<std::string> Inputs(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(100 + i) + ".binx");
      WriteBytes(dir_ / names.back(), input_);
    }
    return names;
  }

  std::vector<std::uint8_t> Expected() {
    WriteBytes(dir_ / "reference.binx", input_);
    Running reference({"rewrite", "reference.binx", "reference.binx", "--dead-time", "100"}, dir_.path());
    const auto [lines, status] = reference.Rest();
    EXPECT_EQ(Ending(status), "exited with 0");
    return ReadBytes(dir_ / "reference.binx");
  }

  // The lines a batch into out/ owes: one for each file there with the whole new content.
  // Anything else there (a part of a file, a temporary) is named in odd.
  std::vector<std::string> Stored(const std::vector<std::uint8_t>& expected, std::vector<std::string>& odd) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out")) {
      const std::string name = "out/" + entry.path().filename().string();
      if (entry.is_fifo()) continue;
      if (ReadBytes(entry.path()) == expected) {
        lines.push_back(Saved(name));
      } else {
        odd.push_back(name);
      }
    }
    return lines;
  }

  TempDir dir_;
  std::vector<std::uint8_t> input_;
};

std::vector<std::string> RewriteInto(const char* jobs, const std::vector<std::string>& files) {
  std::vector<std::string> args{"rewrite", "--dead-time", "100", "--output-dir", "out", "--jobs", jobs};
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

// The first file's output is a FIFO nobody opens; the other job stores the next files, and once
// one is told of, the first is certainly under way. One signal ends the batch.
TEST_F(CliSignals, OneSignalEndsABatchWaitingForAFifosReader) {
  const std::vector<std::uint8_t> expected = Expected();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string row = strsignal(signal);
    std::filesystem::remove_all(dir_ / "out");
    std::filesystem::create_directory(dir_ / "out");
    std::vector<std::string> files = Inputs(20);
    ASSERT_EQ(::mkfifo((dir_ / "out" / files[0]).c_str(), 0600), 0);
    Running batch(RewriteInto("2", files), dir_.path());
    std::vector<std::string> reported;
    if (std::optional<std::string> first = batch.Line()) reported.push_back(*first);
    ASSERT_EQ(reported.size(), 1U) << row;
    batch.Signal(signal);
    const auto [rest, status] = batch.Rest();
    reported.insert(reported.end(), rest.begin(), rest.end());
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << row << ": " << Ending(status);
    std::vector<std::string> odd;
    EXPECT_THAT(reported, UnorderedElementsAreArray(Stored(expected, odd))) << row;
    EXPECT_THAT(odd, IsEmpty()) << row;
    EXPECT_LT(reported.size(), files.size() - 1) << row << ": the batch ended first";
    EXPECT_EQ(batch.Err(), files[0] + ": Cannot create file \"" + (dir_ / "out" / files[0]).string() +
                               "\". Interrupted system call.\n")
        << row;
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "out" / files[0])) << row;
  }
}

// The first file's output is a FIFO whose reader never reads: its write waits, so the first
// signal's stop cannot end the batch. The second ends it at once, with the lines of the files
// stored.
TEST_F(CliSignals, ASecondSignalEndsAStoppedBatchWhoseFileUnderWayWaitsOnAFifo) {
  const std::vector<std::uint8_t> expected = Expected();
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string row = strsignal(signal);
    std::filesystem::remove_all(dir_ / "out");
    std::filesystem::create_directory(dir_ / "out");
    std::vector<std::string> files = Inputs(20);
    const std::filesystem::path fifo = dir_ / "out" / files[0];
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Running batch(RewriteInto("2", files), dir_.path());
    std::vector<std::string> reported;
    if (std::optional<std::string> first = batch.Line()) reported.push_back(*first);
    ASSERT_EQ(reported.size(), 1U) << row;
    batch.Signal(signal);
    batch.Signal(signal);
    const auto [rest, status] = batch.Rest();
    ::close(reader);
    reported.insert(reported.end(), rest.begin(), rest.end());
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << row << ": " << Ending(status);
    std::vector<std::string> odd;
    EXPECT_THAT(reported, UnorderedElementsAreArray(Stored(expected, odd))) << row;
    EXPECT_THAT(odd, IsEmpty()) << row;
  }
}

// Standard output is a pipe of one page that is read only after the signals: the lines of
// many stored files wait to be written when they come. Every stored file is told of, and
// every line told is a stored file.
TEST_F(CliSignals, EveryStoredFileIsToldOfWhateverSignalEndsABatchWritingToASlowOutput) {
  const std::vector<std::uint8_t> expected = Expected();
  struct Row {
    const char* name;
    std::vector<int> signals;
  };
  const Row rows[] = {
      {"SIGHUP", {SIGHUP}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGINT, then SIGHUP", {SIGINT, SIGHUP}},
  };
  constexpr int kFiles = 150;
  const std::vector<std::string> files = Inputs(kFiles);
  const std::size_t onePage = 4096 / (Saved("out/" + files[0]).size() + 1) + 1;
  for (const Row& row : rows) {
    std::filesystem::remove_all(dir_ / "out");
    std::filesystem::create_directory(dir_ / "out");
    Running batch(RewriteInto("4", files), dir_.path(), Start{.pipeSize = 4096});
    // Once more files are stored than their lines fit into the pipe, some lines wait.
    const auto until = Clock::now() + kDeadline;
    std::size_t present = 0;
    while (present < onePage + 8 && Clock::now() < until) {
      present = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_ / "out"), {}));
      std::this_thread::sleep_for(1ms);
    }
    for (const int signal : row.signals) batch.Signal(signal);
    auto [reported, status] = batch.Rest();
    // Which of two signals comes first to the stop is the system's choice.
    ASSERT_TRUE(status && WIFSIGNALED(*status) &&
                std::find(row.signals.begin(), row.signals.end(), WTERMSIG(*status)) != row.signals.end())
        << row.name << ": " << Ending(status);
    std::vector<std::string> odd;
    std::vector<std::string> stored = Stored(expected, odd);
    std::sort(reported.begin(), reported.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(reported, stored) << row.name;
    EXPECT_THAT(odd, IsEmpty()) << row.name;
    EXPECT_LT(reported.size(), files.size()) << row.name << ": the batch ended first";
  }
}

// A caller that started the program with SIGINT ignored asked for it to go on through Ctrl+C.
TEST_F(CliSignals, ABatchStartedWithSigintIgnoredStoresEveryFileThroughSigint) {
  const std::vector<std::uint8_t> expected = Expected();
  const std::vector<std::string> files = Inputs(30);
  Running batch(RewriteInto("2", files), dir_.path(), Start{.sigintIgnored = true});
  std::vector<std::string> reported;
  if (std::optional<std::string> first = batch.Line()) reported.push_back(*first);
  ASSERT_EQ(reported.size(), 1U);
  for (int i = 0; i < 3; ++i) {
    batch.Signal(SIGINT);
    if (std::optional<std::string> next = batch.Line()) reported.push_back(*next);
  }
  const auto [rest, status] = batch.Rest();
  reported.insert(reported.end(), rest.begin(), rest.end());
  EXPECT_EQ(Ending(status), "exited with 0");
  std::vector<std::string> odd;
  const std::vector<std::string> stored = Stored(expected, odd);
  EXPECT_EQ(stored.size(), files.size());
  EXPECT_THAT(reported, UnorderedElementsAreArray(stored));
  EXPECT_THAT(odd, IsEmpty());
  EXPECT_EQ(batch.Err(), "");
}

}  // namespace
}  // namespace binx
