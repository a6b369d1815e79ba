#include "window_probe.h"

#include "win32/win32_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

// What a modal box of this thread showed, read from inside its own loop and then closed.
struct BoxSeen {
  bool Found = false;
  std::wstring Caption;
  std::vector<std::wstring> Texts;
  HICON Icon = nullptr;
  int Buttons = 0;
};

BoxSeen seen;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  if (probe::ClassName(window) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM) {
  const std::wstring className = probe::ClassName(child);
  if (className == L"Button") {
    ++seen.Buttons;
  } else if (className == L"Static") {
    if (auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)); icon != nullptr) {
      seen.Icon = icon;
    } else if (!probe::Text(child).empty()) {
      seen.Texts.push_back(probe::Text(child));
    }
  }
  return TRUE;
}

void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  KillTimer(nullptr, timer);
  seen.Found = true;
  seen.Caption = probe::Text(box);
  EnumChildWindows(box, ReadChild, 0);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

struct BoxCase {
  const char* Name;
  bool Error;
  LPCWSTR Icon;
};

void PrintTo(const BoxCase& row, std::ostream* out) { *out << row.Name; }


class SystemBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(SystemBox, ShowsTheCaptionTheIconTheTextAndOneButton) {
  seen = {};
  binx::win32::Win32Dialogs dialogs;
  SetTimer(nullptr, 0, 50, ReadAndClose);
  const std::string text = "C:\\data\\r\xc3\xa9sum\xc3\xa9.binx with modified dead time correction successfully stored";
  if (GetParam().Error) {
    dialogs.ShowError(nullptr, "Binx-deadtime", text);
  } else {
    dialogs.ShowInformation(nullptr, "Information", text);
  }
  ASSERT_TRUE(seen.Found);
  EXPECT_EQ(seen.Caption, GetParam().Error ? L"Binx-deadtime" : L"Information");
  EXPECT_THAT(seen.Texts, ::testing::Contains(
                              L"C:\\data\\r\u00e9sum\u00e9.binx with modified dead time correction successfully stored"));
  EXPECT_EQ(seen.Icon, LoadIconW(nullptr, GetParam().Icon));
  EXPECT_EQ(seen.Buttons, 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, SystemBox,
                         ::testing::Values(BoxCase{"Information", false, IDI_INFORMATION},
                                           BoxCase{"Error", true, IDI_ERROR}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BusyCursor, IsTheHourglassUntilSetBack) {
  binx::win32::Win32Dialogs dialogs;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  dialogs.SetBusy(true);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  dialogs.SetBusy(false);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace
