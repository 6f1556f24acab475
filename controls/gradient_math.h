// Stripe arithmetic of the gradient progress bar: the filled part is a
// left-to-right gradient drawn in flat stripes laid out over the whole
// width, computed in single-precision floats so every edge and colour is
// reproducible. Portable: the Windows control only fills the rectangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

// A colour value 0x00BBGGRR.
using ColourRef = std::uint32_t;

struct GradientStripe {
  int left = 0;
  int right = 0;  // exclusive
  ColourRef colour = 0;
};

struct GradientPlan {
  std::vector<GradientStripe> stripes;
  // The rest of the row after the last stripe drawn, filled with the
  // background colour, when the fill ended before the full width.
  bool fillsBackground = false;
  int backgroundLeft = 0;
};

// The fill width: position / high * width, stored as a float and truncated.
// The lower end of the range does not enter the formula.
int GradientFillWidth(int position, int rangeHigh, int width);

// Whether a position paints a gradient at all (strictly inside the range);
// at or beyond either end the bar is plain button face.
bool PaintsGradient(int position, int rangeLow, int rangeHigh);

// The stripes from `from` to `to` over `width` pixels, stopping after the
// first stripe whose right edge passes `fillWidth`. With equal colours there
// are no stripes (and nothing is painted).
GradientPlan PlanGradient(ColourRef from, ColourRef to, int width, int fillWidth);

// "%.0f%%" of position * 100.0 / high.
std::string GradientPercentText(int position, int rangeHigh);

}  // namespace tessaly
