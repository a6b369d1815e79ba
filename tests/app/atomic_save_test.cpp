#include "app/atomic_save.h"
#include "app/save_system_calls.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace binx::app {
namespace {

using binx::testing::FailsWith;
using binx::testing::ReadBytes;
using binx::testing::TempDir;
using binx::testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string SaveError(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                      ReaderWait fifoReader = ReaderWait::Wait) {
  try {
    SaveAtomically(path, bytes, fifoReader);
  } catch (const BinxError& e) {
    return e.what();
  }
  return {};
}

struct stat StatOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// What the body did in a forked child as an ordinary user: 65534 (nobody) when the tests run
// as root, in group 65534 and the supplementary group given, the tests' own user otherwise. ""
// when it returned, the message of the BinxError it threw, or how the child ended.
std::string AsOrdinaryUser(const std::function<void()>& body, std::optional<gid_t> supplementary = std::nullopt) {
  int result[2];
  if (::pipe(result) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(result[0]);
    std::string text;
    const gid_t groups[1]{supplementary.value_or(65534)};
    if (::geteuid() == 0 &&
        (::setgroups(supplementary ? 1 : 0, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      text = "cannot become nobody";
    } else {
      try {
        body();
      } catch (const BinxError& e) {
        text = e.what();
      }
    }
    (void)!::write(result[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string text;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(result[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended with status " + std::to_string(status);
  return text;
}

TEST(SaveAtomically, ReplacesAnExistingFileKeepingItsPermissions) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3, 4, 5, 6});
  ::chmod((dir / "out.binx").c_str(), 0640);
  const std::vector<std::uint8_t> bytes{9, 8, 7};
  ASSERT_EQ(SaveError(dir / "out.binx", bytes), "");
  EXPECT_EQ(ReadBytes(dir / "out.binx"), bytes);
  EXPECT_EQ(StatOf(dir / "out.binx").st_mode & 07777, 0640U);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"}) << "no temporary file is left";
}

TEST(SaveAtomically, ANewFileGetsTheUsualPermissions) {
  TempDir dir;
  const mode_t mask = ::umask(027);
  const std::string error = SaveError(dir / "new.binx", {1});
  ::umask(mask);
  ASSERT_EQ(error, "");
  EXPECT_EQ(StatOf(dir / "new.binx").st_mode & 07777, 0640U);
}

TEST(SaveAtomically, WritesThroughALinkAndKeepsTheLink) {
  TempDir dir;
  std::filesystem::create_directory(dir / "data");
  WriteBytes(dir / "data" / "real.binx", {1});
  std::filesystem::create_symlink("data/real.binx", dir / "hop.binx");
  std::filesystem::create_symlink("hop.binx", dir / "link.binx");
  ASSERT_EQ(SaveError(dir / "link.binx", {4, 5}), "");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "link.binx"), "hop.binx");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "hop.binx"), "data/real.binx");
  EXPECT_EQ(ReadBytes(dir / "data" / "real.binx"), (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(dir.Names().size(), 3U);
}

TEST(SaveAtomically, FailuresNameTheOutputPathAndLeaveNothingBehind) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::string abs = dir.path().string();
  EXPECT_EQ(SaveError(dir / "missing" / "out.binx", {1}),
            "Cannot create file \"" + abs + "/missing/out.binx\". No such file or directory");
  EXPECT_EQ(SaveError(dir / "folder", {1}), "Cannot create file \"" + abs + "/folder\". Is a directory");
  EXPECT_EQ(SaveError(dir / "folder" / ".." / "missing" / "x", {1}),
            "Cannot create file \"" + abs + "/missing/x\". No such file or directory");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder"});
}

// The bytes of a POSIX ACL as the system.posix_acl_access attribute holds them: version 2,
// then (tag, permissions, id) entries in tag order.
std::vector<std::uint8_t> AclBytes(std::vector<std::array<std::uint32_t, 3>> entries) {
  std::vector<std::uint8_t> bytes{2, 0, 0, 0};
  for (const auto& [tag, perm, id] : entries) {
    for (const std::uint32_t field : {tag | (perm << 16), id}) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(field >> shift));
    }
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> AttributeOf(const std::filesystem::path& path, const char* name) {
  std::vector<std::uint8_t> value(4096);
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST(SaveAtomically, ReplacingKeepsTheOwnerAndTheExtendedAttributesWhereAllowed) {
  TempDir dir;
  const std::filesystem::path out = dir / "out.binx";
  WriteBytes(out, {1, 2, 3});
  constexpr std::uint32_t undefined = 0xFFFFFFFF;
  // The owner may read and write, nobody may read, the owning group may read, others nothing.
  const std::vector<std::uint8_t> acl =
      AclBytes({{0x01, 6, undefined}, {0x02, 4, 65534}, {0x04, 4, undefined}, {0x10, 4, undefined}, {0x20, 0, undefined}});
  const std::vector<std::uint8_t> note{'r', 'u', 'n', ' ', '1'};
  if (::setxattr(out.c_str(), "user.binx.note", note.data(), note.size(), 0) != 0 ||
      ::setxattr(out.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " holds no extended attributes or ACLs: " << std::strerror(errno);
  }
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
  }

  ASSERT_EQ(SaveError(out, {7, 7}), "");
  EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{7, 7}));
  EXPECT_EQ(AttributeOf(out, "user.binx.note"), note);
  EXPECT_EQ(AttributeOf(out, "system.posix_acl_access"), acl);
  EXPECT_EQ(StatOf(out).st_mode & 07777, 0640U);
  if (root) {
    EXPECT_EQ(StatOf(out).st_uid, 65534U);
    EXPECT_EQ(StatOf(out).st_gid, 65534U);
  }
}

// A user who may not give a file away keeps its group when it is one of the user's: the file of
// root and group 4242 is replaced by user 65534, whose own group is 65534 but who is in 4242.
TEST(SaveAtomically, ReplacingKeepsTheGroupOfTheFileAsAUserInThatGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming user 65534 with a supplementary group needs root";
  constexpr gid_t kGroup = 4242;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0711);
  const std::filesystem::path folder = dir / "shared";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const std::filesystem::path out = folder / "out.binx";
  WriteBytes(out, {1, 2, 3});
  ASSERT_EQ(::chown(out.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(out.c_str(), 0664), 0);
  EXPECT_EQ(AsOrdinaryUser([&] { SaveAtomically(out, std::vector<std::uint8_t>{4, 5}); }, kGroup), "");
  EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{4, 5}));
  // The owner cannot be kept: only root gives a file away.
  EXPECT_EQ(StatOf(out).st_uid, 65534U);
  EXPECT_EQ(StatOf(out).st_gid, kGroup);
  EXPECT_EQ(StatOf(out).st_mode & 07777, 0664U);
}

