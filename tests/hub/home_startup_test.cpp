// Hub start-up: first start on a device, the island of the day, the first visit of a day, the
// rate prompt, the wallet, the start page and the push hooks.
#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

class HomeStartup : public HubTest {};

TEST_F(HomeStartup, FirstStartOnADeviceSetsUpTheStoreAndAsksForTheLanguage) {
  launch(day(2024, 3, 7));

  // 420 serves as the "done" mark for flags and as the zero point of the gem count, so a stored
  // G_2_GMS of 420 is an empty wallet and the viewer shows 0.
  EXPECT_EQ(prefs().getInt("First_Open"), 420);
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420);
  EXPECT_FLOAT_EQ(prefs().getFloat("VR_CAM"), 0.1f);
  EXPECT_EQ(prefs().getString("wesdfrD$43"), "2024/03/07");
  // The mark for the day's first visit has the date text in its key, so each date gets a key of
  // its own and nothing has to be reset at midnight.
  EXPECT_EQ(prefs().getInt("2024/03/07todays_first"), 420);
  EXPECT_EQ(home().date, "2024/03/07");

  EXPECT_TRUE(shown(kStart));
  EXPECT_FALSE(shown(kHome));
  EXPECT_FALSE(shown("Canvas/RateDialog"));
  EXPECT_FALSE(shown(kBonus)) << "the bonus check waits for continue";
  EXPECT_TRUE(find("Canvas/HomePage/BottomNav/NavIslands/Icon/NewBadge")->activeSelf());
  EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), "0");
  EXPECT_TRUE(AllMaster::shared(*app).MasterLoaded);

  // The language dialog follows 0.2 s after the start, English switched on.
  const std::string dialog = "Canvas/StartPage/Texts/LanguageDialog";
  // At 60 frames a second this is nine frames, still short of 0.2 s even with the frame openHub
  // already ran. The next 0.1 s goes past it.
  runFor(0.15);
  EXPECT_FALSE(shown(dialog));
  runFor(0.1);
  EXPECT_TRUE(shown(dialog));
  EXPECT_TRUE(find(dialog + "/Panel/List/Lang0")->get<Toggle>()->isOn);

  // Written to disk, not only to memory.
  launch(day(2024, 3, 7), false);
  EXPECT_EQ(prefs().getInt("First_Open"), 420);
  EXPECT_EQ(prefs().getString("wesdfrD$43"), "2024/03/07");
}

// The store already carries the first-start marks, so the saved date must survive and no language
// dialog may appear. The 0.5 s wait is well beyond the dialog's 0.2 s delay, otherwise its absence
// would prove nothing. The wallet keeps its offset in memory too: 420 + 57 is read as Gems 477 and
// shown as 57.
TEST_F(HomeStartup, ALaterStartSkipsTheFirstStartSetUp) {
  launch(day(2024, 3, 7), false);
  seedFirstStart(day(2024, 3, 1));
  prefs().setInt("G_2_GMS", 420 + 57);
  openHub();
  runFor(0.5);
  EXPECT_FALSE(shown("Canvas/StartPage/Texts/LanguageDialog"));
  EXPECT_EQ(prefs().getString("wesdfrD$43"), "2024/03/01");
  EXPECT_EQ(home().Gems, 477);
  EXPECT_EQ(text("Canvas/HomePage/TopBar/Wallet/GemViewer"), "57");
}

struct RotationCase {
  const char* name;
  std::string firstStart;  // stored first-start date text
  Date today;
  int today_entry, tomorrow_entry;
};

class IslandRotation : public HubTest, public ::testing::WithParamInterface<RotationCase> {};

