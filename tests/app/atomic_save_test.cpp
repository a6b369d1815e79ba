#include "app/atomic_save.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binx::app {
namespace {

using binx::testing::ReadBytes;
using binx::testing::TempDir;
using binx::testing::WriteBytes;

std::string SaveError(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  try {
    SaveAtomically(path, bytes);
  } catch (const BinxError& e) {
    return e.what();
  }
  return {};
}

TEST(SaveAtomically, ReplacesAnExistingFileKeepingItsPermissions) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3, 4, 5, 6});
  ::chmod((dir / "out.binx").c_str(), 0640);
  const std::vector<std::uint8_t> bytes{9, 8, 7};
  ASSERT_EQ(SaveError(dir / "out.binx", bytes), "");
  EXPECT_EQ(ReadBytes(dir / "out.binx"), bytes);
  struct stat info {};
  ::stat((dir / "out.binx").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640U);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.binx"}) << "no temporary file is left";
}

TEST(SaveAtomically, ANewFileGetsTheUsualPermissions) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_EQ(SaveError(dir / "new.binx", {1}), "");
  ::umask(mask);
  struct stat info {};
  ::stat((dir / "new.binx").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0644U);
}

TEST(SaveAtomically, WritesThroughALinkAndKeepsTheLink) {
  TempDir dir;
  WriteBytes(dir / "real.binx", {1});
  std::filesystem::create_symlink("real.binx", dir / "link.binx");
  ASSERT_EQ(SaveError(dir / "link.binx", {4, 5}), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.binx"));
  EXPECT_EQ(ReadBytes(dir / "real.binx"), (std::vector<std::uint8_t>{4, 5}));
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

TEST(RewriteAndSave, ARewriteFailureWritesNoFile) {
  TempDir dir;
  binx::testing::RecordFields noCounts;  // a correctable record without counts: division by zero
  FileImage image = FileImage::FromBytes(binx::testing::BuildFile(8, {noCounts}));
  WriteBytes(dir / "out.binx", {1, 2, 3});
  EXPECT_THROW(RewriteAndSave(image, 8, true, 100.0L, dir / "out.binx"), BinxError);
  EXPECT_EQ(ReadBytes(dir / "out.binx"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(RewriteAndSave, StoresTheRewrittenImageAndASecondSaveStartsFromIt) {
  TempDir dir;
  binx::testing::RecordFields r;
  r.Counts = {0, 1000, 1000000, 2000000};
  FileImage image = FileImage::FromBytes(binx::testing::BuildFile(8, {r}));
  RewriteAndSave(image, 8, true, 100.0L, dir / "a.binx");
  RewriteAndSave(image, 8, false, 0.0L, dir / "b.binx");
  EXPECT_NE(ReadBytes(dir / "a.binx"), ReadBytes(dir / "b.binx"));
  EXPECT_EQ(ReadBytes(dir / "b.binx"), binx::testing::BuildFile(8, {r}));
  EXPECT_EQ(SavedMessage("/data/x.binx"), "/data/x.binx with modified dead time correction successfully stored");
}

}  // namespace
}  // namespace binx::app
