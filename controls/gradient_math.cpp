// Gradient stripes in single-precision floats.
#include "controls/gradient_math.h"

#include <cstdio>
#include <cstdlib>

namespace tessaly {
namespace {
// Channels of a 0x00BBGGRR value: red in the low byte, green in the next, blue in bits 16 to 23.
int Red(ColourRef c) { return static_cast<int>(c & 0xFF); }
int Green(ColourRef c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(ColourRef c) { return static_cast<int>((c >> 16) & 0xFF); }
// Truncated toward zero, then the low 8 bits.
unsigned Channel(float value) { return static_cast<unsigned>(static_cast<int>(value)) & 0xFFu; }
}  // namespace

int GradientFillWidth(int position, int rangeHigh, int width) {
  if (rangeHigh == 0) return 0;
  // The ratio is computed in double, then narrowed to float before truncation: position 45, high
  // 100, width 200 gives 90.
  float fill = static_cast<float>(static_cast<double>(position) / static_cast<double>(rangeHigh) * width);
  return static_cast<int>(fill);
}

// Strict at both ends: with range 0..100, positions 0 and 100 paint no gradient.
bool PaintsGradient(int position, int rangeLow, int rangeHigh) { return rangeLow < position && position < rangeHigh; }

GradientPlan PlanGradient(ColourRef from, ColourRef to, int width, int fillWidth) {
  GradientPlan plan;
  int dR = Red(to) - Red(from);
  int dG = Green(to) - Green(from);
  int dB = Blue(to) - Blue(from);
  // One stripe per level of the channel that changes most, so each stripe steps that channel by at
  // most one: 0x00FF00 to 0xFF0000 changes green by -255 and blue by 255, giving 255 stripes.
  int stripes = std::abs(dR);
  if (std::abs(dG) > stripes) stripes = std::abs(dG);
  if (std::abs(dB) > stripes) stripes = std::abs(dB);
  if (stripes == 0) return plan;
  // Edges come from i * stripeWidth truncated, so neighbouring stripes meet without gaps; 255
  // stripes over 100 pixels are 0.39 pixels wide, and many come out empty (left equals right).
  float stripeWidth = static_cast<float>(width) / static_cast<float>(stripes);
  float stepR = static_cast<float>(dR) / static_cast<float>(stripes);
  float stepG = static_cast<float>(dG) / static_cast<float>(stripes);
  float stepB = static_cast<float>(dB) / static_cast<float>(stripes);
  for (int i = 0; i < stripes; ++i) {
    GradientStripe stripe;
    stripe.left = static_cast<int>(static_cast<float>(i) * stripeWidth);
    stripe.right = static_cast<int>(static_cast<float>(i + 1) * stripeWidth);
    unsigned r = Channel(static_cast<float>(i) * stepR + static_cast<float>(Red(from)));
    unsigned g = Channel(static_cast<float>(i) * stepG + static_cast<float>(Green(from)));
    unsigned b = Channel(static_cast<float>(i) * stepB + static_cast<float>(Blue(from)));
    stripe.colour = r | (g << 8) | (b << 16);
    plan.stripes.push_back(stripe);
    // The stripe crossing fillWidth is still drawn whole and the background starts at its right
    // edge; if no stripe passes fillWidth, the loop covers the full width and no background is
    // set.
    if (stripe.right > fillWidth) {
      plan.fillsBackground = true;
      plan.backgroundLeft = stripe.right;
      break;
    }
  }
  return plan;
}

std::string GradientPercentText(int position, int rangeHigh) {
  char text[32];
  // %.0f rounds: 2 out of 3 gives 66.67, shown as "67%".
  double percent = rangeHigh == 0 ? 0.0 : position * 100.0 / rangeHigh;
  std::snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

}  // namespace tessaly
