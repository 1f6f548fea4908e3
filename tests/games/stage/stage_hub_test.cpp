// From the hub's card to the flight game and back: the card opens the open-with dialog, each
// choice loads its variant with its flag, the game counts down and flies, and home brings back
// the hub's home page in portrait.
#include "engine/input/tap.h"
#include "games/stage/stage_fixture.h"
#include "hub/all_master.h"

namespace gz::test {
namespace {

struct Way {
  const char* choice;
  const char* scene;
  int sdk;
};

class StageFromHub : public ::testing::TestWithParam<Way> {};

TEST_P(StageFromHub, TheCardLaunchesTheGameAndHomeReturnsToTheHub) {
  const Way w = GetParam();
  TempDir dir;
  AppOptions o = dir.appOptions();
  o.assetDir = stageAssets();
  o.seed = 1;
  auto app = makeApp(o);
  app->prefs().setInt("First_Open", 420);
  app->prefs().setInt("G_2_GMS", 430);
  ASSERT_EQ(app->scenes().loadNow("Home"), "");
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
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
  ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card6/Play"));
  ASSERT_TRUE(app->world().find("Canvas/OpenWithDialog")->activeInHierarchy());
  ASSERT_TRUE(tap(std::string("Canvas/OpenWithDialog/Panel/") + w.choice));
  for (int i = 0; i < 300 && app->scenes().activeSceneName() == "Home"; ++i) frames(1);
  ASSERT_EQ(app->scenes().activeSceneName(), w.scene);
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
                         ::testing::Values(Way{"Phone", "6.1", 1}, Way{"Headset", "6", 0}),
                         [](const ::testing::TestParamInfo<Way>& i) {
                           return std::string(i.param.sdk ? "Flat" : "Stereo");
                         });

}  // namespace
}  // namespace gz::test