// The entry is the number of days since the first start, modulo 8, and tomorrow's is the next one,
// wrapping from 7 to 0. Entries count from 0 but the objects are named from Island1, hence the + 1
// in the paths. For example, 2024/03/01 to 2024/03/08 is 7 days: today is Island8 and tomorrow
// Island1.
TEST_P(IslandRotation, ShowsTodayTheTomorrowLabelAndTomorrowInThatOrder) {
  const RotationCase& c = GetParam();
  launch(c.today, false);
  // The keys are set by hand instead of through seedFirstStart, which takes a Date and so could
  // not store unreadable text.
  prefs().setInt("First_Open", 420);
  prefs().setString("wesdfrD$43", c.firstStart);
  openHub();

  EXPECT_EQ(home().GetDay(), c.today_entry);
  const std::string row = "Canvas/HomePage/Panels/Islands/Wenmoors/";
  Object* today = find(row + "Island" + std::to_string(c.today_entry + 1));
  Object* tomorrow = find(row + "Island" + std::to_string(c.tomorrow_entry + 1));
  ASSERT_TRUE(today && tomorrow);
  EXPECT_EQ(today->siblingIndex(), 0);
  EXPECT_EQ(find(row + "TomorrowText")->siblingIndex(), 1);
  EXPECT_EQ(tomorrow->siblingIndex(), 2);
  EXPECT_TRUE(today->child(3)->activeSelf()) << "today's island can be entered";
  EXPECT_FALSE(tomorrow->child(3)->activeSelf()) << "tomorrow's cannot yet";
  for (int i = 1; i <= 8; ++i) {
    Object* e = find(row + "Island" + std::to_string(i));
    // Entries other than the two in use must be hidden, or islands left from another day would
    // stay in the row.
    EXPECT_EQ(e->activeSelf(), e == today || e == tomorrow) << "Island" << i;
  }
}

// One day before the first start gives -1, which must wrap to 7, where a plain C++ remainder would
// stay negative. The unreadable date gives 738945 % 8 = 1, so entries 1 and 2 are expected.
INSTANTIATE_TEST_SUITE_P(
    Home, IslandRotation,
    ::testing::Values(
        RotationCase{"FirstDay", "2024/03/01", {2024, 3, 1}, 0, 1},
        RotationCase{"Day3", "2024/03/01", {2024, 3, 4}, 3, 4},
        RotationCase{"Day7WrapsTomorrow", "2024/03/01", {2024, 3, 8}, 7, 0},
        RotationCase{"Day8StartsOver", "2024/03/01", {2024, 3, 9}, 0, 1},
        RotationCase{"AcrossAYear", "2023/12/30", {2024, 1, 2}, 3, 4},
        // A clock set back before the first start stays inside the list.
        RotationCase{"ClockBeforeFirstStart", "2024/03/01", {2024, 2, 29}, 7, 0},
        // Unreadable: counted from 0001-01-01, which is 738945 days before.
        RotationCase{
            "UnreadableFirstDate", "garbage", {2024, 3, 1}, 738945 % 8, (738945 % 8 + 1) % 8}),
    [](const ::testing::TestParamInfo<RotationCase>& i) { return std::string(i.param.name); });

TEST_F(HomeStartup, TheIndicatorShowsOnTheFirstHubStartOfEachDay) {
  const std::string badge = "Canvas/HomePage/BottomNav/NavIslands/Icon/NewBadge";
  launch(day(2024, 3, 7));
  EXPECT_TRUE(find(badge)->activeSelf());
  returnToHub();
  EXPECT_FALSE(find(badge)->activeSelf()) << "second start that day";
  launch(day(2024, 3, 7));
  EXPECT_FALSE(find(badge)->activeSelf()) << "a new process on the same day";
  // Midnight passes while the app runs; the next return to the hub is a new day.
  app->clock().setToday(day(2024, 3, 8));
  // The date has to be read again at each hub start. A date kept from the launch would find the
  // mark of 2024/03/07 and leave the badge off.
  returnToHub();
  EXPECT_TRUE(find(badge)->activeSelf());
  EXPECT_EQ(prefs().getInt("2024/03/08todays_first"), 420);
}

TEST_F(HomeStartup, ContinueShowsTheHomePageOneSecondLaterAndChecksTheBonus) {
  launch(day(2024, 3, 7));
  ASSERT_TRUE(tap("Canvas/StartPage/ButtonContinue"));
  EXPECT_FALSE(find("Canvas/StartPage/ButtonContinue")->activeSelf());
  EXPECT_FALSE(find("Canvas/StartPage/Texts/PrivacyPolicy")->activeSelf());
  EXPECT_TRUE(shown("Canvas/StartPage/Loading"));
  // The two waits bracket the one-second delay: the start page is still up after 0.95 s and gone
  // after 1.05 s.
  runFor(0.95);
  EXPECT_TRUE(shown(kStart));
  runFor(0.1);
  EXPECT_FALSE(shown(kStart));
  EXPECT_TRUE(shown(kHome));
  EXPECT_TRUE(shown(kBonus));
}

