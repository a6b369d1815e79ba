#include "window_probe.h"

#include "win32/help_window.h"
#include "win32/readable_grey.h"

#include "app/help_window_content.h"
#include "app/windows_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using ::testing::Ge;

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::wstring::npos) return lines;
    start = end + 2;
  }
}

// The help window with a plain top-level window of its own as owner.
class HelpWindowAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    static const ATOM ownerClass = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"HelpOwner";
      return RegisterClassW(&windowClass);
    }();
    ASSERT_NE(ownerClass, 0);
    Owner = CreateWindowExW(0, L"HelpOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(Owner, nullptr);
    Help = std::make_unique<TfrmHelp>(Owner);
  }
  void TearDown() override {
    Help.reset();
    DestroyWindow(Owner);
  }

  HWND Owner = nullptr;
  std::unique_ptr<TfrmHelp> Help;
};

TEST_F(HelpWindowAlone, HoldsTheTwentyEightLinesInADisabledWrappingBoxWithoutScrollBars) {
  const HWND memo = Help->Memo1();
  std::vector<std::wstring> expected;
  for (const char* line : binx::app::HelpLines()) expected.push_back(binx::app::WideFromUtf8(line));
  ASSERT_EQ(expected.size(), 28U);
  EXPECT_THAT(Lines(probe::Text(memo)), ElementsAreArray(expected));
  EXPECT_EQ(probe::ClassName(memo), L"Edit");
  EXPECT_FALSE(IsWindowEnabled(memo));
  EXPECT_TRUE(probe::HasStyle(memo, ES_MULTILINE));
  EXPECT_FALSE(probe::HasStyle(memo, ES_AUTOHSCROLL));
  EXPECT_FALSE(probe::HasStyle(memo, WS_VSCROLL));
  EXPECT_FALSE(probe::HasStyle(memo, WS_HSCROLL));
  EXPECT_EQ(GetParent(memo), Help->Handle());
}

TEST_F(HelpWindowAlone, HasADialogBorderAndNoIconNoMinimiseNoMaximiseAndNoTaskBarEntry) {
  const HWND window = Help->Handle();
  EXPECT_EQ(probe::ClassName(window), L"TfrmHelp");
  EXPECT_EQ(probe::Text(window), L"Help for Dead Time modification program");
  EXPECT_EQ(GetWindow(window, GW_OWNER), Owner);
  EXPECT_TRUE(probe::HasStyle(window, WS_CAPTION | WS_SYSMENU));
  EXPECT_FALSE(probe::HasStyle(window, WS_MINIMIZEBOX));
  EXPECT_FALSE(probe::HasStyle(window, WS_MAXIMIZEBOX));
  EXPECT_FALSE(probe::HasStyle(window, WS_THICKFRAME));
  EXPECT_TRUE(probe::HasExStyle(window, WS_EX_DLGMODALFRAME));
  EXPECT_FALSE(probe::HasExStyle(window, WS_EX_APPWINDOW));
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(HelpWindowAlone, LayoutIsTheTablesAtTheWindowsDpi) {
  const UINT dpi = probe::ExpectedDpi();
  ASSERT_EQ(GetDpiForWindow(Help->Handle()), dpi);
  const SIZE client = probe::ClientSize(Help->Handle());
  EXPECT_EQ(client.cx, probe::AtDpi(452, dpi));
  EXPECT_EQ(client.cy, probe::AtDpi(433, dpi));
  const RECT memo = probe::PlaceInParent(Help->Memo1());
  EXPECT_EQ(memo.left, probe::AtDpi(16, dpi));
  EXPECT_EQ(memo.top, probe::AtDpi(18, dpi));
  EXPECT_EQ(memo.right - memo.left, probe::AtDpi(425, dpi));
  EXPECT_EQ(memo.bottom - memo.top, probe::AtDpi(391, dpi));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Help->Memo1(), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDiv(8, static_cast<int>(dpi), 72));
  EXPECT_STREQ(font.lfFaceName, L"Tahoma");
}

TEST_F(HelpWindowAlone, LayoutAndFontFollowADpiChange) {
  const UINT to = probe::ExpectedDpi() * 3 / 2;
  RECT suggested{30, 40, 30 + 900, 40 + 900};
  SendMessageW(Help->Handle(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
  const RECT memo = probe::PlaceInParent(Help->Memo1());
  EXPECT_EQ(memo.left, probe::AtDpi(16, to));
  EXPECT_EQ(memo.top, probe::AtDpi(18, to));
  EXPECT_EQ(memo.right - memo.left, probe::AtDpi(425, to));
  EXPECT_EQ(memo.bottom - memo.top, probe::AtDpi(391, to));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Help->Memo1(), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDiv(8, static_cast<int>(to), 72));
  // The place the system suggests for the new density is taken as it is.
  const RECT frame = probe::PlaceInParent(Help->Handle());
  EXPECT_EQ(frame.left, 30);
  EXPECT_EQ(frame.top, 40);
  EXPECT_EQ(frame.right - frame.left, 900);
}

TEST_F(HelpWindowAlone, IsCentredFirstAndReappearsWhereItWasLeft) {
  const HWND window = Help->Handle();
  Help->ShowInFront();
  EXPECT_TRUE(IsWindowVisible(window));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT first = probe::PlaceInParent(window);
  EXPECT_NEAR((first.left + first.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2, 1);
  EXPECT_NEAR((first.top + first.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2, 1);

  SetWindowPos(window, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindow(window));
  Help->ShowInFront();
  EXPECT_TRUE(IsWindowVisible(window));
  const RECT again = probe::PlaceInParent(window);
  EXPECT_EQ(again.left, 37);
  EXPECT_EQ(again.top, 41);
  EXPECT_EQ(again.right - again.left, first.right - first.left);
}

TEST_F(HelpWindowAlone, GreyedTextIsReadableAgainstTheFace) {
  const probe::Drawn drawn = probe::Draw(Help->Memo1());
  EXPECT_EQ(drawn.Corner, GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(drawn.Darkest, drawn.Corner) << "no text was drawn";
  EXPECT_THAT(binx::win32::ContrastRatio(drawn.Darkest, GetSysColor(COLOR_BTNFACE)), Ge(4.5));
}

}  // namespace
