// Runs the real binx-deadtime-cli executable against outputs and inputs that are not plain
// files in a plain folder: devices, FIFOs, sockets, links, long paths, kills and limits.
#include "tests/app/temp_dir.h"
#include "tests/support/bound_socket.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace binx {
namespace {

using testing::BuildFile;
using testing::ReadBytes;
using testing::RecordFields;
using testing::TempDir;
using testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

struct Result {
  int status = -1;  // the exit status; -1 for a child ended by a signal or stopped for taking too long
  std::string out;
  std::string err;
};

struct Launch {
  std::filesystem::path cwd;
  std::optional<rlim_t> fileSizeLimit;
  std::chrono::seconds limit{120};
};

// Starts the program with its standard output to outFd and standard error to errPath.
pid_t StartCli(std::vector<std::string> args, int outFd, const std::string& errPath, const Launch& launch) {
  args.insert(args.begin(), BINX_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || ::dup2(outFd, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
    if (launch.fileSizeLimit) {
      const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

Result RunCli(std::vector<std::string> args, const Launch& launch = {}) {
  TempDir scratch;
  const std::string errPath = (scratch / "stderr").string();
  int outPipe[2];
  EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
  const pid_t pid = StartCli(std::move(args), outPipe[1], errPath, launch);
  ::close(outPipe[1]);
  Result r;
  const Clock::time_point deadline = Clock::now() + launch.limit;
  bool killed = false;
  for (;;) {
    pollfd readable{outPipe[0], POLLIN, 0};
    if (::poll(&readable, 1, 100) > 0) {
      char buffer[65536];
      const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      r.out.append(buffer, static_cast<std::size_t>(n));
    } else if (!killed && Clock::now() > deadline) {
      ADD_FAILURE() << "binx-deadtime-cli still runs after " << launch.limit.count() << " s; stopped";
      ::kill(pid, SIGKILL);
      killed = true;
    }
  }
  ::close(outPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<std::uint8_t> err = ReadBytes(errPath);
  r.err.assign(err.begin(), err.end());
  return r;
}

RecordFields Osl(std::vector<std::int32_t> counts) {
  RecordFields r;
  r.RangeEnd = static_cast<float>(counts.size()) * 0.25F;
  r.Counts = std::move(counts);
  return r;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

mode_t TypeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & S_IFMT;
}

using binx::testing::BoundSocket;

class CliSave : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  // The input of most rewrites here, and what --no-correction makes of it: the same bytes.
  const std::vector<std::uint8_t> input_ = BuildFile(8, {Osl({10, 20, 30}), Osl({40})});
  TempDir dir_;
};

TEST_F(CliSave, ADeviceOrAFifoIsWrittenThroughAndASocketOrABlockDeviceRefused) {
  const std::string in = Write("in.binx", input_);
  const std::string abs = dir_.path().string();
  const bool root = ::geteuid() == 0;
  // Root makes devices of its own, so that a save that replaced them would not replace the
  // system's /dev/null and /dev/full.
  const std::filesystem::path null = root ? dir_ / "null" : std::filesystem::path("/dev/null");
  const std::filesystem::path full = root ? dir_ / "full" : std::filesystem::path("/dev/full");
  if (root) {
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);
  }
  const BoundSocket socket(dir_ / "socket");
  struct Row {
    std::filesystem::path out;
    mode_t type;
    int status;
    std::string err;
  };
  std::vector<Row> rows{
      {null, S_IFCHR, 0, ""},
      {full, S_IFCHR, 1, "Stream write error.\n"},
      {dir_ / "socket", S_IFSOCK, 1, "Cannot create file \"" + abs + "/socket\". Is a socket.\n"},
  };
  // A device number that no driver has, so that nothing could be written to a disk.
  if (root && ::mknod((dir_ / "disk").c_str(), S_IFBLK | 0600, ::makedev(240, 77)) == 0) {
    rows.push_back({dir_ / "disk", S_IFBLK, 1, "Cannot create file \"" + abs + "/disk\". Is a block device.\n"});
  }
  for (const Row& row : rows) {
    const Result r = RunCli({"rewrite", in, row.out.string(), "--no-correction"});
    EXPECT_EQ(r.status, row.status) << row.out;
    EXPECT_EQ(r.err, row.err) << row.out;
    EXPECT_EQ(TypeOf(row.out), row.type) << row.out << " keeps its type";
  }
  const auto inside = std::count_if(rows.begin(), rows.end(), [&](const Row& row) { return row.out.parent_path() == dir_.path(); });
  EXPECT_EQ(dir_.Names().size(), static_cast<std::size_t>(inside) + 1) << "no stray files";
}

TEST_F(CliSave, AFifoOrTheStandardOutputReceivesTheBytes) {
  const std::string in = Write("in.binx", input_);
  Result r = RunCli({"rewrite", in, "/dev/stdout", "--no-correction"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Standard output holds the file and nothing else; the report goes beside it.
  EXPECT_EQ(r.out, Text(input_));
  EXPECT_EQ(r.err, "/dev/stdout with modified dead time correction successfully stored\n");

  const std::filesystem::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO never reports its end, so the test reads what it
  // expects, and stops early only once the program has ended without sending it.
  const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(end, 0);
  auto running = std::async(std::launch::async, [&] { return RunCli({"rewrite", in, fifo.string(), "--no-correction"}); });
  std::vector<std::uint8_t> got;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  while (got.size() < input_.size() && Clock::now() < deadline) {
    pollfd readable{end, POLLIN, 0};
    if (::poll(&readable, 1, 100) > 0) {
      std::uint8_t buffer[4096];
      const ssize_t n = ::read(end, buffer, sizeof buffer);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
    } else if (running.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      break;
    }
  }
  r = running.get();
  ::close(end);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(got, ElementsAreArray(input_));
  EXPECT_EQ(TypeOf(fifo), S_IFIFO);
}

// fs.protected_symlinks set to 1 for the guard's lifetime, and then as it was.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    std::ifstream(kSetting) >> old_;
    if (old_ == "1") {
      on_ = true;
      return;
    }
    std::ofstream(kSetting) << "1\n";
    std::string now;
    std::ifstream(kSetting) >> now;
    on_ = now == "1";
    changed_ = on_;
  }
  ~ProtectedSymlinks() {
    if (changed_) std::ofstream(kSetting) << old_ << '\n';
  }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
  [[nodiscard]] bool on() const { return on_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
  std::string old_;
  bool on_ = false;
  bool changed_ = false;
};

TEST_F(CliSave, TheKernelFollowsTheLinksAndRefusesAProtectedOneOrALoop) {
  const std::string in = Write("in.binx", input_);
  const std::string abs = dir_.path().string();
  std::filesystem::create_symlink("b", dir_ / "a");
  std::filesystem::create_symlink("c", dir_ / "b");
  std::filesystem::create_symlink("a", dir_ / "c");
  Result r = RunCli({"rewrite", in, abs + "/a", "--no-correction"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"" + abs + "/a\". Too many levels of symbolic links.\n");

  // A link to nothing yet: the file is made where it points, and the link stays.
  std::filesystem::create_directory(dir_ / "data");
  std::filesystem::create_symlink("data/made.binx", dir_ / "dangling");
  r = RunCli({"rewrite", in, abs + "/dangling", "--no-correction"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TypeOf(dir_ / "dangling"), S_IFLNK);
  EXPECT_THAT(ReadBytes(dir_ / "data" / "made.binx"), ElementsAreArray(input_));

  if (::geteuid() != 0) GTEST_SKIP() << "planting a link of another user in a sticky folder needs root";
  const ProtectedSymlinks protection;
  if (!protection.on()) GTEST_SKIP() << "fs.protected_symlinks cannot be set to 1 here";
  // A link that nobody (65534) planted in a world-writable sticky folder that root owns.
  std::filesystem::create_directory(dir_ / "shared");
  ASSERT_EQ(::chmod((dir_ / "shared").c_str(), 01777), 0);
  const std::vector<std::uint8_t> victim{1, 2, 3};
  WriteBytes(dir_ / "victim.binx", victim);
  std::filesystem::create_symlink("../victim.binx", dir_ / "shared" / "planted");
  ASSERT_EQ(::lchown((dir_ / "shared" / "planted").c_str(), 65534, 65534), 0);
  r = RunCli({"rewrite", in, abs + "/shared/planted", "--no-correction"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"" + abs + "/shared/planted\". Permission denied.\n");
  EXPECT_EQ(ReadBytes(dir_ / "victim.binx"), victim);
  EXPECT_EQ(TypeOf(dir_ / "shared" / "planted"), S_IFLNK);
}

// Whether the program, while it runs, holds a file in folder other than old: the new file of
// a save, with or without a name. Waits at most a minute for it.
bool CaughtSaving(pid_t pid, const std::filesystem::path& folder, const std::filesystem::path& old) {
  const std::string prefix = folder.string() + "/";
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  while (Clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code unreadable;
      const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
      if (target.starts_with(prefix) && target != old.string()) return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

TEST_F(CliSave, AKillDuringTheSaveLeavesOnlyTheOldOutput) {
  // About 48 MiB, so that writing and flushing it takes a while.
  const std::vector<RecordFields> records(12000, Osl(std::vector<std::int32_t>(1000, 7)));
  const std::string in = Write("large.binx", BuildFile(8, records));
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (const int signal : {SIGKILL, SIGTERM}) {
    const std::filesystem::path folder = dir_ / ("out" + std::to_string(signal));
    std::filesystem::create_directory(folder);
    const std::filesystem::path out = folder / "result.binx";
    WriteBytes(out, {1, 2, 3});
    const pid_t pid = StartCli({"rewrite", in, out.string(), "--no-correction"}, devNull, "/dev/null", {});
    const bool caught = CaughtSaving(pid, folder, out);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(caught) << "the save ended before it could be seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": " << status;
    EXPECT_THAT(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder), {}), ElementsAre(out))
        << strsignal(signal);
    EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{1, 2, 3})) << strsignal(signal);
  }
  ::close(devNull);
}

TEST_F(CliSave, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  const std::vector<RecordFields> records(50, Osl(std::vector<std::int32_t>(1000, 7)));
  const std::string in = Write("in.binx", BuildFile(8, records));
  const std::vector<std::uint8_t> old(10000, 0x5A);
  const std::string out = Write("out.binx", old);
  Launch launch;
  launch.fileSizeLimit = 64 * 1024;
  const Result r = RunCli({"rewrite", in, out, "--no-correction"}, launch);
  EXPECT_EQ(r.status, 1) << "not ended by SIGXFSZ";
  EXPECT_EQ(r.err, "Stream write error.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadBytes(out), old);
  EXPECT_EQ(dir_.Names().size(), 2U) << "no stray files";
}

TEST_F(CliSave, AnOutputPathOf4087BytesIsCreatedAndReplaced) {
  const std::string in = Write("in.binx", input_);
  // A short name in deep folders: a temporary name beside it would make a path too long.
  const std::string name = "out.binx";
  const std::size_t folderLength = 4087 - 1 - name.size();
  std::filesystem::path folder = dir_.path();
  while (folderLength - folder.string().size() > 250) {
    folder /= std::string(200, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  }
  folder /= std::string(folderLength - folder.string().size() - 1, 'e');
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::filesystem::path out = folder / name;
  ASSERT_EQ(out.string().size(), 4087U);
  for (const char* step : {"created", "replaced"}) {
    const Result r = RunCli({"rewrite", in, out.string(), "--no-correction"});
    EXPECT_EQ(r.status, 0) << step << ": " << r.err;
    EXPECT_THAT(ReadBytes(out), ElementsAreArray(input_)) << step;
  }
}

TEST_F(CliSave, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
  const std::string abs = dir_.path().string();
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  Launch promptly;
  promptly.limit = std::chrono::seconds(20);
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Row& row : std::vector<Row>{
           {{"survey", abs + "/fifo"}, "Cannot open file \"" + abs + "/fifo\". Not a regular file.\n"},
           {{"rewrite", abs + "/fifo", abs + "/out.binx", "--no-correction"},
            "Cannot open file \"" + abs + "/fifo\". Not a regular file.\n"},
           {{"survey", "/dev/null"}, "Cannot open file \"/dev/null\". Not a regular file.\n"},
       }) {
    const Result r = RunCli(row.args, promptly);
    EXPECT_EQ(r.status, 1) << row.args[1];
    EXPECT_EQ(r.err, row.err) << row.args[1];
    EXPECT_EQ(r.out, "") << row.args[1];
  }
  EXPECT_THAT(dir_.Names(), ElementsAre("fifo"));
}

}  // namespace
}  // namespace binx
