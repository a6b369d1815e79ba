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

// Where there is no usable room beside the owner, the window leaves the owner's controls free
// where the room beside them allows: here a 1280 × 800 screen at 144 dpi, in its own pixels,
// with the main window where the Windows one sits (a 1066 × 565 frame at 100, 100, its controls
// within 129 .. 1130 × 145 .. 627), and the window asking for 780 × 640 scaled.
TEST(FirstRecordsFrame, ClearOfTheOwnersControlsWhereTheRoomBesideThemAllows) {
  const ScreenRect owner{100, 100, 1066, 565};
  const ScreenRect controls{129, 145, 1001, 482};
  const struct {
    const char* name;
    ScreenRect available;
    ScreenRect frame;
  } cases[] = {
      // Below the controls, over the owner's frame and as wide as it asks for.
      {"BelowTheControls", {0, 0, 1280, 800}, {100, 639, 1170, 161}},
      // The work area's top above a panel at its bottom: room above the controls instead.
      {"AboveTheControls", {0, -250, 1280, 900}, {100, -250, 1170, 383}},
      // Less than 80 device-independent pixels below and above: over the controls after all.
      {"NoRoomBesideTheControls", {0, 40, 1280, 700}, {110, 40, 1170, 700}},
  };
  for (const auto& c : cases) {
    const ScreenRect frame = FirstRecordsFrame(c.available, owner, 1170, 960, 1.5, controls);
    EXPECT_EQ(frame, c.frame) << c.name << ": " << frame.X << "," << frame.Y << " " << frame.Width << "x" << frame.Height;
  }
  // Without the controls known, over the owner as it always was.
  EXPECT_EQ(FirstRecordsFrame({0, 0, 1280, 800}, owner, 1170, 960, 1.5), (ScreenRect{110, 0, 1170, 800}));
}

// On a 1600 × 1000 screen the room beside a main window in the middle is a strip of 437
// pixels: the larger place clear of the owner's controls is taken instead, and the strip only
// where it is the larger.
TEST(FirstRecordsFrame, TheLargerOfANarrowStripBesideTheOwnerAndThePlaceClearOfItsControls) {
  const ScreenRect available{0, 0, 1600, 960};
  const struct {
    const char* name;
    ScreenRect owner;
    ScreenRect controls;
    ScreenRect frame;
  } cases[] = {
      {"BelowTheControls", {445, 100, 710, 370}, {460, 130, 680, 300}, {445, 438, 780, 522}},
      // Too little room below or above the controls of a tall owner: the strip, not the place
      // beside the controls, which is the strip again over the owner's margin.
      {"StripBesideATallOwner", {445, 100, 710, 800}, {460, 130, 680, 740}, {1163, 100, 437, 640}},
      // Controls that fill the owner leave only the strip.
      {"StripBesideAFullOwner", {445, 100, 710, 800}, {445, 100, 710, 800}, {1163, 100, 437, 640}},
  };
  for (const auto& c : cases) {
    const ScreenRect frame = FirstRecordsFrame(available, c.owner, 780, 640, 1.0, c.controls);
    EXPECT_EQ(frame, c.frame) << c.name << ": " << frame.X << "," << frame.Y << " " << frame.Width << "x" << frame.Height;
  }
  // Without the controls known, the strip beside the owner as before.
  EXPECT_EQ(FirstRecordsFrame(available, {445, 100, 710, 370}, 780, 640), (ScreenRect{1163, 100, 437, 640}));
}

}  // namespace
}  // namespace binx::app
