#include "window_probe.h"

#include "win32/win32_dialogs.h"

#include "app/windows_text.h"

#include <commdlg.h>
#include <dlgs.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Optional;

// Each step answers the next dialog or box of this thread to come up, from inside its loop: a
// file dialog or a message box, as it says.
struct Step {
  bool FileDialog;
  std::function<void(HWND)> Answer;
};
std::deque<Step> steps;
std::set<HWND> answered;

BOOL CALLBACK FindNewDialog(HWND window, LPARAM found) {
  if (probe::ClassName(window) == L"#32770" && IsWindowVisible(window) && answered.count(window) == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerNext(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindNewDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr || steps.empty()) return;
  answered.insert(dialog);
  Step step = std::move(steps.front());
  steps.pop_front();
  if ((GetDlgItem(dialog, cmb1) != nullptr) != step.FileDialog) {
    ADD_FAILURE() << (step.FileDialog ? "a box came up instead of a file dialog" : "no box came up, but a file dialog");
    steps.clear();
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  step.Answer(dialog);
}

class SystemDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    answered.clear();
    Timer = SetTimer(nullptr, 0, 100, AnswerNext);
  }
  void TearDown() override {
    KillTimer(nullptr, Timer);
    EXPECT_TRUE(steps.empty()) << "a dialog the test waited for did not come up";
  }

  UINT_PTR Timer = 0;
  probe::TempFolder Folder;
  binx::win32::Win32Dialogs Dialogs;
};

std::vector<std::wstring> FileTypes(HWND dialog) {
  const HWND types = GetDlgItem(dialog, cmb1);
  std::vector<std::wstring> names;
  const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    std::wstring name(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
    name.resize(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name.data()))));
    names.push_back(name);
  }
  return names;
}

HWND FileNameBox(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, cmb13);
  return combo != nullptr ? combo : GetDlgItem(dialog, edt1);
}

std::wstring FolderOf(HWND dialog) {
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  return folder;
}