// A file system of 64 KiB of its own, mounted for the test (root only).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::filesystem::path& at) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) reason_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(at_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(SaveAtomically, AFullDiskLeavesTheOldFileExactlyAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir dir;
  std::filesystem::create_directory(dir / "small");
  SmallFileSystem fs(dir / "small");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << fs.reason();

  const std::vector<std::uint8_t> old(20000, 0x5A);
  WriteBytes(dir / "small" / "data.binx", old);
  const std::vector<std::uint8_t> bigger(200000, 0xA5);
  EXPECT_EQ(SaveError(dir / "small" / "data.binx", bigger), "Stream write error");
  EXPECT_EQ(ReadBytes(dir / "small" / "data.binx"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "small"), std::filesystem::directory_iterator{}), 1);
}

// An output the user may write in a folder the user may write, and what happens when one of
// the two is taken away.
TEST(SaveAtomically, WhatTheUserMayNotWriteIsNotReplaced) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
  struct Row {
    const char* name;
    mode_t file;
    mode_t folder;
    std::string error;
  };
  const std::string abs = dir.path().string();
  const std::vector<Row> rows{
      {"both writable", 0666, 0777, ""},
      {"a read-only file in a writable folder", 0444, 0777,
       "Cannot create file \"" + abs + "/f2/out.binx\". Permission denied"},
      {"a writable file in a read-only folder", 0666, 0555,
       "Cannot create file \"" + abs + "/f3/out.binx\". Permission denied to create a file in folder \"" + abs + "/f3\""},
  };
  int index = 0;
  for (const Row& row : rows) {
    const std::filesystem::path folder = dir / ("f" + std::to_string(++index));
    std::filesystem::create_directory(folder);
    WriteBytes(folder / "out.binx", {1, 2, 3});
    ::chmod((folder / "out.binx").c_str(), row.file);
    ::chmod(folder.c_str(), row.folder);
    EXPECT_EQ(AsOrdinaryUser([&] { SaveAtomically(folder / "out.binx", std::vector<std::uint8_t>{4}); }), row.error)
        << row.name;
    const std::vector<std::uint8_t> expected = row.error.empty() ? std::vector<std::uint8_t>{4} : std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(ReadBytes(folder / "out.binx"), expected) << row.name;
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 1) << row.name;
  }
}

// The calls of a save, real except that one of them can be made to fail, and the order of the
// writes, flushes and renames, with each descriptor named by what it is.
class WatchedCalls : public SaveSystemCalls {
 public:
  enum class Fail { Nothing, Write, FsyncOfTheNewFile, CloseOfTheNewFile, Link, Rename };
  WatchedCalls(Fail fail, bool noTmpfile) : fail_(fail), noTmpfile_(noTmpfile) {}

  int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
    const bool tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
    if (tmpfile && noTmpfile_) return Failed(EOPNOTSUPP);
    const int fd = SaveSystemCalls::OpenAt(folder, path, flags, mode);
    if (tmpfile || (flags & O_CREAT) != 0) newFile_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* bytes, std::size_t n) override {
    Log("write", fd);
    if (fail_ == Fail::Write) return Failed(ENOSPC);
    return SaveSystemCalls::Write(fd, bytes, n);
  }
  int Fsync(int fd) override {
    Log("fsync", fd);
    if (fail_ == Fail::FsyncOfTheNewFile && fd == newFile_) return Failed(EIO);
    return SaveSystemCalls::Fsync(fd);
  }
  int Close(int fd) override {
    const bool theNewFile = fd == newFile_;
    if (theNewFile) newFile_ = -1;
    const int closed = SaveSystemCalls::Close(fd);
    if (fail_ == Fail::CloseOfTheNewFile && theNewFile) return Failed(EIO);
    return closed;
  }
  int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
    if (fail_ == Fail::Link) return Failed(EMLINK);
    return SaveSystemCalls::LinkAt(fromFolder, from, toFolder, to, flags);
  }
  int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) override {
    log_.push_back("rename");
    if (fail_ == Fail::Rename) return Failed(EXDEV);
    return SaveSystemCalls::RenameAt(fromFolder, from, toFolder, to);
  }

  [[nodiscard]] const std::vector<std::string>& log() const { return log_; }

 private:
  static int Failed(int error) {
    errno = error;
    return -1;
  }
  void Log(const char* call, int fd) {
    struct stat info {};
    const char* what = fd == newFile_ ? "the new file" : ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "the folder" : "another";
    log_.push_back(std::string(call) + " " + what);
  }

  Fail fail_;
  bool noTmpfile_;
  int newFile_ = -1;
  std::vector<std::string> log_;
};

// Both ways of making the new file: unnamed (O_TMPFILE), and named where a file system has no
// unnamed files.
class SaveCalls : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(NewFile, SaveCalls, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(SaveCalls, TheNewFileIsOnDiskBeforeItTakesTheNameAndTheFolderAfter) {
  TempDir dir;
  for (const bool replacing : {false, true}) {
    WatchedCalls calls(WatchedCalls::Fail::Nothing, GetParam());
    const ScopedSaveSystemCalls scoped(calls);
    ASSERT_EQ(SaveError(dir / "out.binx", {1, 2}), "");
    EXPECT_THAT(calls.log(), ElementsAre("write the new file", "fsync the new file", "rename", "fsync the folder"))
        << (replacing ? "replacing" : "creating");
  }
  EXPECT_EQ(ReadBytes(dir / "out.binx"), (std::vector<std::uint8_t>{1, 2}));
}

TEST_P(SaveCalls, AFailingCallLeavesTheOldFileAndNoOtherFile) {
  using Fail = WatchedCalls::Fail;
  struct Row {
    const char* name;
    Fail fail;
    std::string error;
  };
  TempDir dir;
  const std::string out = (dir / "out.binx").string();
  std::vector<Row> rows{
      {"write", Fail::Write, "Stream write error"},
      {"fsync", Fail::FsyncOfTheNewFile, "Stream write error"},
      {"close", Fail::CloseOfTheNewFile, "Stream write error"},
      {"rename", Fail::Rename, "Cannot create file \"" + out + "\". Invalid cross-device link"},
  };
  if (!GetParam()) rows.push_back({"link", Fail::Link, "Cannot create file \"" + out + "\". Too many links"});
  for (const Row& row : rows) {
    WriteBytes(out, {1, 2, 3});
    WatchedCalls calls(row.fail, GetParam());
    const ScopedSaveSystemCalls scoped(calls);
    EXPECT_EQ(SaveError(out, {9}), row.error) << row.name;
    EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{1, 2, 3})) << row.name;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"}) << row.name;
  }
}

