// Geometry of a four-frame skin image (normal, hover, pressed, disabled side
// by side) and the choice of the frame a button shows. Portable so the
// arithmetic is tested natively.
#pragma once

namespace tessaly {

enum class SkinFrame : int { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

struct SkinGeometry {
  int imageWidth = 0;
  int imageHeight = 0;
  int frameWidth() const { return imageWidth / 4; }
  // First image column of frame k's shape: k * width / 4 as the product
  // shifted right by 2. For widths that are not a multiple of 4 this differs
  // from the drawing column k * frameWidth (402 px: shape of frame 3 from 301,
  // drawing from 300).
  int shapeColumn(int frame) const { return (frame * imageWidth) >> 2; }
  int drawColumn(int frame) const { return frame * frameWidth(); }
};

// Disabled beats pressed/selected, which beats hover.
inline SkinFrame ChooseSkinFrame(bool disabled, bool pressed, bool selected, bool hover) {
  if (disabled) return SkinFrame::Disabled;
  if (pressed || selected) return SkinFrame::Pressed;
  if (hover) return SkinFrame::Hover;
  return SkinFrame::Normal;
}

// A pixel belongs to the button's shape when its alpha is not 0.
inline bool IsShapePixel(unsigned argb) { return (argb >> 24) != 0; }

// Digits-only edits: with locked exactly 1 every character is refused;
// otherwise decimal digits and backspace pass.
inline bool NumEditAccepts(int locked, unsigned character) {
  if (locked == 1) return false;
  return (character >= '0' && character <= '9') || character == 8;
}

}  // namespace tessaly
