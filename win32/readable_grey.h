#pragma once

#include <windows.h>

// Greyed text that can still be read: at least 4.5:1 against the face it is drawn on, which
// the system's grey text does not always reach.
namespace binx::win32 {

inline constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours by their relative luminance (1 to 21).
[[nodiscard]] double ContrastRatio(COLORREF first, COLORREF second);

// grey itself if it reaches kReadableContrast on face, otherwise the first mix of grey with
// text, going towards text, that does.
[[nodiscard]] COLORREF ReadableGrey(COLORREF face, COLORREF grey, COLORREF text);

// ReadableGrey of the system's button face, grey text and window text.
[[nodiscard]] COLORREF DisabledTextColour();

// The answer to WM_CTLCOLORSTATIC and WM_CTLCOLORBTN for a window's labels and buttons: the
// window text on the button face, in dc; the face's brush.
[[nodiscard]] LRESULT FaceColours(WPARAM dc);

// Has a disabled edit or check box draw its text in DisabledTextColour() on the face its
// parent gives it (WM_CTLCOLORSTATIC); enabled, it draws itself as ever. Answers
// WM_PRINTCLIENT the same way.
void DrawReadableWhenDisabled(HWND control);

}  // namespace binx::win32
