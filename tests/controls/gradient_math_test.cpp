// Gradient progress bar arithmetic: stripe counts, edges, colours, the
// fill cut-off and the percentage text.
#include "controls/gradient_math.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

constexpr ColourRef kActiveFrom = 0x00FF00, kActiveTo = 0xFF0000;
constexpr ColourRef kIdleFrom = 0xFFFFFF, kIdleTo = 0xF0F0F0;

TEST(GradientPlan, StripeCountIsTheLargestChannelDifference) {
  EXPECT_EQ(PlanGradient(kActiveFrom, kActiveTo, 510, 510).stripes.size(), 255u);
  EXPECT_EQ(PlanGradient(kIdleFrom, kIdleTo, 150, 150).stripes.size(), 15u);
  EXPECT_TRUE(PlanGradient(0x123456, 0x123456, 100, 100).stripes.empty());
}

TEST(GradientPlan, ActiveLookEdgesAndColours) {
  // 510 px over 255 stripes: 2 px each; green falls and blue rises by one.
  GradientPlan plan = PlanGradient(kActiveFrom, kActiveTo, 510, 510);
  struct Case {
    int index, left, right;
    ColourRef colour;
  } cases[] = {{0, 0, 2, 0x00FF00}, {1, 2, 4, 0x01FE00}, {128, 256, 258, 0x807F00}, {254, 508, 510, 0xFE0100}};
  for (const Case& c : cases) {
    const GradientStripe& s = plan.stripes[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(s.left, c.left) << c.index;
    EXPECT_EQ(s.right, c.right) << c.index;
    EXPECT_EQ(s.colour, c.colour) << c.index;
  }
  EXPECT_FALSE(plan.fillsBackground);
}

TEST(GradientPlan, IdleLookIsFifteenPaleStripes) {
  // 100 px / 15 stripes = 6.6666665f: edges truncate, so widths vary 6..7.
  GradientPlan plan = PlanGradient(kIdleFrom, kIdleTo, 100, 99);
  ASSERT_EQ(plan.stripes.size(), 15u);
  EXPECT_EQ(plan.stripes[0].right, 6);
  EXPECT_EQ(plan.stripes[1].left, 6);
  EXPECT_EQ(plan.stripes[1].right, 13);
  EXPECT_EQ(plan.stripes[14].left, 93);
  EXPECT_EQ(plan.stripes[14].right, 100);
  EXPECT_EQ(plan.stripes[0].colour, 0xFFFFFFu);
  EXPECT_EQ(plan.stripes[14].colour, 0xF1F1F1u);
  // The last stripe passes the fill width 99, so the background follows it
  // from the full width: nothing is left to fill.
  EXPECT_TRUE(plan.fillsBackground);
  EXPECT_EQ(plan.backgroundLeft, 100);
}

TEST(GradientPlan, FillStopsAtMostOneStripePastTheExactWidth) {
  // Position 1 of 100 on 255 px: fill width trunc(2.55) = 2; stripes are
  // 1 px, so [0,1), [1,2) and [2,3) are drawn and the background starts at 3.
  int fill = GradientFillWidth(1, 100, 255);
  EXPECT_EQ(fill, 2);
  GradientPlan plan = PlanGradient(kActiveFrom, kActiveTo, 255, fill);
  ASSERT_EQ(plan.stripes.size(), 3u);
  EXPECT_EQ(plan.stripes.back().right, 3);
  EXPECT_TRUE(plan.fillsBackground);
  EXPECT_EQ(plan.backgroundLeft, 3);
  // Half way on 510 px (fill 255): the left half of the same gradient, not a
  // squeezed one; stripe 127 spans 254..256 and is the last one drawn.
  GradientPlan half = PlanGradient(kActiveFrom, kActiveTo, 510, GradientFillWidth(50, 100, 510));
  EXPECT_EQ(half.stripes.size(), 128u);
  EXPECT_EQ(half.backgroundLeft, 256);
  EXPECT_EQ(half.stripes.back().colour, 0x7F8000u);
}

TEST(GradientPlan, OnlyPositionsStrictlyInsideTheRangePaint) {
  EXPECT_FALSE(PaintsGradient(0, 0, 100));
  EXPECT_FALSE(PaintsGradient(100, 0, 100));
  EXPECT_FALSE(PaintsGradient(-5, 0, 100));
  EXPECT_TRUE(PaintsGradient(1, 0, 100));
  EXPECT_TRUE(PaintsGradient(99, 0, 100));
}

TEST(GradientPlan, PercentTextRoundsToWholeNumbers) {
  EXPECT_EQ(GradientPercentText(50, 100), "50%");
  EXPECT_EQ(GradientPercentText(1, 100), "1%");
  EXPECT_EQ(GradientPercentText(1, 3), "33%");
  EXPECT_EQ(GradientPercentText(2, 3), "67%");
}

}  // namespace
}  // namespace tessaly
