#include "records_window_place.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace binx::app {

namespace {

// Narrower than this, the table's columns and the plot are of little use: better over the owner.
constexpr int kUsableWidth = 420;
// As low as this, the lines above the table, its header and a row: still better than a window
// in front of the owner that hides its controls.
constexpr int kLeastHeight = 80;
constexpr int kGapToOwner = 8;

// The frame clear of controls on the side of them with the most room within available, cut to
// the preferred size and kept near the owner; none where no side has a usable width and the
// least height.
std::optional<ScreenRect> ClearOfControls(const ScreenRect& available, const ScreenRect& ownerFrame,
                                          const ScreenRect& controls, int preferredWidth, int preferredHeight,
                                          int gap, int usableWidth, int leastHeight, bool aboveOrBelowOnly = false) {
  const int right = available.X + available.Width;
  const int bottom = available.Y + available.Height;
  const int fullWidth = std::min(preferredWidth, available.Width);
  const int fullHeight = std::min(preferredHeight, available.Height);
  const int besideY = std::clamp(ownerFrame.Y, available.Y, bottom - fullHeight);
  const int aboveBelowX = std::clamp(ownerFrame.X, available.X, right - fullWidth);
  const int roomRight = right - (controls.X + controls.Width) - gap;
  const int roomLeft = controls.X - gap - available.X;
  const int roomBelow = bottom - (controls.Y + controls.Height) - gap;
  const int roomAbove = controls.Y - gap - available.Y;
  const ScreenRect sides[] = {
      {controls.X + controls.Width + gap, besideY, std::min(preferredWidth, roomRight), fullHeight},
      {controls.X - gap - std::min(preferredWidth, roomLeft), besideY, std::min(preferredWidth, roomLeft), fullHeight},
      {aboveBelowX, controls.Y + controls.Height + gap, fullWidth, std::min(preferredHeight, roomBelow)},
      {aboveBelowX, controls.Y - gap - std::min(preferredHeight, roomAbove), fullWidth,
       std::min(preferredHeight, roomAbove)},
  };
  std::optional<ScreenRect> best;
  for (const ScreenRect& side : std::span(sides).subspan(aboveOrBelowOnly ? 2 : 0)) {
    if (side.Width < std::min(usableWidth, fullWidth) || side.Height < std::min(leastHeight, fullHeight)) continue;
    if (!best || static_cast<long long>(side.Width) * side.Height > static_cast<long long>(best->Width) * best->Height) {
      best = side;
    }
  }
  return best;
}

}  // namespace

ScreenRect FirstRecordsFrame(const ScreenRect& available, const ScreenRect& ownerFrame, int preferredWidth,
                             int preferredHeight, double scale, std::optional<ScreenRect> ownerControls) {
  const int usableWidth = static_cast<int>(std::lround(kUsableWidth * scale));
  const int gap = static_cast<int>(std::lround(kGapToOwner * scale));
  int width = std::min(preferredWidth, available.Width);
  const int height = std::min(preferredHeight, available.Height);
  const int roomRight = available.X + available.Width - (ownerFrame.X + ownerFrame.Width) - gap;
  const int roomLeft = ownerFrame.X - available.X - gap;
  int x = 0;
  if (roomRight >= width) {
    x = ownerFrame.X + ownerFrame.Width + gap;
  } else if (roomLeft >= width) {
    x = ownerFrame.X - gap - width;
  } else if (std::max(roomRight, roomLeft) >= std::min(usableWidth, width)) {
    width = std::max(roomRight, roomLeft);
    x = roomRight >= roomLeft ? ownerFrame.X + ownerFrame.Width + gap : available.X;
    // A narrow strip beside the owner is worse than a larger place below or above its
    // controls, as wide as asked for. (Beside the controls is the strip again, a margin wider.)
    if (ownerControls) {
      const int leastHeight = static_cast<int>(std::lround(kLeastHeight * scale));
      if (const std::optional<ScreenRect> clear = ClearOfControls(available, ownerFrame, *ownerControls, preferredWidth,
                                                                  preferredHeight, gap, usableWidth, leastHeight, true);
          clear && static_cast<long long>(clear->Width) * clear->Height > static_cast<long long>(width) * height) {
        return *clear;
      }
    }
  } else {
    if (ownerControls) {
      const int leastHeight = static_cast<int>(std::lround(kLeastHeight * scale));
      if (const std::optional<ScreenRect> clear = ClearOfControls(available, ownerFrame, *ownerControls, preferredWidth,
                                                                  preferredHeight, gap, usableWidth, leastHeight)) {
        return *clear;
      }
    }
    x = available.X + available.Width - width;
  }
  const int y = std::clamp(ownerFrame.Y, available.Y, available.Y + available.Height - height);
  return {x, y, width, height};
}

}  // namespace binx::app
