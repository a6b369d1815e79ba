// The Windows forms of loading and saving: UTF-16 paths from UTF-8 texts, the system's reasons
// in UTF-8, what is refused, and that a failed save leaves the old file and nothing else.
#include "app/atomic_save.h"
#include "app/file_loading.h"
#include "app/path_text.h"
#include "app/save_system_calls.h"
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
using ::testing::UnorderedElementsAre;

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

// Windows paths are UTF-16: bytes that are not UTF-8 name no file, and say so in the
// program's words.
TEST(WindowsLoading, ANameThatIsNotUtf8IsNoPath) {
  struct Row {
    std::string name;
    std::string shown;
  };
  const std::vector<Row> rows{
      {"M\xFCller.binx", "M\\xfcller.binx"},
      {"\xC3\xBC\xC3", "\\xc3\\xbc\\xc3"},     // a sequence cut short after a whole one
      {"\xED\xA0\x80.binx", "\\xed\\xa0\\x80.binx"},  // a surrogate
  };
  for (const Row& row : rows) {
    EXPECT_THAT([&] { (void)PathFromUtf8(row.name); },
                FailsWith(ErrorKind::CannotOpen, "Cannot open file \"" + row.shown + "\". The name is not UTF-8 text"));
  }
}

TEST(WindowsLoading, RefusesAFolderADeviceAndAFileBeingWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "busy.binx", AFile());
  const HANDLE writer = ::CreateFileW((dir / "busy.binx").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // As an instrument's software holds its file: read, and shared with nobody.
  WriteBytes(dir / "held.binx", AFile());
  const HANDLE holder = ::CreateFileW((dir / "held.binx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  struct Row {
    std::filesystem::path path;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {dir / "folder", "Cannot open file \"" + Absolute(dir / "folder") + "\". Is a directory"},
           {"NUL", "Cannot open file \"" + Absolute("NUL") + "\". Not a regular file"},
           {dir / "busy.binx",
            "Cannot open file \"" + Absolute(dir / "busy.binx") + "\". " + WindowsReason(ERROR_SHARING_VIOLATION)},
           {dir / "held.binx",
            "Cannot open file \"" + Absolute(dir / "held.binx") + "\". " + WindowsReason(ERROR_SHARING_VIOLATION)},
       }) {
    EXPECT_THAT([&] { (void)LoadBinxImage(row.path); }, FailsWith(ErrorKind::CannotOpen, row.message)) << row.path;
  }
  ::CloseHandle(writer);
  ::CloseHandle(holder);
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

// CON, AUX, COM1...: in every folder, with any extension, the name reaches a device (under Wine
// a serial port that waits for ever, or "Invalid handle."); neither saved to nor read. NUL
// stays a device that is written to.
TEST(WindowsSystemDevices, AreRefusedBeforeAnythingIsOpenedWhetherSavedOrRead) {
  TempDir dir;
  struct Row {
    std::string name;
    std::string device;
  };
  for (const Row& row : std::vector<Row>{
           {"CON", "CON"},
           {"con.binx", "CON"},
           {"Aux", "AUX"},
           {"aux .binx", "AUX"},
           {"PRN.txt.binx", "PRN"},
           {"COM1", "COM1"},
           {"com9.binx", "COM9"},
           {"COM0.binx", "COM0"},
           {"LPT1.binx. ", "LPT1"},
           {"CON  ", "CON"},
           {"prn . .binx", "PRN"},
           {"lpt5", "LPT5"},
           {"LPT0", "LPT0"},
           {"lpt\xC2\xB9.binx", "LPT\xC2\xB9"},
           {"COM\xC2\xB2", "COM\xC2\xB2"},
           {"Com\xC2\xB3.binx", "COM\xC2\xB3"},
       }) {
    const std::filesystem::path path = dir.path() / PathFromUtf8(row.name);
    const std::string shown = "\"" + Absolute(dir.path()) + "\\" + row.name + "\". " + row.device +
                              " is a device of the system, not a file";
    EXPECT_THAT([&] { SaveAtomically(path, AFile()); }, FailsWith(ErrorKind::CannotCreate, "Cannot create file " + shown))
        << row.name;
    EXPECT_THAT([&] { (void)LoadBinxImage(path); }, FailsWith(ErrorKind::CannotOpen, "Cannot open file " + shown)) << row.name;
  }
  // Without a folder: the path in full is the one from the current folder.
  EXPECT_THAT([&] { SaveAtomically("COM1", AFile()); },
              FailsWith(ErrorKind::CannotCreate, "Cannot create file \"" + Absolute(std::filesystem::current_path()) +
                                                     "\\COM1\". COM1 is a device of the system, not a file"));
  EXPECT_THAT(dir.Names(), ::testing::IsEmpty());

  // Names that only look like a device's are files as any other.
  const std::vector<std::string> files{"COM10.binx", "CONSOLE.binx", "com.binx", "xaux.binx", "LPT\xC2\xB9" "0.binx",
                                       "COM\xE2\x81\xB4.binx", "NUL-run.binx"};
  for (const std::string& name : files) {
    const std::filesystem::path path = dir.path() / PathFromUtf8(name);
    EXPECT_NO_THROW(SaveAtomically(path, AFile())) << name;
    EXPECT_THAT(LoadBinxImage(path).Bytes(), ElementsAreArray(AFile())) << name;
  }
  EXPECT_THAT(dir.Names(), ::testing::UnorderedElementsAreArray(files));
}

// As an instrument's software holds its file: open, and shared with nobody.
TEST(WindowsSaving, AFileAnotherProgramHoldsIsReportedAsInUseAndKeptWhole) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3});
  const HANDLE holder =
      ::CreateFileW((dir / "out.binx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_THAT([&] { SaveAtomically(dir / "out.binx", AFile()); },
              FailsWith(ErrorKind::CannotCreate, "Cannot create file \"" + Absolute(dir / "out.binx") + "\". " +
                                                     WindowsReason(ERROR_SHARING_VIOLATION)));
  ::CloseHandle(holder);
  EXPECT_THAT(ReadBytes(dir / "out.binx"), ElementsAre(1, 2, 3));
  EXPECT_THAT(dir.Names(), UnorderedElementsAre("out.binx"));
}

