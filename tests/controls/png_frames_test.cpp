// Skin frame geometry, frame choice and the digits-only edit filter.
#include "controls/png_frames.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// An image 400 px wide splits into four frames of 100 px. The expected 200 for SkinFrame::Pressed
// matches frame index 2, and frame 2 both draws and takes its shape from column 200.
TEST(SkinGeometry, FramesOfAFourHundredPixelImage) {
  SkinGeometry image{400, 30};
  EXPECT_EQ(image.frameWidth(), 100);
  EXPECT_EQ(image.drawColumn(static_cast<int>(SkinFrame::Pressed)), 200);
  EXPECT_EQ(image.shapeColumn(2), 200);
}

// 402 / 4 truncates to a frame width of 100, so frame 3 draws from 3 * 100 = 300. Its shape column
// is 3 * 402 >> 2 = 301, one column to the right. For frame 1 the two agree: 402 >> 2 = 100.
TEST(SkinGeometry, WidthNotAMultipleOfFourShapesAndDrawsFromDifferentColumns) {
  SkinGeometry image{402, 30};
  EXPECT_EQ(image.frameWidth(), 100);
  EXPECT_EQ(image.shapeColumn(3), 301);  // 1206 >> 2
  EXPECT_EQ(image.drawColumn(3), 300);
  EXPECT_EQ(image.shapeColumn(1), 100);
}

// Only the top (alpha) byte decides. Alpha 0x01 is already inside, and full colour bits with alpha
// zero are outside.
TEST(SkinGeometry, AnyAlphaAboveZeroIsInsideTheShape) {
  EXPECT_TRUE(IsShapePixel(0x01000000));
  EXPECT_TRUE(IsShapePixel(0xFF000000));
  EXPECT_FALSE(IsShapePixel(0x00FFFFFF));
}

// Disabled wins even when pressed or selected. Pressed or selected gives the Pressed frame even
// under hover, and hover alone gives Hover.
TEST(ChooseSkinFrame, DisabledBeatsSelectedBeatsHover) {
  struct Case {
    bool disabled, pressed, selected, hover;
    SkinFrame frame;
  } cases[] = {
      {false, false, false, false, SkinFrame::Normal}, {false, false, false, true, SkinFrame::Hover},
      {false, false, true, true, SkinFrame::Pressed},  {false, true, false, true, SkinFrame::Pressed},
      {true, false, true, true, SkinFrame::Disabled},  {true, true, false, false, SkinFrame::Disabled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSkinFrame(c.disabled, c.pressed, c.selected, c.hover), c.frame);
  }
}

// Characters are given as their codes. A first argument of 1 refuses even digits and backspace,
// while 0 and 2 accept them.
TEST(NumEditAccepts, DigitsAndBackspaceUnlessLockedExactlyOne) {
  // '0', '5', '9' and backspace
  for (unsigned ch : {48u, 53u, 57u, 8u}) {
    EXPECT_TRUE(NumEditAccepts(0, ch)) << ch;
    EXPECT_TRUE(NumEditAccepts(2, ch)) << ch;
    EXPECT_FALSE(NumEditAccepts(1, ch)) << ch;
  }
  // a, Z, minus, point, the paste shortcut (22), space, Enter
  for (unsigned ch : {97u, 90u, 45u, 46u, 22u, 32u, 13u}) {
    // Letters, sign, point, space, Enter and code 22 are refused with both 0 and 2.
    EXPECT_FALSE(NumEditAccepts(0, ch)) << ch;
    EXPECT_FALSE(NumEditAccepts(2, ch)) << ch;
  }
}

}  // namespace
}  // namespace tessaly
