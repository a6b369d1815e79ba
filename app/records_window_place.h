#pragma once

#include <optional>

namespace binx::app {

// A rectangle of a screen in device-independent pixels, so the same at any scaling.
struct ScreenRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The size the records window asks for where the screen has room (device-independent pixels,
// its frame included).
inline constexpr int kRecordsPreferredWidth = 780;
inline constexpr int kRecordsPreferredHeight = 640;

// Where the records window first opens, its frame within the screen's available area: beside
// ownerFrame, to the right where the preferred size fits, else to the left, else on the
// roomier side narrowed to it, unless a place below or above ownerControls (as below) is larger.
// Where neither side has room for a usable window, it goes over
// the owner's frame but clear of ownerControls (the rectangle around the owner's controls,
// within its frame), on the side of them with the most room, as long as that room is a usable
// width and a least height; only then does it go over the owner's controls. Never larger than
// the available area, nor than preferredWidth × preferredHeight. The rectangles and the
// preferred size in one unit; scale is that unit's pixels per device-independent pixel (a
// system that hands over device pixels at 144 dpi: 1.5), by which the gap to the owner and the
// least usable size grow.
[[nodiscard]] ScreenRect FirstRecordsFrame(const ScreenRect& available, const ScreenRect& ownerFrame,
                                           int preferredWidth, int preferredHeight, double scale = 1.0,
                                           std::optional<ScreenRect> ownerControls = std::nullopt);

}  // namespace binx::app
