#pragma once

#include <windows.h>

// Tahoma 8 pt, the font of both windows and of every control, at a window's density.
namespace binx::win32 {

class WindowFont {
 public:
  WindowFont() = default;
  explicit WindowFont(UINT dpi);
  // Tahoma of that character height in pixels.
  [[nodiscard]] static WindowFont OfCharacterHeight(int pixels);
  ~WindowFont();
  WindowFont(WindowFont&& other) noexcept;
  WindowFont& operator=(WindowFont&& other) noexcept;
  WindowFont(const WindowFont&) = delete;
  WindowFont& operator=(const WindowFont&) = delete;

  [[nodiscard]] HFONT Handle() const { return Font; }

 private:
  HFONT Font = nullptr;
};

// The character height of Tahoma 8 pt at dpi, in pixels.
[[nodiscard]] int CharacterHeight(UINT dpi);

// Gives window and each of its children font, and has them redrawn.
void SetFontOfTree(HWND window, HFONT font);

}  // namespace binx::win32
