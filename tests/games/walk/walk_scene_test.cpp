// The real scenes "5" (stereo) and "5.1" (flat), loaded from their files and walked headless:
// the countdown, three viewpoints reached by the park's paths (round the pond, never through
// it), stays of ViewTime, and home by the back key. And the road from the hub's card to either
// variant and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/scene/scene_manager.h"
#include "engine/xr/xr.h"
#include "games/walk/walk_fixture.h"
#include "hub/home_controller.h"
#include "support/assets.h"

namespace gz::test {
namespace {

// Only x and z are used, for distances over the ground.
const Vec3 kPond(12, 0, 6);  // the pond's centre in the park
constexpr float kPondShore = 11;

/// A person's demo: the phone upright, at each viewpoint a look left, right and up, and the
/// back key a while into the third stay.
std::string demoScript(const std::vector<double>& arrivals) {
  using nlohmann::json;
  // Left and right are the upright pose turned 30 degrees to either side: 0.7071 times the cosine
  // and sine of 15 degrees gives 0.683 and 0.183. Raised is a rotation of 105 degrees instead of
  // 90, so 15 degrees up: 0.7934 and 0.6088 are the sine and cosine of 52.5.
  const json up = {0.7071, 0, 0, 0.7071}, left = {0.683, 0.183, 0.183, 0.683},
             right = {0.683, -0.183, -0.183, 0.683}, raised = {0.7934, 0, 0, 0.6088};
  json s = json::array({{{"at", 0}, {"gyro", up}}});
  // Rounds to tenths of a second: 18.9333 becomes 18.9.
  auto at = [](double t) { return std::round(t * 10) / 10; };
  // The looks run from 1.5 to 10 s after an arrival, so the script stays in time order as long as
  // arrivals are more than 8.5 s apart.
  for (double a : arrivals)
    for (auto [dt, q] : {std::pair{1.5, left}, {4.5, right}, {7.5, raised}, {10.0, up}})
      s.push_back({{"at", at(a + dt)}, {"gyro", q}});
  // The press comes a second after the last look, so the third stay must last longer than 11 s for
  // the demo to leave during it.
  s.push_back({{"at", at(arrivals.back() + 11)}, {"key", "escape"}, {"down", true}});
  s.push_back({{"at", at(arrivals.back() + 11.1)}, {"key", "escape"}, {"down", false}});
  return s.dump(1) + "\n";
}

class WalkScene : public ::testing::TestWithParam<const char*> {
 protected:
  // The old app is released before the new one is made, because only one store may be open at a
  // time. The date is fixed so that a run does not depend on the day. loadNow returns an error
  // text, empty when the scene has loaded.
  void open(const std::string& scene) {
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.today = Date{2026, 12, 23};
    app = makeApp(o);
    app->input().attitude = kUpright;
    ASSERT_EQ(app->scenes().loadNow(scene), "");
  }
  Object* find(const std::string& path) { return app->world().find(path); }
  // Null when the scene has no Game/Player. The walker belongs to the loaded scene, so fetch it
  // again after a scene change instead of keeping the pointer.
  GFivePlayerController* walker() {
    Object* p = find("Game/Player");
    return p ? p->get<GFivePlayerController>() : nullptr;
  }
  // The key is down for n whole frames; its release is first seen by whatever frame the caller
  // runs next.
  void holdBack(int n) {
    app->input().setKey("escape", true);
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
    app->input().setKey("escape", false);
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const Analytics::Event& e : app->analytics().events())
      out.push_back(e.name + ":" + e.value);
    return out;
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_P(WalkScene, WalksThreeViewpointsStaysAtEachThenGoesHome) {
  open(GetParam());
  GFivePlayerController* pc = walker();
  ASSERT_NE(pc, nullptr);
  ASSERT_GE(pc->Points.size(), 5u) << "a park of at least five viewpoints";
  NavMeshAgent* agent = pc->agent.get();
  ASSERT_NE(agent, nullptr);
  const bool flat = std::string(GetParam()) == "5.1";

  std::vector<double> arrivals;
  std::vector<int> reached;
  double started = -1, stayEnded = -1;
  float nearestPond = 1e9f;
  bool kitRan = false, maskShown = false;
  bool standing = false;
  // Ends on the frame of the third arrival, or after 400 simulated seconds, which the count check
  // below then reports.
  for (int frame = 0; frame < 60 * 400 && arrivals.size() < 3; ++frame) {
    app->frame(1.0f / 60);
    const double t = app->time().time;
    if (started < 0 && pc->GameRunning) started = t;
    // Frames of the countdown are skipped, so that standing still before the walk cannot pass for
    // an arrival.
    if (!pc->GameRunning) continue;
    const Vec3 at = agent->object().position();
    nearestPond = std::min(nearestPond, length(Vec3(at.x - kPond.x, 0, at.z - kPond.z)));
    if (StereoKit* k = app->module<StereoKit>()) kitRan |= k->running();
    // The mask is looked for at two paths, and either will do. Like kitRan, maskShown remembers
    // whether it was ever on during the walk.
    if (Object* m = find("Rig/Overlay/Mask")) maskShown |= m->activeSelf();
    if (Object* m = find("Game/Player/Head/Rig/Overlay/Mask")) maskShown |= m->activeSelf();
    const bool now = agent->remainingDistance() == 0;
    // Only the first frame of standing is an arrival; standing holds the previous frame's state.
    if (now && !standing) {
      arrivals.push_back(t);
      // -1 stays when no viewpoint is within 1 m on the ground, and the check on reached rejects
      // it.
      int which = -1;
      for (size_t i = 0; i < pc->Points.size(); ++i)
        if (length(Vec3(at.x, 0, at.z) -
                   Vec3(pc->Points[i]->position().x, 0, pc->Points[i]->position().z)) < 1.0f)
          which = int(i);
      reached.push_back(which);
    }
    // Keeps the first departure only, to be compared with arrivals[0]. It needs the previous
    // frame's standing, so it has to come before the update below.
    if (standing && !now && stayEnded < 0) stayEnded = t;
    standing = now;
  }
  ASSERT_EQ(arrivals.size(), 3u) << "three viewpoints within the time";
  // 5 s of countdown plus the 0.3 s below zero before the hand-over.
  EXPECT_NEAR(started, 5.3, 0.05) << "the walk starts when the countdown is over";
  EXPECT_GT(arrivals[0], started + 5) << "the first viewpoint is a walk away";
  EXPECT_THAT(reached, ::testing::Not(::testing::Contains(-1))) << "each stay is at a viewpoint";
  ASSERT_GT(stayEnded, arrivals[0]);
  EXPECT_NEAR(stayEnded - arrivals[0], pc->ViewTime, 0.05) << "a stay lasts ViewTime";
  // The walker's centre may come no nearer than 9.5 to the pond's centre, 1.5 inside the shore
  // radius.
  EXPECT_GT(nearestPond, kPondShore - 1.5f) << "the paths go round the pond";
  EXPECT_EQ(flat, maskShown);
  EXPECT_EQ(!flat, kitRan);
  for (int f = 0; f < 120; ++f) app->frame(1.0f / 60);  // look around a little

  holdBack(2);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_FALSE(StereoKit::of(*app).running()) << "the kit is stopped before the hub";
  // Other events may be logged as well, and the order is not checked.
  EXPECT_THAT(events(), ::testing::IsSupersetOf({"level_start:Pondra", "level_end:Game"}));
  // The scene's demo script looks about at each viewpoint and leaves during the third stay:
  // GAZEHUB_WRITE_WALK_DEMO=assets/demo writes it there after a change of the park.
  if (const char* out = std::getenv("GAZEHUB_WRITE_WALK_DEMO"))
    std::ofstream(std::string(out) + "/" + GetParam() + ".json") << demoScript(arrivals);
}

TEST_P(WalkScene, ExitGameStopsTheSessionBeforeTheHub) {
  open(GetParam());
  // 7 s is well past the hand-over at 5.3 s, so the stereo session is already running and there is
  // something to stop.
  for (int f = 0; f < 60 * 7; ++f) app->frame(1.0f / 60);
  const bool stereo = std::string(GetParam()) == "5";
  EXPECT_EQ(StereoKit::of(*app).running(), stereo);
  GFiveGameController* game = find("Game")->get<GFiveGameController>();
  ASSERT_NE(game, nullptr);
  game->ExitGame();
  // Checked before another frame runs: ExitGame itself must stop the kit and turn the screen,
  // while the scene change is checked only after the next frame. From then on game must not be
  // used.
  EXPECT_FALSE(StereoKit::of(*app).running());
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  app->frame(1.0f / 60);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

INSTANTIATE_TEST_SUITE_P(Variants, WalkScene, ::testing::Values("5", "5.1"));

// GetParam may not be called in a plain TEST_F, so the variants are looped over here. One app
// serves both rounds, and the second starts from the Home scene the first returned to.
TEST_F(WalkScene, FromTheHubsCardToEitherVariantAndBackToTheHomePage) {
  open("Home");
  for (int i = 0; i < 12; ++i) app->frame(1.0f / 60);
  for (const bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "flat");
    find("Canvas/DailyBonusDialog")->setActive(false);
    find("Canvas/StartPage")->setActive(false);
    HomeController* home = find("Canvas/Home")->get<HomeController>();
    // The card opens the same dialog for both variants; the button pressed there decides between
    // "5" and "5.1".
    home->PlayFreeButtonAction("5");
    ASSERT_TRUE(find("Canvas/OpenWithDialog")->activeInHierarchy());
    if (stereo)
      home->LoadCardboardScene();
    else
      home->LoadScene();
    const double t0 = app->time().time;
    // The scene need not change at once, so frames run until it does, for at most 5 s; the
    // assertion after the loop catches a load that never came.
    while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5)
      app->frame(1.0f / 60);
    ASSERT_EQ(app->scenes().activeSceneName(), stereo ? "5" : "5.1");
    EXPECT_EQ(AllMaster::master(*app)->SDK, stereo ? 0 : 1);
    // 8 s covers the countdown, so the walk and, in stereo, the session have begun.
    for (int i = 0; i < 60 * 8; ++i) app->frame(1.0f / 60);
    ASSERT_NE(walker(), nullptr);
    EXPECT_TRUE(walker()->GameRunning);
    EXPECT_EQ(StereoKit::of(*app).running(), stereo);
    holdBack(1);  // the game's own back key in the flat variant, the loader's in stereo
    ASSERT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_FALSE(StereoKit::of(*app).running());
    app->frame(1.0f / 60);
    EXPECT_TRUE(find("Canvas/HomePage")->activeInHierarchy()) << "the hub's home page";
  }
}

}  // namespace
}  // namespace gz::test
