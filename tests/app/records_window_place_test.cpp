#include "app/records_window_place.h"

#include <gtest/gtest.h>

namespace binx::app {
namespace {

// A 1600 × 1000 screen in its own pixels with a 40-pixel panel at the bottom; the window asks
// for 800 × 670 device-independent pixels, the owner is 610 × 370 of them, all scaled.
TEST(FirstRecordsFrame, BesideTheOwnerWithinTheAvailableAreaAtAnyScale) {
  const ScreenRect available{0, 0, 1600, 960};
  const struct {
    double scale;
    int ownerX, ownerY;
    ScreenRect frame;
  } cases[] = {
      {1.0, 100, 100, {718, 100, 800, 670}},
      {1.0, 900, 300, {92, 290, 800, 670}},
      {1.5, 0, 150, {927, 0, 673, 960}},
      // Beside a 1220-pixel owner on a 1600-pixel screen there is no room for a usable window.
      {2.0, 200, 100, {0, 0, 1600, 960}},
      {2.0, 0, 0, {0, 0, 1600, 960}},
  };
  for (const auto& c : cases) {
    const ScreenRect owner{c.ownerX, c.ownerY, static_cast<int>(610 * c.scale), static_cast<int>(370 * c.scale)};
    const ScreenRect frame = FirstRecordsFrame(available, owner, static_cast<int>(800 * c.scale),
                                               static_cast<int>(670 * c.scale), c.scale);
    EXPECT_EQ(frame, c.frame) << c.scale << " at " << c.ownerX << "," << c.ownerY;
  }
}

}  // namespace
}  // namespace binx::app
