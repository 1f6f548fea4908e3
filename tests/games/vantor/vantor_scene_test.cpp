// The real Vantor scenes, headless: a run that looks ahead finishes level 0; a run that looks
// off the path falls, continues for gems at the respawn point, and goes home.
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_player_controller.h"
#include "support/assets.h"
#include "support/run_binary.h"
#include "vantor_fixture.h"

namespace gz::test {
namespace {

// Loads a shipped scene and plays it mainly by turning the head. open must run first, since it
// makes the app and fills gc and pc.
class VantorSceneTest : public ::testing::Test {
 protected:
  void open(const std::string& scene, int storedGems = 0) {
    app = makeApp(dir.appOptionsWithShippedAssets());
    // The wallet is stored before the scene loads, so the game starts with it. With 0 nothing is
    // written, which leaves the fresh wallet case.
    if (storedGems) {
      app->prefs().setInt("G_2_GMS", storedGems);
      app->prefs().flush();
    }
    // loadNow returns an error text, empty on success. The frame after it lets the scene start
    // before its controllers are read.
    ASSERT_EQ(app->scenes().loadNow(scene), "");
    app->frame(dt);
    gc = find("Vantor")->get<GTwoGameController>();
    pc = find("Vantor/Player")->get<GTwoPlayerController>();
    ASSERT_TRUE(gc && pc);
  }
  Object* find(const std::string& path) {
    Object* o = app->world().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool shown(const std::string& path) { return find(path)->activeInHierarchy(); }
  Object* head() { return &Camera::main(*app)->object(); }
  /// Turns the head towards a point, as the input file's "look" does.
  void lookAt(const Vec3& p) { app->input().lookOverride = lookRotation(p - head()->position()); }
  void lookAlong(const Vec3& dir) { app->input().lookOverride = lookRotation(dir); }
  /// Runs frames for seconds of game time, calling each before every frame; stops early when
  /// until returns true.
  bool runFor(double seconds, const std::function<void()>& each = {},
              const std::function<bool()>& until = {}) {
    // Measured in game time, so a call goes on from where the last one ended. Running out of time
    // returns false, also when no until is given.
    const double end = app->time().time + seconds;
    while (app->time().time < end) {
      if (each) each();
      app->frame(dt);
      if (until && until()) return true;
    }
    return false;
  }
  // Asks for the point again on every call, so the gaze follows it as it moves.
  void followThePath() { lookAt(find("Vantor/LookAhead")->position()); }
  /// Looks off the path until the run is lost.
  bool lookOffUntilGameOver() {
    // One of these may happen to lie along the path, so each gets up to 5 s, 15 s in all.
    for (const Vec3& d : {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(-1, 0, 0)})
      if (runFor(
              5, [&] { lookAlong(d); }, [&] { return gc->IsGameOver(); }))
        return true;
    return false;
  }

  const float dt = 1.0f / 60;
  TempDir dir;
  std::unique_ptr<App> app;
  GTwoGameController* gc = nullptr;
  GTwoPlayerController* pc = nullptr;
};

TEST_F(VantorSceneTest, LookingAheadFinishesLevelZeroAndSavesTheNextLevel) {
  open("2.1");
  EXPECT_EQ(gc->Level, 0);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420) << "a fresh wallet is stored as 420";
  EXPECT_EQ(gc->Bricks.size(), size_t(gc->MaxBrickCount));
  // Taken with the first window in place, to show later that the next level adds no objects.
  const size_t objects = app->world().objectCount();
  ASSERT_TRUE(find("Vantor/Countdown/Banner")->get<TextMesh>());
  EXPECT_EQ(find("Vantor/Countdown/Banner")->get<TextMesh>()->text, "LEVEL 0\n 5");

  // The first countdown runs twice, the second time with the tutorial; play starts at 10.6 s.
  runFor(1.5, [&] { followThePath(); });
  EXPECT_EQ(find("Vantor/Countdown/Banner")->get<TextMesh>()->text, "LEVEL 0\n4");
  // 1.5 + 8.9 = 10.4 s is just before the start and the next 0.4 s ends just after it, so the
  // speed has grown for about 0.2 s: near 0.005, under the 0.01 allowed.
  runFor(8.9, [&] { followThePath(); });
  EXPECT_FALSE(pc->AllowMove);
  EXPECT_TRUE(shown("Vantor/Tutorial"));
  runFor(0.4, [&] { followThePath(); });
  EXPECT_TRUE(pc->AllowMove);
  EXPECT_FALSE(shown("Vantor/Tutorial"));
  EXPECT_GT(pc->Speed, pc->StartSpeed);
  EXPECT_LT(pc->Speed, pc->StartSpeed + 0.025f * 0.4f) << "0.025 per second of running";

