// Level reporting: the slot's name at start, the object's name once at the end.
#include "framework/level_reporting.h"

#include "framework/framework_fixture.h"

namespace gz::test {
namespace {

class LevelReportingTest : public FrameworkFixture {};

TEST_F(LevelReportingTest, StartNamesTheSlotAndTheEndNamesTheObjectOnce) {
  start(1);
  // The slot and the object have different names, so the two events show which name each of them
  // took.
  FirebaseLevelReporting* r = make<FirebaseLevelReporting>(
      "Reporter", [](FirebaseLevelReporting& f) { f.gg = Games::Olvane; });
  frames(1);
  ASSERT_EQ(app->analytics().events().size(), 1u);
  EXPECT_EQ(app->analytics().events()[0].name, "level_start");
  EXPECT_EQ(app->analytics().events()[0].param, "level_name");
  EXPECT_EQ(app->analytics().events()[0].value, "Olvane");
  // Only destroying the object ends the level. Two hidden frames must add no event, and the end is
  // looked for one frame after destroy.
  r->object().setActive(false);
  frames(2);
  EXPECT_EQ(app->analytics().events().size(), 1u) << "hiding is not leaving";
  world().destroy(&r->object());
  frames(1);
  ASSERT_EQ(app->analytics().events().size(), 2u);
  EXPECT_EQ(app->analytics().events()[1].name, "level_end");
  EXPECT_EQ(app->analytics().events()[1].value, "Reporter");
}

TEST_F(LevelReportingTest, EverySlotHasItsName) {
  // The order is that of the enum's values, so Games(6) is Olvane, the slot used above. Games(11)
  // is one past the last name and gives an empty string.
  const char* names[] = {"Vantor", "Kelmit", "Tavelo", "Mirelle", "Pondra", "Hestrel",
                         "Olvane", "Bristo", "Lumeth", "Gandry",  "Wenmoor"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(gamesName(Games(i)), names[i]);
  EXPECT_EQ(gamesName(Games(11)), "");
}

}  // namespace
}  // namespace gz::test
