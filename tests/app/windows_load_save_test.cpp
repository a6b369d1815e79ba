// The Windows forms of loading and saving: UTF-16 paths from UTF-8 texts, the system's reasons
// in UTF-8, what is refused, and that a failed save leaves the old file and nothing else.
#include "app/atomic_save.h"
#include "app/file_loading.h"
#include "app/path_text.h"
#include "app/windows_text.h"
#include "core/binx_error.h"
#include "tests/app/temp_dir.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::FailsWith;
using binx::testing::ReadBytes;
using binx::testing::Osl;
using binx::testing::TempDir;
using binx::testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A name no ANSI code page holds whole.
const std::string kName = "Messung \xC3\xBC \xE2\x82\xAC \xE6\xB8\xAC.binx";

std::vector<std::uint8_t> AFile() { return BuildFile(8, {Osl({10, 20}, 1, 24.7e-9F)}); }

std::string Absolute(const std::filesystem::path& path) { return AbsolutePathText(path); }

TEST(WindowsLoading, AUtf8NameReachesTheFileItNames) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / PathFromUtf8(kName);
  WriteBytes(path, AFile());
  EXPECT_THAT(LoadBinxImage(path).Bytes(), ElementsAreArray(AFile()));
  const std::filesystem::path missing = dir.path() / PathFromUtf8("fehlt \xC3\xBC.binx");
  EXPECT_THAT([&] { (void)LoadBinxImage(missing); },
              FailsWith(ErrorKind::CannotOpen, "Cannot open file \"" + Utf8Text(dir.path()) + "\\fehlt \xC3\xBC.binx\". " +
                                                   WindowsReason(ERROR_FILE_NOT_FOUND)));
}

TEST(WindowsLoading, RefusesAFolderADeviceAndAFileBeingWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "busy.binx", AFile());
  const HANDLE writer = ::CreateFileW((dir / "busy.binx").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  struct Row {
    std::filesystem::path path;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "folder", "Cannot open file \"" + Absolute(dir / "folder") + "\". Is a directory"},
           {"NUL", "Cannot open file \"" + Absolute("NUL") + "\". Not a regular file"},
           {dir / "busy.binx",
            "Cannot open file \"" + Absolute(dir / "busy.binx") + "\". " + WindowsReason(ERROR_SHARING_VIOLATION)},
       }) {
    EXPECT_THAT([&] { (void)LoadBinxImage(row.path); }, FailsWith(ErrorKind::CannotOpen, row.message)) << row.path;
  }
  ::CloseHandle(writer);
}

TEST(WindowsReason, IsTheSystemsTextWithoutItsFullStopAndLineEnd) {
  const std::string reason = WindowsReason(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(std::string(".\r\n ").find(reason.back()), std::string::npos) << reason;
}

TEST(WindowsSaving, MakesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / PathFromUtf8(kName);
  SaveAtomically(path, AFile());
  EXPECT_THAT(ReadBytes(path), ElementsAreArray(AFile()));
  SaveAtomically(path, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_THAT(ReadBytes(path), ElementsAre(1, 2, 3));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WindowsSaving, AReplacedFileKeepsItsAttributes) {
  TempDir dir;
  WriteBytes(dir / "hidden.binx", {1});
  ::SetFileAttributesW((dir / "hidden.binx").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  SaveAtomically(dir / "hidden.binx", AFile());
  EXPECT_EQ(::GetFileAttributesW((dir / "hidden.binx").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_THAT(ReadBytes(dir / "hidden.binx"), ElementsAreArray(AFile()));
}

TEST(WindowsSaving, WritesThroughADevice) {
  EXPECT_NO_THROW(SaveAtomically("NUL", AFile()));
}

TEST(WindowsSaving, FailuresNameTheOutputAndLeaveTheOldFileAndNothingElse) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "readonly.binx", {7});
  ::SetFileAttributesW((dir / "readonly.binx").c_str(), FILE_ATTRIBUTE_READONLY);
  struct Row {
    std::filesystem::path path;
    std::string reason;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "folder", "Is a directory"},
           {dir / "readonly.binx", "Permission denied"},
           {dir / "no such folder" / "out.binx", WindowsReason(ERROR_PATH_NOT_FOUND)},
       }) {
    EXPECT_THAT([&] { SaveAtomically(row.path, AFile()); },
                FailsWith(ErrorKind::CannotCreate, "Cannot create file \"" + Absolute(row.path) + "\". " + row.reason))
        << row.path;
  }
  ::SetFileAttributesW((dir / "readonly.binx").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_THAT(ReadBytes(dir / "readonly.binx"), ElementsAre(7));
  EXPECT_THAT(dir.Names(), ::testing::UnorderedElementsAre("folder", "readonly.binx"));
}

}  // namespace
}  // namespace binx::app
