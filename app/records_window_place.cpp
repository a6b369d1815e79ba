#include "records_window_place.h"

#include <algorithm>
#include <cmath>

namespace binx::app {

namespace {

// Narrower than this, the table's columns and the plot are of little use: better over the owner.
constexpr int kUsableWidth = 420;
constexpr int kGapToOwner = 8;

}  // namespace

ScreenRect FirstRecordsFrame(const ScreenRect& available, const ScreenRect& ownerFrame, int preferredWidth,
                             int preferredHeight, double scale) {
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
  } else {
    x = available.X + available.Width - width;
  }
  const int y = std::clamp(ownerFrame.Y, available.Y, available.Y + available.Height - height);
  return {x, y, width, height};
}

}  // namespace binx::app
