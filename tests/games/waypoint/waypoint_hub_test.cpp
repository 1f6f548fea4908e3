// From the hub's card to the waypoint shooter and back: the card opens the open-with dialog,
// each choice loads its variant with its flag, the game counts down to its menu, the walk
// starts and a wave comes; home (the back key when flat, the exit control in the headset)
// brings back the hub's home page in portrait.
#include "games/waypoint/waypoint_fixture.h"
#include "support/hub_launch.h"

namespace gz::test {
namespace {

class WaypointFromHub : public ::testing::TestWithParam<HubWay> {};

TEST_P(WaypointFromHub, TheCardLaunchesTheGameAndHomeReturnsToTheHub) {
  const HubWay w = GetParam();
  HubLaunch hub;
  ASSERT_TRUE(hub.launch("Card8", w));
  App* app = &hub.app();
  auto frames = [&](int n) { hub.frames(n); };
  auto shown = [&](const std::string& path) { return hub.shown(path); };
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  EXPECT_EQ(isFlatVariant(*app), w.sdk == 1);
  for (int i = 0; i < 60 * 8 && !shown("Game/Menu"); ++i) frames(1);
  ASSERT_TRUE(shown("Game/Menu")) << "the countdown ran to the main menu";
  auto* gc = app->world().find("Game")->get<GEightGameController>();
  auto* sp = app->world().find("Game/Spawner")->get<GEightEnemySpawner>();
  ASSERT_TRUE(gc && sp);
  const Vec3 from = app->world().find("Game/Player")->position();
  gc->StartGameButton();
  frames(60 * 15);
  EXPECT_GT(distance(app->world().find("Game/Player")->position(), from), 3) << "it walked";
  EXPECT_GT(sp->SpawnCount, 0) << "a wave came";
  const int wallet = app->prefs().getInt("G_2_GMS");
  EXPECT_GT(wallet, 430) << "gems on the path were picked";
  if (w.sdk == 1) {
    app->input().setKey("escape", true);
    frames(1);
    app->input().setKey("escape", false);
  } else {
    gc->ExitButton();
  }
  frames(3);
  ASSERT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  frames(5);
  EXPECT_TRUE(shown("Canvas/HomePage")) << "the hub opens on its home page";
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), wallet) << "picked gems are kept";
  int starts = 0;
  for (const Analytics::Event& e : app->analytics().events())
    if (e.name == "level_start" && e.value != "Home") {
      EXPECT_EQ(e.value, "Bristo");
      ++starts;
    }
  EXPECT_EQ(starts, 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, WaypointFromHub,
                         ::testing::Values(HubWay{"Phone", "8.1", 1}, HubWay{"Headset", "8", 0}),
                         hubWayName);

}  // namespace
}  // namespace gz::test
