// From the hub's runner card to the flat variant and back: the card opens "7.1", the game
// counts down to its start control, and the back key leads to the hub's home page.
#include <gtest/gtest.h>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"
#include "games/runner/runner_fixture.h"
#include "hub/home_controller.h"
#include "support/assets.h"

namespace gz::test {
namespace {

// A full app is started on the hub, and each of two visits opens the runner through the home
// controller, waits for its countdown and leaves with the back key. Both visits use the same app,
// so the second one shows that the return left the hub fit for another launch. The recorded
// analytics events are counted once at the end, over both visits.
TEST(LaneRunnerHub, TheCardLaunchesTheFlatVariantAndTheBackKeyReturns) {
  TempDir dir;
  AppOptions o = dir.appOptionsWithShippedAssets();
  o.today = Date{2026, 12, 23};
  auto app = makeApp(o);
  ASSERT_EQ(app->scenes().loadNow("Home"), "");
  auto frames = [&](double seconds) {
    // The small slack on the end time keeps rounding in the summed clock from adding one more
    // frame.
    const double end = app->time().time + seconds;
    while (app->time().time < end - 1e-6) app->frame(1.0f / 60);
  };
  auto shown = [&](const char* path) {
    Object* x = app->world().find(path);
    return x && x->activeInHierarchy();
  };
  frames(0.2);
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    app->world().find("Canvas/DailyBonusDialog")->setActive(false);
    app->world().find("Canvas/StartPage")->setActive(false);
    HomeController* home = app->world().find("Canvas/Home")->get<HomeController>();
    home->PlayFreeButtonAction("7");
    ASSERT_TRUE(shown("Canvas/OpenWithDialog"));
    home->LoadScene();
    // The wait is capped at five seconds, so a launch that does not happen fails at the scene
    // check below instead of looping on.
    const double t0 = app->time().time;
    while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5)
      app->frame(1.0f / 60);
    ASSERT_EQ(app->scenes().activeSceneName(), "7.1");
    EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
    frames(6);
    EXPECT_TRUE(shown("Game/MainMenu")) << "the countdown ran to the start control";
    app->input().setKey("escape", true);
    app->frame(1.0f / 60);
    // The key is released before the next frame, so the hub does not run with it still held.
    app->input().setKey("escape", false);
    ASSERT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
    app->frame(1.0f / 60);
    EXPECT_TRUE(shown("Canvas/HomePage"));
  }
  int starts = 0;
  for (const Analytics::Event& e : app->analytics().events())
    if (e.name == "level_start") {
      EXPECT_EQ(e.value, "Olvane");
      ++starts;
    }
  EXPECT_EQ(starts, 2) << "the runner's slot, once per visit";
}

}  // namespace
}  // namespace gz::test