  bool fell = false, ended = false;
  double endedAt = 0;
  const bool saved = runFor(
      150,
      [&] {
        followThePath();
        fell = fell || gc->IsGameOver();
        // Must come before the line that sets ended: that way it stores the time the end was first
        // seen and is not overwritten.
        if (!ended && pc->EndPoint) endedAt = app->time().time;
        ended = ended || pc->EndPoint;
      },
      [&] { return app->prefs().getInt("Vantor_Level") == 1; });
  ASSERT_TRUE(saved) << "stopped at design index " << gc->DesignPointer << " of "
                     << gc->LevelDesign.size() << ", player at " << pc->object().position().x << " "
                     << pc->object().position().y << " " << pc->object().position().z;
  EXPECT_FALSE(fell);
  EXPECT_TRUE(ended);
  EXPECT_NEAR(app->time().time - endedAt, 6, 0.05) << "the next level begins 6 s after the end";
  EXPECT_EQ(gc->Level, 1);
  EXPECT_TRUE(gc->ShowStartTimer) << "the next level counts down once";
  EXPECT_EQ(gc->LevelDesign.size(), size_t(gc->MinLengthInLevel + 5));
  EXPECT_EQ(app->world().objectCount(), objects) << "the window's bricks are reused";
  // Enough for one five-second countdown, too short for two.
  runFor(5.4, [&] { followThePath(); });
  EXPECT_TRUE(pc->AllowMove) << "level 1 runs without a second pass";
}

TEST_F(VantorSceneTest, AFallShowsTheGameOverPanelAndAContinueRespawnsForFiveGems) {
  open("2.1", 420 + 5);
  // Play starts at 10.6 s, so this gives over two seconds of running before the fall.
  runFor(13, [&] { followThePath(); });
  ASSERT_TRUE(pc->AllowMove);
  ASSERT_TRUE(lookOffUntilGameOver());
  EXPECT_TRUE(shown("Vantor/GameOverUI"));
  EXPECT_FALSE(shown("Vantor/Player/Hands"));
  EXPECT_TRUE(pc->UiPointer->activeInHierarchy());
  EXPECT_TRUE(pc->SelfBody->isKinematic);
  EXPECT_LT(pc->object().position().y, -10);

  // Continue: 3 s of gaze on the button. Five gems (and any picked on the way) pay for it.
  const int wallet = app->prefs().getInt("G_2_GMS");
  // From 425 to 429 one continue can be paid and a second cannot: 427 pays 5 and leaves 422.
  ASSERT_GE(wallet, 425);
  ASSERT_LT(wallet, 430) << "too many gems on the way for the too-few case below";
  // Read before the button acts, so it is the point that belongs to this fall.
  const Vec3 respawn = gc->respawnPoint();
  Object* cont = find("Vantor/GameOverUI/Continue");
  const bool resumed = runFor(
      3.5, [&] { lookAt(cont->position()); }, [&] { return !gc->IsGameOver(); });
  ASSERT_TRUE(resumed);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), wallet - 5);
  // The viewer shows gems above 420, so a wallet of 427 reads 2 after paying.
  EXPECT_EQ(find("Vantor/Countdown/Overlay/Hud/GemViewer")->get<Text>()->text,
            std::to_string(wallet - 5 - 420));
  EXPECT_FALSE(shown("Vantor/GameOverUI"));
  EXPECT_TRUE(gc->ResumeRequest);
  const Vec3 at = pc->object().position();
  EXPECT_NEAR(at.x, respawn.x, 1e-3);
  EXPECT_NEAR(at.z, respawn.z, 1e-3);
  // The respawn point is at height 4, and the body may already have begun to drop.
  EXPECT_GT(at.y, 3.5f);
  EXPECT_FALSE(pc->SelfBody->isKinematic);
  // The countdown runs once; the player lands on the brick and runs on.
  runFor(5.5, [&] { followThePath(); });
  EXPECT_TRUE(pc->AllowMove);
  EXPECT_NEAR(pc->object().position().y, 2.3f, 0.1f);
  // The first run gained about 0.06 in 2.4 s; carried over, that would break this bound of 0.0075.
  EXPECT_LT(pc->Speed, pc->StartSpeed + 0.025f * 0.3f) << "speed starts over";

