// From the hub's card to the bee game and back: each open-with choice loads its variant with its
// flag, the countdown runs straight into play (the flyer travels, the bees chase), and home (the
// back key when flat, the game's home in the headset) brings back the hub's home page in
// portrait, the game reported under its own slot.
#include "bee_fixture.h"
#include "engine/scene/scene_manager.h"
#include "support/hub_launch.h"

namespace gz::test {
namespace {

class BeeFromHub : public ::testing::TestWithParam<HubWay> {};

TEST_P(BeeFromHub, TheCardLaunchesTheGameAndHomeReturnsToTheHub) {
  const HubWay w = GetParam();
  HubLaunch hub;
  ASSERT_TRUE(hub.launch("Card10", w));
  App* app = &hub.app();
  EXPECT_EQ(app->scenes().activeSceneName(), w.scene);
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  EXPECT_EQ(isFlatVariant(*app), w.sdk == 1);
  auto* pc = app->world().find("Bees/Player")->get<GTenPlayerController>();
  ASSERT_NE(pc, nullptr);
  hub.frames(60 * 6);
  EXPECT_TRUE(pc->AllowMove) << "play starts after the countdown";
  EXPECT_TRUE(GTenBee::AllowMove(*app));
  const Vec3 from = pc->object().position();
  hub.frames(60);
  EXPECT_GT(distance(pc->object().position(), from), 5) << "the flyer travels";
  if (w.sdk == 1) {
    app->input().setKey("escape", true);
    hub.frames(1);
    app->input().setKey("escape", false);
  } else {
    app->world().find("Bees")->get<GTenGameController>()->GoHomeScene();
  }
  hub.frames(3);
  ASSERT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  hub.frames(5);
  EXPECT_TRUE(hub.shown("Canvas/HomePage")) << "the hub opens on its home page";
  int starts = 0;
  for (const Analytics::Event& e : app->analytics().events())
    if (e.name == "level_start" && e.value != "Home") {
      EXPECT_EQ(e.value, "Lumeth");
      ++starts;
    }
  EXPECT_EQ(starts, 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, BeeFromHub,
                         ::testing::Values(HubWay{"Phone", "10.1", 1}, HubWay{"Headset", "10", 0}),
                         hubWayName);

}  // namespace
}  // namespace gz::test
