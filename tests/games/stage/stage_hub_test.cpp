// From the hub's card to the flight game and back: the card opens the open-with dialog, each
// choice loads its variant with its flag, the game counts down and flies, and home brings back
// the hub's home page in portrait.
#include "games/stage/stage_fixture.h"
#include "shared/all_master.h"
#include "support/hub_launch.h"

namespace gz::test {
namespace {

class StageFromHub : public ::testing::TestWithParam<HubWay> {};

TEST_P(StageFromHub, TheCardLaunchesTheGameAndHomeReturnsToTheHub) {
  const HubWay w = GetParam();
  HubLaunch hub;
  ASSERT_TRUE(hub.launch("Card6", w));
  App* app = &hub.app();
  auto frames = [&](int n) { hub.frames(n); };
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  frames(1);
  auto* gc = app->world().find("Game")->get<GSixGameController>();
  auto* pc = app->world().find("Game/Player")->get<GSixPlayerController>();
  ASSERT_TRUE(gc && pc);
  EXPECT_EQ(isFlatVariant(*app), w.sdk == 1);
  EXPECT_EQ(pc->GemViewer->text, "10");
  for (int i = 0; i < 400 && gc->ShowStartTimer; ++i) frames(1);
  gc->StartGame();
  frames(120);
  EXPECT_TRUE(pc->GameRunning);
  EXPECT_GT(pc->Score, 15);
  gc->GoHomeScene();
  frames(3);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  frames(5);
  Object* page = app->world().find("Canvas/HomePage");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->activeInHierarchy()) << "the hub opens on its home page";
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 430) << "a flight left mid-way stores nothing";
}

INSTANTIATE_TEST_SUITE_P(Variants, StageFromHub,
                         ::testing::Values(HubWay{"Phone", "6.1", 1}, HubWay{"Headset", "6", 0}),
                         hubWayName);

}  // namespace
}  // namespace gz::test