// The new file as the calls see it while it is written: its mode, and how each write goes. The
// first write to it is interrupted by a signal, the second writes one byte only.
class InterruptedAndShortWrites : public SaveSystemCalls {
 public:
  explicit InterruptedAndShortWrites(bool noTmpfile) : noTmpfile_(noTmpfile) {}
  int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
    const bool tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
    if (tmpfile && noTmpfile_) {
      errno = EOPNOTSUPP;
      return -1;
    }
    const int fd = SaveSystemCalls::OpenAt(folder, path, flags, mode);
    if (tmpfile || (flags & O_CREAT) != 0) newFile_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* bytes, std::size_t n) override {
    struct stat info {};
    if (fd == newFile_ && ::fstat(fd, &info) == 0) modesWhileWritten_.push_back(info.st_mode & 07777);
    if (++writes_ == 1) {
      errno = EINTR;
      return -1;
    }
    return SaveSystemCalls::Write(fd, bytes, writes_ == 2 ? 1 : n);
  }
  [[nodiscard]] const std::vector<mode_t>& modesWhileWritten() const { return modesWhileWritten_; }

 private:
  bool noTmpfile_;
  int newFile_ = -1;
  int writes_ = 0;
  std::vector<mode_t> modesWhileWritten_;
};

TEST_P(SaveCalls, AnInterruptedOrShortWriteGoesOnAndAllTheBytesArrive) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3});
  InterruptedAndShortWrites calls(GetParam());
  const ScopedSaveSystemCalls scoped(calls);
  ASSERT_EQ(SaveError(dir / "out.binx", {9, 8, 7, 6}), "");
  EXPECT_EQ(ReadBytes(dir / "out.binx"), (std::vector<std::uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"});
}

// A file readable by others is replaced by one that nobody but its owner can read until it has
// the old file's mode, even where the umask would let everybody read a new file.
TEST_P(SaveCalls, AReplacingFileShowsItsBytesToItsOwnerAloneUntilItHasTheOldMode) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3});
  ::chmod((dir / "out.binx").c_str(), 0640);
  InterruptedAndShortWrites calls(GetParam());
  const ScopedSaveSystemCalls scoped(calls);
  const mode_t mask = ::umask(0);
  const std::string error = SaveError(dir / "out.binx", {9, 8});
  ::umask(mask);
  ASSERT_EQ(error, "");
  EXPECT_THAT(calls.modesWhileWritten(), ::testing::Each(0600U));
  EXPECT_THAT(calls.modesWhileWritten(), ::testing::SizeIs(3));
  EXPECT_EQ(StatOf(dir / "out.binx").st_mode & 07777, 0640U);
}

