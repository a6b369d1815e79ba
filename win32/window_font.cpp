#include "window_font.h"

#include <utility>

namespace binx::win32 {

int CharacterHeight(UINT dpi) { return MulDiv(8, static_cast<int>(dpi), 72); }

WindowFont::WindowFont(UINT dpi) : WindowFont(OfCharacterHeight(CharacterHeight(dpi))) {}

WindowFont WindowFont::OfCharacterHeight(int pixels) {
  WindowFont font;
  // A negative height asks for the character height (11 pixels at 96 dpi), not the cell's.
  font.Font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return font;
}

WindowFont::~WindowFont() {
  if (Font != nullptr) DeleteObject(Font);
}

WindowFont::WindowFont(WindowFont&& other) noexcept : Font(std::exchange(other.Font, nullptr)) {}

WindowFont& WindowFont::operator=(WindowFont&& other) noexcept {
  std::swap(Font, other.Font);
  return *this;
}

namespace {

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

void SetFontOfTree(HWND window, HFONT font) {
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // EnumChildWindows walks the children of the groups as well.
  EnumChildWindows(window, SetFontOfChild, reinterpret_cast<LPARAM>(font));
}

}  // namespace binx::win32
