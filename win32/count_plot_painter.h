#pragma once

#include "app/plot_scene.h"

#include <windows.h>

#include <vector>

// GDI turning binx::app::PlotScene into pixels: every decision of what to draw is the
// scene's; this only scales its device-independent pixels to a density and strokes them.
namespace binx::win32 {

// The fonts of a scene at one density: the window's font (base, already at that density)
// scaled and made bold as each text asks, and turned upright for the vertical titles. Made
// on first use, released with this.
class SceneFonts {
 public:
  SceneFonts(HFONT base, double scale);
  ~SceneFonts();
  SceneFonts(const SceneFonts&) = delete;
  SceneFonts& operator=(const SceneFonts&) = delete;

  [[nodiscard]] HFONT Get(const binx::app::SceneFont& font, bool upright);
  // Device pixels per device-independent pixel.
  [[nodiscard]] double Scale() const { return PixelsPerDip; }

 private:
  struct Made {
    binx::app::SceneFont Font;
    bool Upright = false;
    HFONT Handle = nullptr;
  };
  LOGFONTW Base{};
  double PixelsPerDip = 1.0;
  std::vector<Made> Fonts;
};

// The scene's text measure through dc and fonts, in device-independent pixels.
class GdiTextMeasure final : public binx::app::TextMeasure {
 public:
  GdiTextMeasure(HDC dc, SceneFonts& fonts) : Dc(dc), Fonts(fonts) {}
  [[nodiscard]] double Width(std::string_view text, const binx::app::SceneFont& font) const override;
  [[nodiscard]] double LineHeight(const binx::app::SceneFont& font) const override;

 private:
  HDC Dc;
  SceneFonts& Fonts;
};

// Draws every item of scene into dc in order, its origin at the dc's 0, 0.
void PaintScene(HDC dc, const binx::app::PlotScene& scene, SceneFonts& fonts);

// A scene's length in device pixels at fonts' density, rounded.
[[nodiscard]] LONG DevicePixels(double dips, const SceneFonts& fonts);

// 0xRRGGBB as GDI's COLORREF and back.
[[nodiscard]] COLORREF ColourOf(std::uint32_t rgb);
[[nodiscard]] std::uint32_t RgbOf(COLORREF colour);

}  // namespace binx::win32
