#include "count_plot_painter.h"

#include "app/windows_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace binx::win32 {

namespace {

// GDI objects given back on every way out.
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : Object(object) {}
  ~GdiObject() {
    if (Object != nullptr) DeleteObject(Object);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  [[nodiscard]] HGDIOBJ Get() const { return Object; }

 private:
  HGDIOBJ Object;
};

class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : Dc(dc), Before(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(Dc, Before); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC Dc;
  HGDIOBJ Before;
};

// GDI takes coordinates of up to 2^27; the scene's run at most 2^24 off its frames.
LONG Pixel(double value, double scale) {
  constexpr double kFar = 1 << 26;
  if (std::isnan(value)) return 0;
  return static_cast<LONG>(std::lround(std::clamp(value * scale, -kFar, kFar)));
}

// A line width pixels wide at the density, at least one; geometric, so that it keeps its
// width at any density. Round ends and joins close the seams between the runs a curve is
// stroked in.
HPEN CurvePen(COLORREF colour, double width, double scale) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  const auto pixels = std::max<long>(1, std::lround(width * scale));
  if (pixels == 1) return CreatePen(PS_SOLID, 1, colour);
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, static_cast<DWORD>(pixels), &brush, 0,
                      nullptr);
}

void DrawPolyline(HDC dc, const binx::app::ScenePolyline& line, double scale) {
  if (line.Points.empty()) return;
  std::vector<POINT> pixels;
  pixels.reserve(line.Points.size() + 1);
  for (const binx::app::ScenePoint& point : line.Points) pixels.push_back({Pixel(point.X, scale), Pixel(point.Y, scale)});
  // A lone point is a line of no length, which GDI does not draw.
  if (pixels.size() == 1) pixels.push_back({pixels[0].x + 1, pixels[0].y});
  const GdiObject pen(CurvePen(ColourOf(line.Colour), line.Width, scale));
  const Selected withPen(dc, pen.Get());
  // Wine widens one polyline of a wide pen in a time that grows much faster than its length
  // (a thinned record of 10^6 channels took 0.27 s a paint, in runs of 16 points 0.03 s); the
  // runs share their ends, so the line stays whole.
  constexpr std::size_t kRun = 16;
  for (std::size_t start = 0; start + 1 < pixels.size(); start += kRun) {
    const std::size_t end = std::min(pixels.size(), start + kRun + 1);
    Polyline(dc, pixels.data() + start, static_cast<int>(end - start));
  }
}

void DrawText(HDC dc, const binx::app::SceneText& text, SceneFonts& fonts) {
  const std::wstring wide = binx::app::WideFromUtf8(text.Text);
  const Selected font(dc, fonts.Get(text.Font, text.Upright));
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  const double scale = fonts.Scale();
  const auto share = [](binx::app::TextAlign align) {
    return align == binx::app::TextAlign::Start ? 0.0 : align == binx::app::TextAlign::Centre ? 0.5 : 1.0;
  };
  double x = text.At.X * scale;
  double y = text.At.Y * scale;
  if (text.Upright) {
    // Turned a quarter to the left, the text runs upwards from its reference point, the tops
    // of its glyphs to the left.
    x -= share(text.VAlign) * size.cy;
    y += share(text.Align) * size.cx;
  } else {
    x -= share(text.Align) * size.cx;
    y -= share(text.VAlign) * size.cy;
  }
  SetTextColor(dc, ColourOf(text.Colour));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), wide.c_str(),
           static_cast<int>(wide.size()));
}

}  // namespace

