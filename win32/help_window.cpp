#include "help_window.h"

#include "dpi_scale.h"
#include "readable_grey.h"

#include "app/help_window_content.h"
#include "app/windows_text.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using binx::win32::Scaled;

constexpr wchar_t kClassName[] = L"TfrmHelp";
// A dialog border: a fixed size, the close button and the system menu; WS_EX_DLGMODALFRAME
// leaves out the icon.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

std::wstring HelpText() {
  std::string text;
  bool first = true;
  for (const char* line : binx::app::HelpLines()) {
    if (!first) text += "\r\n";
    first = false;
    text += line;
  }
  return binx::app::WideFromUtf8(text);
}

// Every line of the text is one line of the box, the last one above its bottom, as the box
// itself lays them out in the font it has.
bool ShowsEveryLine(HWND memo, HFONT font) {
  const auto lines = static_cast<LRESULT>(binx::app::HelpLines().size());
  if (SendMessageW(memo, EM_GETLINECOUNT, 0, 0) != lines) return false;
  HDC dc = GetDC(memo);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, oldFont);
  ReleaseDC(memo, dc);
  RECT text{};
  SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const LRESULT last = SendMessageW(memo, EM_POSFROMCHAR, SendMessageW(memo, EM_LINEINDEX, lines - 1, 0), 0);
  return last != -1 && static_cast<short>(HIWORD(last)) + metrics.tmHeight <= text.bottom;
}

}  // namespace

TfrmHelp::TfrmHelp(HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Once for the program: a second window of the class finds it registered.
  static const bool registered = [instance] {
    binx::win32::RegisterFormClass(instance, kClassName, &binx::win32::WindowProcedure<TfrmHelp>, 0,
                                   "the help window's class could not be registered");
    return true;
  }();
  (void)registered;
  const binx::app::WindowEntry& entry = binx::app::HelpWindow();
  Window = CreateWindowExW(kExStyle, kClassName, binx::app::WideFromUtf8(entry.Caption).c_str(), kStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, 0, 0, owner, nullptr, instance, this);
  if (Window == nullptr) throw std::runtime_error("the help window could not be made");

  const binx::app::ControlEntry* const memo[] = {&binx::app::HelpMemo()};
  Controls = binx::win32::BuildControls(Window, memo);
  SetWindowTextW(Memo1(), HelpText().c_str());
  ApplyDpi(binx::win32::WindowDpi(Window));
}

TfrmHelp::~TfrmHelp() {
  if (Window != nullptr) {
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    DestroyWindow(Window);
  }
}

HWND TfrmHelp::Memo1() const { return binx::win32::Find(Controls, binx::app::HelpMemo().Name); }

void TfrmHelp::ApplyDpi(UINT dpi) {
  Font = binx::win32::WindowFont(dpi);
  binx::win32::SetFontOfTree(Window, Font.Handle());
  binx::win32::LayOut(Controls, dpi);
  // GDI lays text out with every glyph's advance fitted to whole pixels, which makes Tahoma at
  // 11 pixels about 8 % wider than its design widths (those Qt lays out with): the longest
  // line, 408 pixels by design, takes 441 where the box has 413 for text, so the box would
  // wrap three lines and push the last two below its bottom. Then a pixel smaller, as far as
  // three quarters of the height; if even that does not do, the window's font, and what does
  // not fit is not seen.
  const HWND memo = Memo1();
  const int height = binx::win32::CharacterHeight(dpi);
  MemoFont = binx::win32::WindowFont::OfCharacterHeight(height);
  for (int smaller = height; smaller >= height * 3 / 4; --smaller) {
    binx::win32::WindowFont candidate = binx::win32::WindowFont::OfCharacterHeight(smaller);
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(candidate.Handle()), FALSE);
    if (ShowsEveryLine(memo, candidate.Handle())) {
      MemoFont = std::move(candidate);
      break;
    }
  }
  SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(MemoFont.Handle()), TRUE);
  const binx::app::WindowEntry& entry = binx::app::HelpWindow();
  const SIZE size = binx::win32::OuterSize(entry.ClientWidth, entry.ClientHeight, kStyle, kExStyle, dpi);
  SetWindowPos(Window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmHelp::ShowInFront() {
  if (!ShownBefore) {
    RECT frame{};
    GetWindowRect(Window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    HWND owner = GetWindow(Window, GW_OWNER);
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : Window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(Window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShownBefore = true;
  }
  ShowWindow(Window, SW_SHOW);
  SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Window);
}

LRESULT TfrmHelp::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      ShowWindow(Window, SW_HIDE);
      return 0;
    case WM_COMMAND:
      // Escape, as IsDialogMessageW passes it on: the system's close key of a dialog.
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) ShowWindow(Window, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its owner, the main window.
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      return 0;
    case WM_CTLCOLORSTATIC:
      return binx::win32::FaceColours(wParam);
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam));
      binx::win32::MoveToSuggestedRect(Window, lParam);
      return 0;
    default:
      return DefWindowProcW(Window, message, wParam, lParam);
  }
}
