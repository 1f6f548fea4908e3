// The daily and extra bonus: the dialog and the store panel, the countdown on the game clock,
// claiming, and the day the claim counts for.
#include <climits>

#include "app/bench.h"
#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

class HomeBonus : public HubTest {
 protected:
  static constexpr const char* kDaily = "Canvas/DailyBonusDialog/Panel/DailyRow/";
  static constexpr const char* kExtra = "Canvas/DailyBonusDialog/Panel/ExtraRow/";
  static constexpr const char* kStoreDaily = "Canvas/HomePage/Panels/Store/DailyCard/";
  static constexpr const char* kStoreExtra = "Canvas/HomePage/Panels/Store/ExtraCard/";

  bool on(const std::string& path) { return find(path)->activeSelf(); }
};

TEST(HomeBonusTime, GetFormattedTimeHasNoLeadingZeros) {
  const std::pair<int, const char*> cases[] = {{245, "4:5"},   {60, "1:0"},  {59, "0:59"},
                                               {61, "1:1"},    {300, "5:0"}, {0, "0:0"},
                                               {3599, "59:59"}};
  for (const auto& [secs, want] : cases)
    EXPECT_EQ(HomeController::GetFormattedTime(secs), want) << secs;
}

TEST_F(HomeBonus, AFreshDayOffersTheDailyBonusAndCountsTheExtraDown) {
  homeFromGame(day(2024, 3, 7));
  EXPECT_TRUE(shown(kBonus));
  EXPECT_TRUE(on(std::string(kDaily) + "Claim"));
  EXPECT_FALSE(on(std::string(kDaily) + "Collected"));
  EXPECT_FALSE(on(std::string(kExtra) + "Claim"));
  EXPECT_TRUE(on(std::string(kExtra) + "Hint"));
  EXPECT_TRUE(on(std::string(kExtra) + "Timer"));
  EXPECT_FALSE(on(std::string(kExtra) + "Collected"));
  EXPECT_EQ(text(std::string(kExtra) + "Timer"), "5:0");
  EXPECT_TRUE(on(std::string(kStoreDaily) + "Claim"));
  EXPECT_FALSE(on(std::string(kStoreExtra) + "Claim"));
  EXPECT_TRUE(on(std::string(kStoreExtra) + "Timer"));

  // The countdown follows the game clock, second by second, on whichever view is shown.
  runFor(55, 0.25f);  // 245 s left
  EXPECT_EQ(text(std::string(kExtra) + "Timer"), "4:5");
  runFor(185, 0.25f);  // 60 s left
  EXPECT_EQ(text(std::string(kExtra) + "Timer"), "1:0");
  home().OnNavigation(2);
  runFor(1, 0.25f);  // 59 s left
  EXPECT_EQ(text(std::string(kStoreExtra) + "Timer"), "0:59");
  EXPECT_EQ(text(std::string(kExtra) + "Timer"), "0:59");
}

TEST_F(HomeBonus, AtBonusTimeTheDialogReopensWithTheExtraClaim) {
  homeFromGame(day(2024, 3, 7));
  ASSERT_TRUE(tap("Canvas/DailyBonusDialog/Panel/Close"));
  EXPECT_FALSE(shown(kBonus));
  runFor(299 - app->time().time, 0.25f);
  EXPECT_FALSE(shown(kBonus));
  runFor(1.25, 0.25f);
  EXPECT_TRUE(shown(kBonus));
  EXPECT_TRUE(on(std::string(kExtra) + "Claim"));
  EXPECT_FALSE(on(std::string(kExtra) + "Hint"));
  EXPECT_FALSE(on(std::string(kExtra) + "Timer"));
  EXPECT_TRUE(on(std::string(kStoreExtra) + "Claim"));
  EXPECT_FALSE(on(std::string(kStoreExtra) + "Timer"));
}