// A signal that ends the program while the new file has a name takes the name with it.
TEST(SaveAtomically, AnEndingSignalRemovesTheNamedNewFile) {
  class SignalWhileWriting : public WatchedCalls {
   public:
    explicit SignalWhileWriting(int signal) : WatchedCalls(Fail::Nothing, true), signal_(signal) {}
    ssize_t Write(int fd, const void* bytes, std::size_t n) override {
      ::kill(::getpid(), signal_);
      return WatchedCalls::Write(fd, bytes, n);
    }

   private:
    int signal_;
  };
  struct Row {
    int signal;
    bool ignored;
  };
  for (const Row row : {Row{SIGINT, false}, Row{SIGTERM, false}, Row{SIGHUP, false}, Row{SIGHUP, true}}) {
    TempDir dir;
    WriteBytes(dir / "out.binx", {1, 2, 3});
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (row.ignored) ::signal(row.signal, SIG_IGN);
      SignalWhileWriting calls(row.signal);
      const ScopedSaveSystemCalls scoped(calls);
      ::_exit(SaveError(dir / "out.binx", {9}).empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (row.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an ignored signal stays ignored: " << status;
      EXPECT_EQ(ReadBytes(dir / "out.binx"), std::vector<std::uint8_t>{9});
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << strsignal(row.signal) << ": " << status;
      EXPECT_EQ(ReadBytes(dir / "out.binx"), (std::vector<std::uint8_t>{1, 2, 3})) << strsignal(row.signal);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"}) << strsignal(row.signal);
  }
}

// The saves of two threads, each with a named new file. Write lets no save go on until both
// are writing, so that both names exist at once; the second then ends the program.
TEST(SaveAtomically, AnEndingSignalRemovesTheNamedFilesOfEverySaveRunning) {
  class SignalWhenBothWrite : public SaveSystemCalls {
   public:
    int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
      }
      return SaveSystemCalls::OpenAt(folder, path, flags, mode);
    }
    ssize_t Write(int, const void*, std::size_t) override {
      std::unique_lock lock(mutex_);
      if (++writing_ == 2) ::kill(::getpid(), SIGTERM);
      // Neither save goes on: the signal ends the program while both names exist.
      for (;;) wake_.wait(lock);
    }

   private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int writing_ = 0;
  };
  TempDir dir;
  WriteBytes(dir / "a.binx", {1, 2, 3});
  WriteBytes(dir / "b.binx", {4, 5, 6});
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);  // SIGALRM instead of SIGTERM if the program does not end
    SignalWhenBothWrite calls;
    const ScopedSaveSystemCalls scoped(calls);
    std::thread a([&] { (void)SaveError(dir / "a.binx", {9}); });
    std::thread b([&] { (void)SaveError(dir / "b.binx", {9}); });
    a.join();
    b.join();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadBytes(dir / "a.binx"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "b.binx"), (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_THAT(dir.Names(), ::testing::UnorderedElementsAre("a.binx", "b.binx"));
}

// A save that ends while another still writes leaves SIGXFSZ ignored for that one, and the
// last save to end gives the signal back.
TEST(SaveAtomically, SigxfszStaysIgnoredUntilTheLastSaveEnds) {
  class FirstEndsWhileSecondWrites : public SaveSystemCalls {
   public:
    ssize_t Write(int fd, const void* bytes, std::size_t n) override {
      std::unique_lock lock(mutex_);
      const int mine = ++writing_;
      changed_.notify_all();
      if (mine == 1) {
        changed_.wait(lock, [&] { return writing_ == 2; });
      } else {
        changed_.wait(lock, [&] { return firstEnded_; });
        secondSaw_ = Disposition();
      }
      lock.unlock();
      return SaveSystemCalls::Write(fd, bytes, n);
    }
    void FirstEnded() {
      const std::lock_guard lock(mutex_);
      firstEnded_ = true;
      changed_.notify_all();
    }
    void WaitForTheFirstWrite() {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return writing_ == 1; });
    }
    static void (*Disposition())(int) {
      struct sigaction now {};
      ::sigaction(SIGXFSZ, nullptr, &now);
      return now.sa_handler;
    }
    void (*secondSaw_)(int) = SIG_DFL;

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int writing_ = 0;
    bool firstEnded_ = false;
  };
  ASSERT_EQ(FirstEndsWhileSecondWrites::Disposition(), SIG_DFL);
  TempDir dir;
  FirstEndsWhileSecondWrites calls;
  const ScopedSaveSystemCalls scoped(calls);
  std::string firstError = "not run";
  std::string secondError = "not run";
  std::thread first([&] {
    firstError = SaveError(dir / "a.binx", {1});
    calls.FirstEnded();
  });
  calls.WaitForTheFirstWrite();
  std::thread second([&] { secondError = SaveError(dir / "b.binx", {2}); });
  first.join();
  second.join();
  EXPECT_EQ(firstError, "");
  EXPECT_EQ(secondError, "");
  EXPECT_EQ(calls.secondSaw_, SIG_IGN);
  EXPECT_EQ(FirstEndsWhileSecondWrites::Disposition(), SIG_DFL);
}

