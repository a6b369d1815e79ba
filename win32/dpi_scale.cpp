#include "dpi_scale.h"

namespace binx::win32 {

UINT WindowDpi(HWND window) {
  const UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : kDesignDpi;
}

int Scaled(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi)); }

void MoveToSuggestedRect(HWND window, LPARAM suggestedRect) {
  const RECT& suggested = *reinterpret_cast<const RECT*>(suggestedRect);
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi) {
  RECT rect{0, 0, Scaled(clientWidth, dpi), Scaled(clientHeight, dpi)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace binx::win32