// Only the first hub start of a process shows the start page. A later one skips it and makes the
// bonus check itself, without waiting for continue.
TEST_F(HomeStartup, ComingBackFromAGameShowsTheHomePageAtOnce) {
  launch(day(2024, 3, 7));
  returnToHub();
  EXPECT_FALSE(shown(kStart));
  EXPECT_TRUE(shown(kHome));
  EXPECT_TRUE(shown(kBonus)) << "both bonuses are still unclaimed";
  EXPECT_TRUE(shown("Canvas/HomePage/Panels/Games"));
}

// The rate prompt needs: a later day than the first start, never rated, not yet asked today,
// and a hub start after the first one in this process.
struct RateCase {
  const char* name;
  int daysAfterFirst;
  bool rated, askedToday, returning;
  bool prompt;
};

class RatePrompt : public HubTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RatePrompt, ShowsOnlyWhenEveryConditionHolds) {
  const RateCase& c = GetParam();
  const Date first = day(2024, 3, 1), today = addDays(first, c.daysAfterFirst);
  launch(today, false);
  seedFirstStart(first);
  if (c.rated) prefs().setInt("kjasbvd8", 420);
  // The same suffix serves two keys: alone it records that the app was rated, with the date in
  // front that the prompt was shown on that day.
  if (c.askedToday) prefs().setInt(formatDate(today) + "kjasbvd8", 420);
  openHub();
  if (c.returning) {
    EXPECT_FALSE(shown("Canvas/RateDialog")) << "never on the first hub start of a process";
    returnToHub();
  }
  EXPECT_EQ(shown("Canvas/RateDialog"), c.prompt);
  // Showing the prompt must also write today's mark. When it is held back, the key stays as
  // seeded, so a blocked prompt does not use up the day.
  EXPECT_EQ(prefs().getInt(formatDate(today) + "kjasbvd8"), c.prompt || c.askedToday ? 420 : 0);
}

// The first case meets all the conditions. The others each break a single one, so a failure points
// at the condition that is no longer checked.
INSTANTIATE_TEST_SUITE_P(
    Home, RatePrompt,
    ::testing::Values(RateCase{"LaterDayReturning", 1, false, false, true, true},
                      RateCase{"FirstStartDay", 0, false, false, true, false},
                      RateCase{"FirstHubStartOfProcess", 1, false, false, false, false},
                      RateCase{"AlreadyAskedToday", 1, false, true, true, false},
                      RateCase{"AlreadyRated", 5, true, false, true, false}),
    [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

TEST_F(HomeStartup, TheRatePromptShowsOnceADay) {
  launch(day(2024, 3, 2), false);
  seedFirstStart(day(2024, 3, 1));
  openHub();
  returnToHub();
  EXPECT_TRUE(shown("Canvas/RateDialog"));
  returnToHub();
  EXPECT_FALSE(shown("Canvas/RateDialog"));
  // Pressing rate ends the prompts for good, from the next day on too.
  home().RateButton();
  // On the new date the daily mark is unset and the other conditions hold, so only the rating can
  // keep the prompt away here.
  app->clock().setToday(day(2024, 3, 3));
  returnToHub();
  EXPECT_FALSE(shown("Canvas/RateDialog"));
}

// The master outlives scene changes, while the hub scene brings a copy of it on each load. The
// pointer and the language show that the first one is still in use, and the count over the root
// objects shows that the copy did not stay beside it.
TEST_F(HomeStartup, ReturningKeepsTheFirstMaster) {
  launch(day(2024, 3, 7));
  AllMaster* first = master();
  ASSERT_NE(first, nullptr);
  first->SetLanguage(5);
  returnToHub();
  frames(1);
  EXPECT_EQ(master(), first);
  EXPECT_EQ(master()->Language, 5);
  int masters = 0;
  for (Object* r : app->world().roots())
    if (r->get<AllMaster>()) ++masters;
  EXPECT_EQ(masters, 1) << "the copy in the returning hub scene discards itself";
}

// The hub's start code runs twice in this process. Subscribing on both runs would log one
// delivered message twice, so the matching lines are counted instead of merely looked for.
TEST_F(HomeStartup, PushHooksLogWithoutTheTokenAndSubscribeOncePerProcess) {
  launch(day(2024, 3, 7));
  app->push().issueToken("secret-token-123");
  EXPECT_TRUE(logged("registration token received"));
  EXPECT_FALSE(logged("secret-token-123"));
  returnToHub();
  app->push().deliver("news-service");
  int lines = 0;
  for (const std::string& l : app->log().lines())
    if (l == "Received a new message from: news-service") ++lines;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace gz::test
