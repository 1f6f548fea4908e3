// The best score: only a better score replaces it, in memory and in the store.
#include "shared/best_score.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace gz {
namespace {

TEST(BestScore, OnlyABetterScoreIsKept) {
  test::TempDir dir;
  Prefs prefs;
  ASSERT_TRUE(prefs.open(dir.file("prefs.sqlite")));
  struct Case {
    int score;
    bool kept;
    int best;
  } cases[] = {{0, false, 0}, {7, true, 7}, {7, false, 7}, {3, false, 7}, {9, true, 9}};
  int best = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(keepBestScore(prefs, "best", best, c.score, BestFlush::AtNextFlush), c.kept)
        << c.score;
    EXPECT_EQ(best, c.best) << c.score;
    EXPECT_EQ(prefs.getInt("best"), c.best) << c.score;
  }
}

}  // namespace
}  // namespace gz