void Confirm(HWND dialog, const std::wstring& name) {
  SetWindowTextW(FileNameBox(dialog), name.c_str());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// How a typed name without an extension is completed is the dialog's own (Wine's leaves an
// open's name as typed); only what the program asks of it is checked.
TEST_F(SystemDialogs, OpenOffersTheBinFilesFirstAndStartsFromTheLastPath) {
  const std::filesystem::path file = Folder.Write(L"run.bin", {0x08, 0x00});
  std::vector<std::wstring> types;
  int selected = -1;
  steps.push_back({true, [&](HWND dialog) {
    types = FileTypes(dialog);
    selected = static_cast<int>(SendMessageW(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0));
    Confirm(dialog, file.wstring());
  }});
  EXPECT_THAT(Dialogs.ChooseOpenPath(nullptr), Optional(binx::app::Utf8FromWide(file.wstring())));
  EXPECT_THAT(types, ElementsAre(L"BIN files", L"All files"));
  EXPECT_EQ(selected, 0);

  std::wstring folder;
  std::wstring name;
  steps.push_back({true, [&](HWND dialog) {
    folder = FolderOf(dialog);
    name = probe::Text(FileNameBox(dialog));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }});
  EXPECT_EQ(Dialogs.ChooseOpenPath(nullptr), std::nullopt);
  EXPECT_EQ(folder, Folder.Path().wstring());
  EXPECT_EQ(name, L"run.bin");
}

TEST_F(SystemDialogs, SaveStartsInTheFolderWithTheProposedNameAddsBinxAndAsksBeforeReplacing) {
  const std::filesystem::path proposed = Folder.Write(L"run_DTmod.binx", {0x08, 0x00});
  std::vector<std::wstring> types;
  std::wstring folder;
  std::wstring name;
  std::wstring question;
  steps.push_back({true, [&](HWND dialog) {
    types = FileTypes(dialog);
    folder = FolderOf(dialog);
    name = probe::Text(FileNameBox(dialog));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  }});
  // The overwrite prompt, a box of its own.
  steps.push_back({false, [&](HWND box) {
    EnumChildWindows(
        box,
        [](HWND child, LPARAM text) {
          if (probe::ClassName(child) == L"Static") *reinterpret_cast<std::wstring*>(text) += probe::Text(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&question));
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  }});
  const std::string folderText = binx::app::Utf8FromWide(Folder.Path().wstring()) + "\\";
  EXPECT_THAT(Dialogs.ChooseSavePath(nullptr, folderText, binx::app::Utf8FromWide(proposed.wstring())),
              Optional(binx::app::Utf8FromWide(proposed.wstring())));
  EXPECT_THAT(types, ElementsAre(L"bin file", L"All files"));
  EXPECT_EQ(folder, Folder.Path().wstring());
  EXPECT_EQ(name, L"run_DTmod.binx");
  // The wording is the system's (Wine names no file in it); that it asked is what counts.
  EXPECT_THAT(question, HasSubstr(L"exists"));

  steps.push_back({true, [&](HWND dialog) { Confirm(dialog, L"out"); }});
  EXPECT_THAT(Dialogs.ChooseSavePath(nullptr, folderText, binx::app::Utf8FromWide(proposed.wstring())),
              Optional(binx::app::Utf8FromWide((Folder.Path() / L"out.binx").wstring())));
}

// A folder whose path is longer than MAX_PATH, as a file opened through a long path has, made
// and removed through the \\?\ form.
class LongFolder {
 public:
  explicit LongFolder(const std::filesystem::path& base) : Path(base.wstring()) {
    while (Path.size() <= MAX_PATH + 20) {
      Path += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + Made.size()));
      if (!CreateDirectoryW((L"\\\\?\\" + Path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) break;
      Made.push_back(Path);
    }
  }
  ~LongFolder() {
    for (auto folder = Made.rbegin(); folder != Made.rend(); ++folder) {
      DeleteFileW((L"\\\\?\\" + *folder + L"\\run_DTmod.binx").c_str());
      RemoveDirectoryW((L"\\\\?\\" + *folder).c_str());
    }
  }
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;

  std::wstring Path;

 private:
  std::vector<std::wstring> Made;
};

std::wstring LongForm(const std::wstring& path) {
  std::wstring longer(32768, L'\0');
  longer.resize(GetLongPathNameW(path.c_str(), longer.data(), static_cast<DWORD>(longer.size())));
  return longer;
}

TEST_F(SystemDialogs, SaveProposesTheFolderAndNameOfAFileWhosePathIsLongerThanMaxPath) {
  const LongFolder folder(Folder.Path());
  ASSERT_GT(folder.Path.size(), static_cast<std::size_t>(MAX_PATH));
  const DWORD attributes = GetFileAttributesW((L"\\\\?\\" + folder.Path).c_str());
  ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);

  // The folder to start in, in a form the dialog takes, and the answer in the folder's long form.
  const std::wstring start = binx::win32::DialogFolder(folder.Path + L"\\");
  EXPECT_LT(start.size(), static_cast<std::size_t>(MAX_PATH)) << start;
  EXPECT_EQ(LongForm(start), folder.Path + L"\\") << start;
  EXPECT_EQ(binx::win32::WithLongFolder(start + L"run_DTmod.binx"), folder.Path + L"\\run_DTmod.binx");
  const std::wstring plain = Folder.Path().wstring() + L"\\";
  EXPECT_EQ(binx::win32::DialogFolder(plain), plain);

  // Wine's dialog browses no folder whose long path reaches MAX_PATH (its shell folders parse
  // into buffers of that size), so here only the name it proposes is seen.
  std::wstring name;
  steps.push_back({true, [&](HWND dialog) {
    name = probe::Text(FileNameBox(dialog));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }});
  EXPECT_EQ(Dialogs.ChooseSavePath(nullptr, binx::app::Utf8FromWide(folder.Path + L"\\"),
                                   binx::app::Utf8FromWide(folder.Path + L"\\run_DTmod.binx")),
            std::nullopt);
  EXPECT_EQ(name, L"run_DTmod.binx");
}

}  // namespace
