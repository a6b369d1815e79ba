#include "window_probe.h"

#include "win32/help_window.h"
#include "win32/readable_grey.h"

#include "app/help_window_content.h"
#include "app/windows_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The lines as the box has laid them out, each as it holds it.
std::vector<std::wstring> LaidOutLines(HWND memo) {
  std::vector<std::wstring> lines;
  const auto count = SendMessageW(memo, EM_GETLINECOUNT, 0, 0);
  for (LRESULT line = 0; line < count; ++line) {
    const auto length = SendMessageW(memo, EM_LINELENGTH, SendMessageW(memo, EM_LINEINDEX, line, 0), 0);
    std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 1)) + 1, L'\0');
    *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
    text.resize(static_cast<std::size_t>(SendMessageW(memo, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()))));
    lines.push_back(text);
  }
  return lines;
}

// Whether the box draws anything but its face in the rows from top to bottom.
bool DrawsBetween(HWND memo, int top, int bottom) {
  const SIZE size = probe::ClientSize(memo);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(memo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t faceBits = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  bool drawn = false;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = std::max(0, top); y < std::min<int>(bottom, size.cy) && !drawn; ++y) {
    for (int x = 0; x < size.cx && !drawn; ++x) {
      drawn = (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx) + static_cast<std::size_t>(x)] &
               0xffffff) != faceBits;
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return drawn;
}

// Every line of the text on a line of the box of its own, the first at the top and the last
// drawn above the box's bottom, in Tahoma no larger than the window's font at dpi.
void ExpectEveryLineInSight(HWND memo, UINT dpi) {
  std::vector<std::wstring> expected;
  for (const char* line : binx::app::HelpLines()) expected.push_back(binx::app::WideFromUtf8(line));
  EXPECT_EQ(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 28);
  EXPECT_THAT(LaidOutLines(memo), ElementsAreArray(expected));
  EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(memo, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  GetObjectW(font, sizeof logFont, &logFont);
  EXPECT_STREQ(logFont.lfFaceName, L"Tahoma");
  EXPECT_LE(-logFont.lfHeight, MulDiv(8, static_cast<int>(dpi), 72));
  EXPECT_GE(-logFont.lfHeight, MulDiv(8, static_cast<int>(dpi), 72) * 3 / 4);
  HDC dc = GetDC(memo);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(memo, dc);

  RECT text{};
  SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const SIZE client = probe::ClientSize(memo);
  EXPECT_LE(text.bottom, client.cy);
  const LRESULT last = SendMessageW(memo, EM_POSFROMCHAR, SendMessageW(memo, EM_LINEINDEX, 27, 0), 0);
  ASSERT_NE(last, -1);
  const int lastTop = static_cast<short>(HIWORD(last));
  EXPECT_LE(lastTop + metrics.tmHeight, text.bottom) << "the last line starts at " << lastTop;
  EXPECT_TRUE(DrawsBetween(memo, lastTop, lastTop + metrics.tmHeight)) << "the last line is not drawn";

  // Smaller than the window's font only where that would not show them all.
  const int height = -logFont.lfHeight;
  if (height < MulDiv(8, static_cast<int>(dpi), 72)) {
    logFont.lfHeight = -(height + 1);
    const HFONT larger = CreateFontIndirectW(&logFont);
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(larger), FALSE);
    HDC largerDc = GetDC(memo);
    const HGDIOBJ before = SelectObject(largerDc, larger);
    TEXTMETRICW largerMetrics{};
    GetTextMetricsW(largerDc, &largerMetrics);
    SelectObject(largerDc, before);
    ReleaseDC(memo, largerDc);
    RECT largerText{};
    SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&largerText));
    const LRESULT largerLast = SendMessageW(memo, EM_POSFROMCHAR, SendMessageW(memo, EM_LINEINDEX, 27, 0), 0);
    const bool allShown = SendMessageW(memo, EM_GETLINECOUNT, 0, 0) == 28 && largerLast != -1 &&
                          static_cast<short>(HIWORD(largerLast)) + largerMetrics.tmHeight <= largerText.bottom;
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    DeleteObject(larger);
    EXPECT_FALSE(allShown) << height + 1 << " pixels would show every line as well";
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
  ExpectEveryLineInSight(Help->Memo1(), dpi);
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
  ExpectEveryLineInSight(Help->Memo1(), to);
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