TEST_F(HomeBonus, ClaimsPayTwentyFiveEachOnceADayAndAreStored) {
  homeFromGame(day(2024, 3, 7));
  ASSERT_TRUE(tap(std::string(kDaily) + "Claim"));
  EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), "25");
  EXPECT_FALSE(on(std::string(kDaily) + "Claim"));
  EXPECT_TRUE(on(std::string(kDaily) + "Collected"));
  EXPECT_FALSE(on(std::string(kStoreDaily) + "Claim"));
  EXPECT_TRUE(on(std::string(kStoreDaily) + "Collected"));
  EXPECT_TRUE(shown(kBonus)) << "claiming does not close the dialog";

  // A second claim the same day (a scripted call, a double tap) pays nothing.
  home().ClaimDailyBonus();
  EXPECT_EQ(home().Gems, 420 + 25);

  runFor(301, 0.25f);
  home().OnNavigation(2);
  ASSERT_TRUE(tap(std::string(kStoreExtra) + "Claim"));
  EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), "50");
  EXPECT_TRUE(on(std::string(kStoreExtra) + "Collected"));
  EXPECT_TRUE(on(std::string(kExtra) + "Collected"));
  EXPECT_FALSE(on(std::string(kExtra) + "Timer"));

  // Durable: a new start the same day has the gems and offers nothing more.
  launch(day(2024, 3, 7));
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420 + 50);
  EXPECT_EQ(prefs().getInt("2024/03/07HAouijudbd"), 1);
  EXPECT_EQ(prefs().getInt("2024/03/07HAi67fghjudbd"), 1);
  returnToHub();
  EXPECT_FALSE(shown(kBonus)) << "both claimed today";
  EXPECT_TRUE(on(std::string(kStoreDaily) + "Collected"));
  EXPECT_FALSE(on(std::string(kStoreDaily) + "Claim"));
  EXPECT_TRUE(on(std::string(kStoreExtra) + "Collected"));
  EXPECT_FALSE(on(std::string(kStoreExtra) + "Claim"));
  EXPECT_FALSE(on(std::string(kStoreExtra) + "Timer"));
  EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), "50");

  // The next day both are open again.
  launch(day(2024, 3, 8));
  returnToHub();
  EXPECT_TRUE(shown(kBonus));
  EXPECT_TRUE(on(std::string(kDaily) + "Claim"));
}

TEST_F(HomeBonus, AClaimAfterMidnightCountsForTheDayTheHubStarted) {
  homeFromGame(day(2024, 3, 7));
  app->clock().setToday(day(2024, 3, 8));
  runFor(1);
  ASSERT_TRUE(tap(std::string(kDaily) + "Claim"));
  EXPECT_EQ(prefs().getInt("2024/03/07HAouijudbd"), 1);
  EXPECT_EQ(prefs().getInt("2024/03/08HAouijudbd"), 0);
}

TEST_F(HomeBonus, TheCountdownKeepsRunningWhileTheUserPlays) {
  homeFromGame(day(2024, 3, 7));
  ASSERT_EQ(app->scenes().loadNow("3"), "");
  runFor(310, 0.5f);
  openHub();
  EXPECT_TRUE(shown(kBonus));
  EXPECT_TRUE(on(std::string(kExtra) + "Claim")) << "five minutes of play open the extra bonus";
}

// The stored wallet (shown + 420) may hold anything: the sums clamp at the ends of int.
TEST_F(HomeBonus, AWalletAtTheEndsOfIntSaturatesAndKeepsItsStoredForm) {
  const struct {
    int stored, afterClaim;
    std::string shown;
    int dayOfMonth;  // a day of its own, so its bonus is still open
  } cases[] = {{INT_MAX - 10, INT_MAX, std::to_string(INT_MAX - 420), 7},
               {INT_MIN, INT_MIN + 25, std::to_string(INT_MIN), 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    homeFromGame(day(2024, 3, c.dayOfMonth));
    prefs().setInt("G_2_GMS", c.stored);
    launch(day(2024, 3, c.dayOfMonth));
    returnToHub();
    find("Canvas/RateDialog")->setActive(false);
    ASSERT_TRUE(tap(std::string(kDaily) + "Claim"));
    EXPECT_EQ(home().Gems, c.afterClaim);
    EXPECT_EQ(prefs().getInt("G_2_GMS"), c.afterClaim);
    EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), c.shown);
  }
}

// Steady play on the hub allocates nothing per frame: the countdown rewrites its texts in place,
// once a second, and the highlight and cover only move numbers.
TEST_F(HomeBonus, SteadyFramesAllocateNothing) {
  homeFromGame(day(2024, 3, 7));
  home().OnNavigation(2);  // store panel and dialog both show the countdown
  ASSERT_TRUE(shown(kBonus));
  frames(120);
  const uint64_t before = allocCount();
  frames(600);  // ten countdown steps
  EXPECT_EQ(allocCount() - before, 0u);
  EXPECT_EQ(text(std::string(kStoreExtra) + "Timer"), "4:48");
}

}  // namespace
}  // namespace gz::test