// The window's save: a FIFO that nobody reads is refused at once, in the system's words; one
// with a reader gets the bytes.
TEST(RewriteAndSave, AFifoWithoutAReaderFailsAtOnceWhenTheCallerCannotWait) {
  TempDir dir;
  const std::filesystem::path fifo = dir / "out_DTmod.binx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  binx::testing::RecordFields r;
  r.Counts = {10, 20};
  OpenedFile file;
  file.BinVersion = 8;
  file.Image = FileImage::FromBytes(binx::testing::BuildFile(8, {r}));
  std::shared_future<void> saving =
      std::async(std::launch::async, [&] { RewriteAndSave(file, false, 0.0L, fifo, ReaderWait::FailAtOnce); }).share();
  if (saving.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the save waits for a reader";
    // A reader lets a save that waits for one go on; it stays until the bytes are written.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    saving.wait();
    ::close(reader);
  }
  EXPECT_THAT([&] { saving.get(); },
              FailsWith(ErrorKind::CannotCreate, "Cannot create file \"" + fifo.string() + "\". No such device or address"));

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RewriteAndSave(file, false, 0.0L, fifo, ReaderWait::FailAtOnce);
  std::vector<std::uint8_t> got(file.Image.Bytes().size() + 1);
  EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(file.Image.Bytes().size()));
  got.pop_back();
  EXPECT_THAT(got, ElementsAreArray(file.Image.Bytes()));
  ::close(reader);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out_DTmod.binx"});
}

// A save that cannot wait for a FIFO's reader opens it without blocking, which it must undo
// before it writes: a reader that is slow to read would otherwise fail the save at the first
// full pipe.
TEST(SaveAtomically, ASaveThatCannotWaitRefusesAFifoWithoutAReaderAndWritesAllToASlowOne) {
  TempDir dir;
  const std::filesystem::path fifo = dir / "out.binx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error = "not run";
  EXPECT_TRUE(binx::testing::DoneWithinASecond(fifo, [&] { error = SaveError(fifo, {1, 2, 3}, ReaderWait::FailAtOnce); }));
  EXPECT_EQ(error, "Cannot create file \"" + fifo.string() + "\". No such device or address");

  std::vector<std::uint8_t> bytes(std::size_t{1} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  binx::testing::SlowFifoReader reader(fifo, bytes.size());
  EXPECT_EQ(SaveError(fifo, bytes, ReaderWait::FailAtOnce), "");
  EXPECT_TRUE(reader.Bytes() == bytes) << reader.Bytes().size() << " bytes of " << bytes.size() << " arrived";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"});
}

TEST(RewriteAndSave, ARewriteFailureWritesNoFile) {
  TempDir dir;
  binx::testing::RecordFields noCounts;  // a correctable record without counts: division by zero
  OpenedFile file;
  file.BinVersion = 8;
  file.Image = FileImage::FromBytes(binx::testing::BuildFile(8, {noCounts}));
  WriteBytes(dir / "out.binx", {1, 2, 3});
  EXPECT_THROW(RewriteAndSave(file, true, 100.0L, dir / "out.binx"), BinxError);
  EXPECT_EQ(ReadBytes(dir / "out.binx"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(RewriteAndSave, StoresTheRewrittenImageAndASecondSaveStartsFromIt) {
  TempDir dir;
  binx::testing::RecordFields r;
  r.Counts = {0, 1000, 1000000, 2000000};
  OpenedFile file;
  file.BinVersion = 8;
  file.Image = FileImage::FromBytes(binx::testing::BuildFile(8, {r}));
  RewriteAndSave(file, true, 100.0L, dir / "a.binx");
  RewriteAndSave(file, false, 0.0L, dir / "b.binx");
  EXPECT_NE(ReadBytes(dir / "a.binx"), ReadBytes(dir / "b.binx"));
  EXPECT_THAT(ReadBytes(dir / "b.binx"), ElementsAreArray(binx::testing::BuildFile(8, {r})));
  EXPECT_EQ(SavedMessage("/data/x.binx"), "/data/x.binx with modified dead time correction successfully stored");
}

}  // namespace
}  // namespace binx::app
