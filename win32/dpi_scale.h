#pragma once

#include <windows.h>

// Every place and size is written at 96 dpi and scaled to the window's own density.
namespace binx::win32 {

inline constexpr UINT kDesignDpi = 96;

// The density the window is drawn at; 96 where the system cannot say.
[[nodiscard]] UINT WindowDpi(HWND window);

// A length at 96 dpi at dpi, rounded to the nearest pixel.
[[nodiscard]] int Scaled(int designPixels, UINT dpi);

// Moves window to the rectangle WM_DPICHANGED suggests (its lParam), at the new density.
void MoveToSuggestedRect(HWND window, LPARAM suggestedRect);

// The outer size of a window whose client area is clientWidth × clientHeight at 96 dpi.
[[nodiscard]] SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace binx::win32
