#include "app/file_loading.h"
#include "core/binx_error.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/app/temp_dir.h"
#include "tests/support/bound_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace binx::app {
namespace {

using binx::testing::TempDir;
using binx::testing::WriteBytes;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

using binx::testing::FailsWith;

using binx::testing::BoundSocket;

TEST(LoadBinxImage, RefusesWhatIsNotARegularFileWithoutWaitingForIt) {
  TempDir dir;
  const std::string abs = dir.path().string();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const BoundSocket socket(dir / "socket");
  std::filesystem::create_directory(dir / "folder");
  struct Row {
    std::filesystem::path path;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "fifo", "Cannot open file \"" + abs + "/fifo\". Not a regular file"},
           {"/dev/null", "Cannot open file \"/dev/null\". Not a regular file"},
           {dir / "socket", "Cannot open file \"" + abs + "/socket\". Not a regular file"},
           {dir / "folder", "Cannot open file \"" + abs + "/folder\". Is a directory"},
       }) {
    std::shared_future<void> loading = std::async(std::launch::async, [&] { (void)LoadBinxImage(row.path); }).share();
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << row.path << ": the load waits";
      // A writer lets a load that waits for one go on.
      ::close(::open(row.path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_THAT([&] { loading.get(); }, FailsWith(ErrorKind::CannotOpen, row.message)) << row.path;
  }
}

bool AdvisedForHugePages(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

TEST(LoadBinxImage, ALargeFileIsReadWholeIntoMemoryAdvisedForHugePages) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(5 * 1024 * 1024 + 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  bytes[0] = 8;
  bytes[1] = 0;
  WriteBytes(dir / "large.binx", bytes);
  const FileImage image = LoadBinxImage(dir / "large.binx");
  ASSERT_EQ(image.Size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_TRUE(std::ranges::equal(image.Bytes(), bytes)) << "the image holds the file's bytes";

  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(setting, modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos) {
    GTEST_SKIP() << "no transparent huge pages here (" << modes << ")";
  }
  EXPECT_TRUE(AdvisedForHugePages(image.Bytes().data()));
}

TEST(LoadBinxImage, AFileLargerThanMemoryIsOutOfMemory) {
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = -1;
  overcommit >> mode;
  // With overcommit always allowed the mapping would be had and filled.
  if (mode != 0 && mode != 2) GTEST_SKIP() << "vm.overcommit_memory is " << mode;
  TempDir dir;
  WriteBytes(dir / "huge.binx", {8, 0});
  if (::truncate((dir / "huge.binx").c_str(), std::int64_t{4} << 40) != 0) {
    GTEST_SKIP() << "no sparse file of 4 TiB here: " << std::strerror(errno);
  }
  EXPECT_THAT([&] { (void)LoadBinxImage(dir / "huge.binx"); }, FailsWith(ErrorKind::OutOfMemory, "Out of memory"));
}

}  // namespace
}  // namespace binx::app
