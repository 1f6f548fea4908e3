// From the hub's card to the waypoint shooter and back: the card opens the open-with dialog,
// each choice loads its variant with its flag, the game counts down to its menu, the walk
// starts and a wave comes; home (the back key when flat, the exit control in the headset)
// brings back the hub's home page in portrait.
#include "engine/input/tap.h"
#include "games/waypoint/waypoint_fixture.h"

namespace gz::test {
namespace {

struct Way {
  const char* choice;
  const char* scene;
  int sdk;
};

class WaypointFromHub : public ::testing::TestWithParam<Way> {};

TEST_P(WaypointFromHub, TheCardLaunchesTheGameAndHomeReturnsToTheHub) {
  const Way w = GetParam();
  TempDir dir;
  AppOptions o = dir.appOptions();
  o.assetDir = waypointAssets();
  o.seed = 1;
  auto app = makeApp(o);
  app->prefs().setInt("First_Open", 420);
  app->prefs().setInt("G_2_GMS", 430);
  ASSERT_EQ(app->scenes().loadNow("Home"), "");
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  };
  auto shown = [&](const std::string& path) {
    Object* x = app->world().find(path);
    return x && x->activeInHierarchy();
  };
  auto tap = [&](const std::string& path) {
    Object* obj = app->world().find(path);
    EXPECT_TRUE(obj) << path;
    if (obj)
      for (auto& c : obj->components())
        if (auto* t = dynamic_cast<Tappable*>(c.get())) return t->OnTap();
    return false;
  };
  frames(2);
  ASSERT_EQ(app->scenes().loadNow("Home"), "");  // past the start page of the first hub start
  frames(30);
  for (const char* dialog : {"Canvas/DailyBonusDialog", "Canvas/RateDialog"})
    if (Object* d = app->world().find(dialog)) d->setActive(false);
  ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card8/Play"));
  ASSERT_TRUE(shown("Canvas/OpenWithDialog"));
  ASSERT_TRUE(tap(std::string("Canvas/OpenWithDialog/Panel/") + w.choice));
  for (int i = 0; i < 300 && app->scenes().activeSceneName() == "Home"; ++i) frames(1);
  ASSERT_EQ(app->scenes().activeSceneName(), w.scene);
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
                         ::testing::Values(Way{"Phone", "8.1", 1}, Way{"Headset", "8", 0}),
                         [](const ::testing::TestParamInfo<Way>& i) {
                           return std::string(i.param.sdk ? "Flat" : "Stereo");
                         });

}  // namespace
}  // namespace gz::test