COLORREF ColourOf(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

std::uint32_t RgbOf(COLORREF colour) {
  return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
         GetBValue(colour);
}

SceneFonts::SceneFonts(HFONT base, double scale) : PixelsPerDip(scale) {
  GetObjectW(base, sizeof Base, &Base);
}

SceneFonts::~SceneFonts() {
  for (const Made& made : Fonts) DeleteObject(made.Handle);
}

HFONT SceneFonts::Get(const binx::app::SceneFont& font, bool upright) {
  for (const Made& made : Fonts) {
    if (made.Font == font && made.Upright == upright) return made.Handle;
  }
  LOGFONTW wanted = Base;
  wanted.lfHeight = static_cast<LONG>(std::lround(Base.lfHeight * font.Scale));
  if (wanted.lfHeight == 0) wanted.lfHeight = Base.lfHeight;
  wanted.lfWeight = font.Bold ? FW_BOLD : Base.lfWeight;
  wanted.lfEscapement = wanted.lfOrientation = upright ? 900 : 0;
  HFONT handle = CreateFontIndirectW(&wanted);
  Fonts.push_back({font, upright, handle});
  return handle;
}

double GdiTextMeasure::Width(std::string_view text, const binx::app::SceneFont& font) const {
  const std::wstring wide = binx::app::WideFromUtf8(text);
  const Selected selected(Dc, Fonts.Get(font, false));
  SIZE size{};
  GetTextExtentPoint32W(Dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx / Fonts.Scale();
}

double GdiTextMeasure::LineHeight(const binx::app::SceneFont& font) const {
  const Selected selected(Dc, Fonts.Get(font, false));
  TEXTMETRICW metrics{};
  GetTextMetricsW(Dc, &metrics);
  return metrics.tmHeight / Fonts.Scale();
}

LONG DevicePixels(double dips, const SceneFonts& fonts) { return Pixel(dips, fonts.Scale()); }

void PaintScene(HDC dc, const binx::app::PlotScene& scene, SceneFonts& fonts) {
  const double scale = fonts.Scale();
  const auto rect = [scale](const binx::app::SceneRect& r) {
    return RECT{Pixel(r.Left, scale), Pixel(r.Top, scale), Pixel(r.Right, scale), Pixel(r.Bottom, scale)};
  };
  int clipped = 0;
  for (const binx::app::SceneItem& item : scene.Items) {
    if (const auto* fill = std::get_if<binx::app::SceneFill>(&item)) {
      const GdiObject brush(CreateSolidBrush(ColourOf(fill->Colour)));
      const RECT r = rect(fill->Rect);
      FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
    } else if (const auto* frame = std::get_if<binx::app::SceneFrame>(&item)) {
      const GdiObject pen(CreatePen(PS_SOLID, 1, ColourOf(frame->Colour)));
      const Selected withPen(dc, pen.Get());
      const Selected withBrush(dc, GetStockObject(NULL_BRUSH));
      const RECT r = rect(frame->Rect);
      Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    } else if (const auto* line = std::get_if<binx::app::ScenePolyline>(&item)) {
      DrawPolyline(dc, *line, scale);
    } else if (const auto* mark = std::get_if<binx::app::SceneMark>(&item)) {
      const COLORREF colour = ColourOf(mark->Colour);
      const GdiObject brush(CreateSolidBrush(colour));
      const GdiObject pen(CreatePen(PS_SOLID, 1, colour));
      const Selected withBrush(dc, brush.Get());
      const Selected withPen(dc, pen.Get());
      const LONG x = Pixel(mark->Centre.X, scale);
      const LONG y = Pixel(mark->Centre.Y, scale);
      const LONG radius = std::max<LONG>(1, Pixel(mark->Radius, scale));
      Ellipse(dc, x - radius, y - radius, x + radius + 1, y + radius + 1);
    } else if (const auto* text = std::get_if<binx::app::SceneText>(&item)) {
      DrawText(dc, *text, fonts);
    } else if (const auto* clip = std::get_if<binx::app::SceneClip>(&item)) {
      if (clipped == 0) clipped = SaveDC(dc);
      const RECT r = rect(clip->Rect);
      IntersectClipRect(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    } else if (std::holds_alternative<binx::app::SceneUnclip>(item) && clipped != 0) {
      RestoreDC(dc, clipped);
      clipped = 0;
    }
  }
  if (clipped != 0) RestoreDC(dc, clipped);
}

}  // namespace binx::win32