  // Fewer than five gems: the panel stays. Home then leaves the game.
  ASSERT_TRUE(lookOffUntilGameOver());
  const int left = app->prefs().getInt("G_2_GMS");
  // Gems may have been picked up since the continue, so the too-few case is confirmed first.
  ASSERT_LT(left, 425);
  // Longer than the 3 s of gaze a button needs, so an unchanged wallet means the continue was
  // refused.
  runFor(3.5, [&] { lookAt(cont->position()); });
  EXPECT_TRUE(gc->IsGameOver());
  EXPECT_TRUE(shown("Vantor/GameOverUI"));
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), left);
  Object* homeButton = find("Vantor/GameOverUI/Home");
  // until is tested right after each frame, so the button is not read again once the hub is
  // active.
  const bool home = runFor(
      3.5, [&] { lookAt(homeButton->position()); },
      [&] { return app->scenes().activeSceneName() == "Home"; });
  EXPECT_TRUE(home);
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
}

TEST_F(VantorSceneTest, RestartBuildsTheLevelAgainFromTheStart) {
  open("2.1");
  runFor(13, [&] { followThePath(); });
  ASSERT_TRUE(lookOffUntilGameOver());
  // A copy, since the restart fills LevelDesign anew.
  const std::vector<int> before = gc->LevelDesign;
  Object* restart = find("Vantor/GameOverUI/Restart");
  ASSERT_TRUE(runFor(
      3.5, [&] { lookAt(restart->position()); }, [&] { return !gc->IsGameOver(); }));
  EXPECT_TRUE(shown("Vantor/Tutorial"));
  EXPECT_FALSE(pc->UiPointer->activeInHierarchy());
  EXPECT_FALSE(shown("Vantor/GameOverUI"));
  EXPECT_EQ(gc->Level, 0);
  EXPECT_EQ(gc->CloseCounter, 0);
  EXPECT_NE(gc->LevelDesign, before) << "a new random design";
  EXPECT_LT(distance(pc->object().position(), pc->StartPlayerPosition), 0.2f);
  runFor(5.4, [&] { followThePath(); });
  EXPECT_TRUE(pc->AllowMove) << "one countdown, then the run";
  EXPECT_FALSE(shown("Vantor/Tutorial"));
}

TEST_F(VantorSceneTest, TheBackKeyLeavesTheFlatVariant) {
  open("2.1");
  runFor(1);
  app->input().setKey("escape", true);
  runFor(0.1);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
}

// The shipped demos play both variants through the binary, from the countdown to the hub.
TEST(VantorDemos, BothVariantsPlayToTheHub) {
  TempDir dir;
  for (const char* scene : {"2", "2.1"}) {
    // Each scene gets its own store; with a shared one the second would start at the saved level
    // 1.
    const std::string prefs = dir.file(std::string(scene) + ".sqlite");
    const std::string dump = dir.file(std::string(scene) + ".json");
    // The design is random, so the seed is fixed to keep the path the same for the input file.
    const RunResult r = runGazehub(
        std::string("run ") + scene + " --quiet --seed 4 --frames 4200 --prefs " + prefs +
        " --dump " + dump + " --input " + shippedAssets() + "/demo/" + scene + ".json");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scene=Home"), std::string::npos) << scene << ": " << r.output;
    std::ifstream f(dump);
    // With exceptions off, a bad or missing dump gives a value that is no object, which the next
    // check reports.
    const nlohmann::json d = nlohmann::json::parse(f, nullptr, false);
    ASSERT_TRUE(d.is_object()) << scene;
    // Reaching the hub is not enough: a run can also go home after a fall.
    EXPECT_EQ(d["prefs"]["Vantor_Level"]["value"], 1) << scene << ": level 0 was not finished";
  }
}

}  // namespace
}  // namespace gz::test