// As a program holds a file it reads and lets others read and write, but not delete or rename:
// Windows refuses to rename over it, and says why in its words, not as a refused permission.
TEST(WindowsSaving, AFileHeldWithoutSharingItsDeletionIsReportedAsInUseAndKeptWhole) {
  TempDir dir;
  WriteBytes(dir / "out.binx", {1, 2, 3});
  const HANDLE holder = ::CreateFileW((dir / "out.binx").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_THAT([&] { SaveAtomically(dir / "out.binx", AFile()); },
              FailsWith(ErrorKind::CannotCreate, "Cannot create file \"" + Absolute(dir / "out.binx") + "\". " +
                                                     WindowsReason(ERROR_SHARING_VIOLATION)));
  ::CloseHandle(holder);
  EXPECT_THAT(ReadBytes(dir / "out.binx"), ElementsAre(1, 2, 3));
  EXPECT_THAT(dir.Names(), UnorderedElementsAre("out.binx"));
}

// A link to nothing gets its file where it points, and stays a link, as on Linux.
TEST(WindowsSaving, ALinkToNothingGetsTheFileWhereItPoints) {
  TempDir dir;
  std::filesystem::create_directory(dir / "data");
  const bool made =
      ::CreateSymbolicLinkW((dir / "link.binx").c_str(), L"data\\new.binx", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Wine says it made the link and makes none.
  const DWORD before = ::GetFileAttributesW((dir / "link.binx").c_str());
  if (!made || before == INVALID_FILE_ATTRIBUTES || (before & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  SaveAtomically(dir / "link.binx", AFile());
  EXPECT_THAT(ReadBytes(dir / "data" / "new.binx"), ElementsAreArray(AFile()));
  const DWORD attributes = ::GetFileAttributesW((dir / "link.binx").c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0U) << "the link is still a link";
  EXPECT_THAT(dir.Names(), UnorderedElementsAre("data", "link.binx"));
}

// The calls of a save, real except that one of them can be made to fail, and the order of the
// writes, flushes and renames of the new file.
class WatchedCalls : public SaveSystemCalls {
 public:
  enum class Fail { Nothing, ShortWriteThenDiskFull, Flush, CloseOfTheNewFile, Unmark, Attributes, Move, CreateInFolder };
  WatchedCalls(Fail fail, bool markHolds) : fail_(fail), markHolds_(markHolds) {}

  HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
    if (disposition != CREATE_NEW) return SaveSystemCalls::Create(path, access, share, disposition, flags);
    if (fail_ == Fail::CreateInFolder) return Failed<HANDLE>(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    newFile_ = SaveSystemCalls::Create(path, access, share, disposition, flags);
    return newFile_;
  }
  BOOL Write(HANDLE file, const void* bytes, DWORD n, DWORD* written) override {
    Log("write", file);
    if (fail_ == Fail::ShortWriteThenDiskFull && file == newFile_) {
      if (++writes_ > 1) return Failed<BOOL>(ERROR_DISK_FULL, FALSE);
      return SaveSystemCalls::Write(file, bytes, n / 2, written);
    }
    return SaveSystemCalls::Write(file, bytes, n, written);
  }
  BOOL Flush(HANDLE file) override {
    Log("flush", file);
    if (fail_ == Fail::Flush && file == newFile_) return Failed<BOOL>(ERROR_IO_DEVICE, FALSE);
    return SaveSystemCalls::Flush(file);
  }
  BOOL Close(HANDLE file) override {
    const bool theNewFile = file == newFile_;
    if (theNewFile) newFile_ = INVALID_HANDLE_VALUE;
    const BOOL closed = SaveSystemCalls::Close(file);
    if (fail_ == Fail::CloseOfTheNewFile && theNewFile) return Failed<BOOL>(ERROR_IO_DEVICE, FALSE);
    return closed;
  }
  BOOL SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size) override {
    if (kind == FileDispositionInfo) {
      const bool marking = static_cast<FILE_DISPOSITION_INFO*>(information)->DeleteFile != FALSE;
      if (marking && !markHolds_) return Failed<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
      if (!marking && fail_ == Fail::Unmark) return Failed<BOOL>(ERROR_ACCESS_DENIED, FALSE);
    }
    if (kind == FileBasicInfo && fail_ == Fail::Attributes) return Failed<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    return SaveSystemCalls::SetInformation(file, kind, information, size);
  }
  BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) override {
    log_.push_back("move");
    if (fail_ == Fail::Move) return Failed<BOOL>(ERROR_NOT_SAME_DEVICE, FALSE);
    return SaveSystemCalls::Move(from, to, flags);
  }

  [[nodiscard]] const std::vector<std::string>& log() const { return log_; }

 private:
  template <class T>
  static T Failed(DWORD error, T result) {
    ::SetLastError(error);
    return result;
  }
  void Log(const char* call, HANDLE file) { log_.push_back(std::string(call) + (file == newFile_ ? " the new file" : " another")); }

  Fail fail_;
  bool markHolds_;
  HANDLE newFile_ = INVALID_HANDLE_VALUE;
  int writes_ = 0;
  std::vector<std::string> log_;
};

// Both ways the new file goes when the save fails: with the system's removal on close, and
// deleted by name where a file system does not keep that mark.
class WindowsSaveCalls : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(NewFile, WindowsSaveCalls, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RemovedOnClose" : "DeletedByName"; });

TEST_P(WindowsSaveCalls, TheNewFileIsOnDiskBeforeItTakesTheName) {
  TempDir dir;
  for (const bool replacing : {false, true}) {
    WatchedCalls calls(WatchedCalls::Fail::Nothing, GetParam());
    const ScopedSaveSystemCalls scoped(calls);
    SaveAtomically(dir / "out.binx", std::vector<std::uint8_t>{1, 2});
    EXPECT_THAT(calls.log(), ElementsAre("write the new file", "flush the new file", "move"))
        << (replacing ? "replacing" : "creating");
  }
  EXPECT_THAT(ReadBytes(dir / "out.binx"), ElementsAre(1, 2));
  EXPECT_THAT(dir.Names(), UnorderedElementsAre("out.binx"));
}

TEST_P(WindowsSaveCalls, AFailingStepLeavesTheOldFileWholeAndNoOtherFile) {
  using Fail = WatchedCalls::Fail;
  TempDir dir;
  const std::filesystem::path out = dir / "out.binx";
  const std::string cannot = "Cannot create file \"" + Absolute(out) + "\". ";
  struct Row {
    const char* name;
    Fail fail;
    ErrorKind kind;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {"a short write, then a full disk", Fail::ShortWriteThenDiskFull, ErrorKind::StreamWrite, "Stream write error"},
           {"the flush", Fail::Flush, ErrorKind::StreamWrite, "Stream write error"},
           {"the attributes", Fail::Attributes, ErrorKind::CannotCreate, cannot + WindowsReason(ERROR_INVALID_PARAMETER)},
           {"lifting the removal mark", Fail::Unmark, ErrorKind::CannotCreate, cannot + WindowsReason(ERROR_ACCESS_DENIED)},
           {"the close", Fail::CloseOfTheNewFile, ErrorKind::StreamWrite, "Stream write error"},
           {"the rename", Fail::Move, ErrorKind::CannotCreate, cannot + WindowsReason(ERROR_NOT_SAME_DEVICE)},
           // The folder as the user knows it, never in the system's own long form ("\\?\C:\...").
           {"a folder refusing the new file", Fail::CreateInFolder, ErrorKind::CannotCreate,
            cannot + "Permission denied to create a file in folder \"" + Utf8Text(dir.path()) + "\""},
       }) {
    // A mark that never held is never lifted.
    if (row.fail == Fail::Unmark && !GetParam()) continue;
    WriteBytes(out, {1, 2, 3});
    ::SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_HIDDEN);
    WatchedCalls calls(row.fail, GetParam());
    const ScopedSaveSystemCalls scoped(calls);
    EXPECT_THAT([&] { SaveAtomically(out, std::vector<std::uint8_t>(64, 9)); }, FailsWith(row.kind, row.message)) << row.name;
    EXPECT_THAT(ReadBytes(out), ElementsAre(1, 2, 3)) << row.name;
    EXPECT_THAT(dir.Names(), UnorderedElementsAre("out.binx")) << row.name;
    ::SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace binx::app
