// What a player sees of the hub's panels: labels that follow the language, the islands'
// calendar, and a store held by another instance that refuses to pay rather than lose a claim.
#include <fstream>
#include <nlohmann/json.hpp>

#include "hub/hub_fixture.h"
#include "hub/hub_panels.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

class HomePolish : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    launch(day(2024, 3, 7));
    returnToHub();
    find(kBonus)->setActive(false);
  }
};

TEST_F(HomePolish, ALanguageChosenInSettingsRelabelsTheTitleAndTheBottomBarAtOnce) {
  home().OnNavigation(3);
  frames(2);
  const std::string settingsTitle = "Canvas/HomePage/Panels/Settings/Title";
  const std::string navLabel = "Canvas/HomePage/BottomNav/NavGames/Icon/Label";
  ASSERT_EQ(text(settingsTitle), master()->GetText(47));
  ASSERT_TRUE(tap("Canvas/HomePage/Panels/Settings/Language/List/Lang3"));  // Japanese
  frames(1);
  ASSERT_EQ(master()->Language, 3);
  EXPECT_EQ(text(settingsTitle), master()->GetText(47));
  EXPECT_EQ(text(navLabel), master()->GetText(34));
  EXPECT_EQ(find(navLabel)->get<Text>()->font, master()->GetFont(34));
  EXPECT_EQ(text("Canvas/HomePage/Panels/Settings/GroupAbout"), master()->GetText(82));
}

TEST_F(HomePolish, TheIslandCalendarPlacesEachIslandByTheDayItComes) {
  struct Case {
    int index, day, count, wait;
  } cases[] = {{0, 0, 8, 0}, {1, 0, 8, 1}, {0, 1, 8, 7}, {7, 7, 8, 0}, {2, 5, 8, 5}, {3, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(IslandCalendar::DaysUntil(c.index, c.day, c.count), c.wait)
        << c.index << " " << c.day;

  // 2024-03-07 is some day of the rotation: today's tile comes first, tomorrow's second.
  home().OnNavigation(1);
  frames(2);
  const int today = home().DAY;
  const std::string cal = "Canvas/HomePage/Panels/Islands/Calendar/";
  auto tile = [&](int i) { return cal + "Tile" + std::to_string(i + 1); };
  EXPECT_EQ(text(tile(today) + "/Day/Text"), master()->GetText(73));
  EXPECT_EQ(text(tile((today + 1) % 8) + "/Day/Text"), master()->GetText(74));
  EXPECT_EQ(text(tile((today + 3) % 8) + "/Day/Text"), "In 3 days");
  EXPECT_EQ(find(tile(today))->get<RectTransform>()->anchoredPosition, Vec2(0, 0));
  const Vec2 fifth = find(tile((today + 4) % 8))->get<RectTransform>()->anchoredPosition;
  EXPECT_EQ(fifth.x, 0) << "the fifth island to come opens the second row";
  EXPECT_LT(fifth.y, 0);
}

// Two processes on one store: this test's app holds it, a second gazehub is started on it.
TEST_F(HomePolish, ASecondInstanceOnTheSameStoreRefusesTheBonusAndLosesNothing) {
  const std::string input = dir.write("claim.json", R"([
    {"at": 0.5, "tap": "Canvas/StartPage/ButtonContinue"},
    {"at": 2.0, "tap": "Canvas/DailyBonusDialog/Panel/DailyRow/Claim"},
    {"at": 2.5, "dump": ")" + dir.file("second.json") + R"("}])");
  const RunResult second =
      runGazehub("run Home --today 2024-03-07 --frames 180 --prefs '" + dir.file("prefs.sqlite") +
                 "' --input '" + input + "' --assets '" + dir.path() + "'");
  ASSERT_EQ(second.code, 0) << second.output;
  std::ifstream f(dir.file("second.json"));
  const nlohmann::json dump = nlohmann::json::parse(f);
  const int before = prefs().getInt("G_2_GMS");
  bool claimShown = false, noticeShown = false;
  for (const auto& o : dump["objects"]) {
    if (o["path"] == "Canvas/DailyBonusDialog/Panel/DailyRow/Claim")
      claimShown = o["activeInHierarchy"].get<bool>();
    if (o["path"] == "Canvas/DailyBonusDialog/Panel/StoreBusy/Notice")
      noticeShown = o["activeInHierarchy"].get<bool>();
    if (o["path"] == "Canvas/Home") {
      EXPECT_EQ(o["components"]["HomeController"]["Gems"].get<int>(), before)
          << "the refused claim shows no gems";
    }
  }
  EXPECT_TRUE(claimShown) << "the claim stays open\n" << second.output;
  EXPECT_TRUE(noticeShown) << "the player is told why";

  // The first instance claims for real; a later start sees exactly that one claim.
  home().ClaimDailyBonus();
  launch(day(2024, 3, 7));
  EXPECT_EQ(prefs().getInt("G_2_GMS"), before + 25);
  EXPECT_NE(prefs().getInt("2024/03/07HAouijudbd"), 0);
}

}  // namespace
}  // namespace gz::test
