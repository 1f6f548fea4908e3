// The controllers' one countdown: shared digit bands, each controller's cover and end.
#include "framework/countdown.h"

#include <gtest/gtest.h>

namespace gz::test {
namespace {

TEST(Countdown, DigitsFallOnTheWholeSeconds) {
  const std::pair<float, const char*> cases[] = {
      {5.0f, "5"}, {4.01f, "5"}, {4.0f, "4"}, {3.5f, "4"},  {2.0f, "2"},
      {1.0f, "1"}, {0.01f, "1"}, {0.0f, "0"}, {-0.2f, "0"}, {-5.0f, "0"}};
  for (const auto& [t, digit] : cases) EXPECT_STREQ(Countdown::digit(t), digit) << t << " s left";
}

// Each controller's thresholds, stepped from 5 s in frames of 1/60 s: when the cover comes
// down and when the count is over (the last time left that still counted, and the first over).
TEST(Countdown, EachControllersBandsEndWhereItsOwnThresholdsSay) {
  struct Case {
    const char* who;
    Countdown count;
    float coveredAt, overAt;
  };
  const Case cases[] = {{"game master", {1, -0.3f}, 1.0f, -0.3f},
                        {"shooter and walk", {0, -0.3f}, 0.0f, -0.3f},
                        {"stage", {1, 0}, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    float left = 5;
    float firstCovered = 99, firstOver = 99;
    for (int frame = 0; frame < 600 && firstOver == 99; ++frame) {
      const Countdown::Phase p = c.count.step(left, 1.0f / 60);
      if (p == Countdown::Phase::Covered && firstCovered == 99) firstCovered = left;
      if (p == Countdown::Phase::Over) firstOver = left;
      if (p == Countdown::Phase::Counting) {
        EXPECT_GT(left, c.coveredAt) << c.who;
      }
    }
    EXPECT_LE(firstCovered, c.coveredAt) << c.who;
    EXPECT_GT(firstCovered, c.coveredAt - 1.0f / 60) << c.who << ": covered in the first frame";
    EXPECT_LE(firstOver, c.overAt) << c.who;
    EXPECT_GT(firstOver, c.overAt - 1.0f / 60) << c.who << ": over in the first frame";
  }
  // One long frame goes straight from counting to over: nothing is skipped silently.
  float left = 0.5f;
  EXPECT_EQ((Countdown{1, 0}.step(left, 2)), Countdown::Phase::Over);
}

}  // namespace
}  // namespace gz::test
