#include "readable_grey.h"

#include "dpi_scale.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace binx::win32 {

namespace {

double Linear(BYTE channel) {
  const double value = channel / 255.0;
  return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(COLORREF colour) {
  return 0.2126 * Linear(GetRValue(colour)) + 0.7152 * Linear(GetGValue(colour)) + 0.0722 * Linear(GetBValue(colour));
}

BYTE Mixed(BYTE from, BYTE to, int step, int steps) {
  return static_cast<BYTE>(from + (static_cast<int>(to) - from) * step / steps);
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsCheckBox(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(className, WC_BUTTONW) == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

void PaintCheckBox(HWND box, HDC dc, const RECT& client) {
  const UINT dpi = WindowDpi(box);
  const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SIZE glyph{Scaled(13, dpi), Scaled(13, dpi)};
  RECT glyphRect{client.left, (client.top + client.bottom - glyph.cy) / 2, 0, 0};
  if (HTHEME theme = OpenThemeData(box, L"BUTTON"); theme != nullptr) {
    const int state = checked ? CBS_CHECKEDDISABLED : CBS_UNCHECKEDDISABLED;
    GetThemePartSize(theme, dc, BP_CHECKBOX, state, nullptr, TS_DRAW, &glyph);
    glyphRect.top = (client.top + client.bottom - glyph.cy) / 2;
    glyphRect.right = glyphRect.left + glyph.cx;
    glyphRect.bottom = glyphRect.top + glyph.cy;
    DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &glyphRect, nullptr);
    CloseThemeData(theme);
  } else {
    glyphRect.right = glyphRect.left + glyph.cx;
    glyphRect.bottom = glyphRect.top + glyph.cy;
    DrawFrameControl(dc, &glyphRect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE | (checked ? DFCS_CHECKED : 0));
  }
  RECT textRect = client;
  textRect.left = glyphRect.right + Scaled(4, dpi);
  const std::wstring text = TextOf(box);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PaintEdit(HWND edit, HDC dc) {
  RECT textRect{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&textRect));
  const std::wstring text = TextOf(edit);
  if ((GetWindowLongPtrW(edit, GWL_STYLE) & ES_MULTILINE) == 0) {
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE);
    return;
  }
  // Each line where the edit itself has laid it out, so that what is seen is what the edit
  // counts, wraps and scrolls (a wrap of DrawTextW's own could differ by a pixel of width).
  const auto lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
  for (auto line = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0); line < lines; ++line) {
    const LRESULT start = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    const LRESULT place = SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
    if (start < 0 || static_cast<std::size_t>(start) > text.size() || place == -1) continue;
    const int y = static_cast<short>(HIWORD(place));
    if (y >= textRect.bottom) break;
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t length = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageW(edit, EM_LINELENGTH, from, 0))), text.size() - from);
    ExtTextOutW(dc, static_cast<short>(LOWORD(place)), y, ETO_CLIPPED, &textRect, text.c_str() + from,
                static_cast<UINT>(length), nullptr);
  }
}

void PaintDisabled(HWND control, HDC dc) {
  RECT client{};
  GetClientRect(control, &client);
  // The parent's answer is the face the control sits on, as the control itself would ask.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SetTextColor(dc, DisabledTextColour());
  SetBkMode(dc, TRANSPARENT);
  if (IsCheckBox(control)) {
    PaintCheckBox(control, dc, client);
  } else {
    PaintEdit(control, dc);
  }
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK ReadableProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (IsWindowEnabled(control)) return DefSubclassProc(control, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(control, &paint);
      PaintDisabled(control, dc);
      EndPaint(control, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintDisabled(control, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ENABLE:
    case WM_SETTEXT:
    case BM_SETCHECK: {
      const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
      InvalidateRect(control, nullptr, TRUE);
      return result;
    }
    default:
      return DefSubclassProc(control, message, wParam, lParam);
  }
}

}  // namespace

double ContrastRatio(COLORREF first, COLORREF second) {
  const double a = Luminance(first);
  const double b = Luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

COLORREF ReadableGrey(COLORREF face, COLORREF grey, COLORREF text) {
  constexpr int kSteps = 32;
  for (int step = 0; step < kSteps; ++step) {
    const COLORREF mixed = RGB(Mixed(GetRValue(grey), GetRValue(text), step, kSteps),
                               Mixed(GetGValue(grey), GetGValue(text), step, kSteps),
                               Mixed(GetBValue(grey), GetBValue(text), step, kSteps));
    if (ContrastRatio(mixed, face) >= kReadableContrast) return mixed;
  }
  return text;
}

COLORREF DisabledTextColour() {
  return ReadableGrey(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_WINDOWTEXT));
}

LRESULT FaceColours(WPARAM dc) {
  SetTextColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void DrawReadableWhenDisabled(HWND control) { SetWindowSubclass(control, ReadableProcedure, 1, 0); }

}  // namespace binx::win32
