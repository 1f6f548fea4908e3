// The real scenes "7" (stereo) and "7.1" (flat) played through headless by a bot that tilts
// as a person would: the countdown, a run that picks up gems, a crash, a continue paid with
// those gems, a second crash, home. Its actions are the demo scripts; set
// GAZEHUB_WRITE_RUNNER_DEMO=assets/demo to record them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"
#include "engine/xr/xr.h"
#include "games/runner/runner_bot.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

// What one playthrough saw, filled in by play() and judged by the test. Times are in app seconds,
// and -1 means the moment never came, so the ordering checks fail for a story that broke off
// early. slowest and fastest start at far ends so that the first sample replaces them.
struct Story {
  double menu = -1, started = -1, lost = -1, continued = -1, lostAgain = -1, home = -1;
  int scoreAtLoss = 0, scoreAfterContinue = 0, scoreAtSecondLoss = 0;
  int gemsAtLoss = 0, gemsAfterContinue = 0, bestAfterLoss = 0;
  std::string gemLabelAtLoss;
  double mostLeft = 0, mostRight = 0;
  bool kitDuringRun = false;
  bool pointerDuringRun = false;      ///< the gaze pointer or its dot showed while running
  float slowest = 1e9f, fastest = 0;  ///< the track's speed over the runs
};

class RunnerScene : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    app = makeApp(dir.appOptionsWithShippedAssets());
    // loadNow returns an empty text on success. A fatal failure here keeps the test body from
    // running on a scene that did not load.
    ASSERT_EQ(app->scenes().loadNow(GetParam()), "");
  }

  // Plays the whole story as a state machine: each pass looks at the world as the last frame left
  // it, lets the bot act for the current phase, then runs one frame. The limit of 24000 frames
  // (400 s) ends a story that gets stuck, and the Story then keeps its -1 times.
  Story play(RunnerBot& bot) {
    Story s;
    enum Phase { Countdown, Menu, Run, Crash, Continue, RunMore, CrashAgain, Home, Done };
    Phase phase = Countdown;
    EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error;
    for (int frame = 0; frame < 60 * 400 && phase != Done; ++frame) {
      const double t = app->time().time;
      GSevenGameController* gc = bot.game();
      GSevenPlayerController* pc = bot.player();
      // The controllers go away with their scene, which is expected only after the Home control
      // was chosen. The other phases can therefore use gc and pc without a check.
      if ((!gc || !pc) && phase != Home) {
        ADD_FAILURE() << "the game left at " << t;
        break;
      }
      bool ok = true;
      if (pc) {
        s.mostLeft = std::min(s.mostLeft, double(pc->object().position().x));
        s.mostRight = std::max(s.mostRight, double(pc->object().position().x));
      }
      switch (phase) {
        case Countdown:
          // The panels wake with the scene and are put away in its first frame.
          if (frame > 0 && bot.shown("Game/MainMenu")) s.menu = t, phase = Menu;
          break;
        case Menu:
          ok = bot.look("Game/MainMenu/Start");
          // Scoring is the sign that the gaze has set off the start control. The bot then looks
          // away, so its gaze does not rest on a control during the run.
          if (pc->IsScoring) s.started = t, ok = bot.look(""), phase = Run;
          break;
        case Run:
          // Sampled in the first run only. The fall-through shares the pointer and speed samples
          // below with the run after the continue.
          s.kitDuringRun = StereoKit::of(*app).running();
          [[fallthrough]];
        case RunMore:
          // The second run lasts 12 s at most. An earlier crash moves on to the same phase, where
          // the panel is already showing.
          if (phase == RunMore && (t > s.continued + 12 || bot.shown("Game/Player/GameOver"))) {
            phase = CrashAgain;
            break;
          }
          s.pointerDuringRun = s.pointerDuringRun || pointerShown();
          s.slowest = std::min(s.slowest, GSevenSpawner::classWide(*app).Speed);
          s.fastest = std::max(s.fastest, GSevenSpawner::classWide(*app).Speed);
          if (phase == RunMore) {
            ok = bot.steer(false);
            break;
          }
          ok = bot.steer(false);
          // The bot crashes on purpose only when it can pay the five gems for a continue and has
          // run for 30 s. An unplanned crash takes the same way on, and the test's checks on time
          // and gems then judge it.
          if (gc->GetGem() >= 5 && t > s.started + 30) phase = Crash;
          if (bot.shown("Game/Player/GameOver")) phase = Crash;
          break;
        case Crash:
        case CrashAgain:
          if (!bot.shown("Game/Player/GameOver")) {
            // Steers into the nearest thing ahead until the panel shows. That may be a gem first,
            // so the crash can take more than one spawn.
            ok = bot.steer(true);
            break;
          }
          ok = bot.tilt(0);
          if (phase == Crash) {
            // Read in the first pass that sees the panel, because Score keeps rising by 10 a
            // second behind it and would soon differ from the stored best.
            s.lost = t, s.scoreAtLoss = pc->Score, s.gemsAtLoss = gc->GetGem();
            s.bestAfterLoss = app->prefs().getInt("G7_High_Score");
            s.gemLabelAtLoss = app->world().find("Game/Player/Hud/Gems")->get<TextMesh>()->text;
            ok = ok && bot.look("Game/Player/GameOver/Continue");
            phase = Continue;
          } else {
            s.lostAgain = t, s.scoreAtSecondLoss = pc->Score;
            ok = ok && bot.look("Game/Player/GameOver/Home");
            phase = Home;
          }
          break;
        case Continue:
          // The panel closes only once the continue is paid, so its absence marks the moment to
          // read the score and the wallet.
          if (!bot.shown("Game/Player/GameOver")) {
            s.continued = t, s.scoreAfterContinue = pc->Score, s.gemsAfterContinue = gc->GetGem();
            ok = bot.look("");
            phase = RunMore;
          }
          break;
        case Home:
          if (app->scenes().activeSceneName() == "Home") s.home = t, phase = Done;
          break;
        case Done:
          break;
      }
      // A refused bot action ends the story here, with the bot's own error text in the report.
      EXPECT_TRUE(ok) << bot.error;
      if (!ok) break;
      app->frame(1.0f / 60);
    }
    return s;
  }

  /// The rig's gaze pointer or its dot is on screen.
  bool pointerShown() {
    // The rigs differ: the stereo scene carries the pointer on the head, the flat one directly on
    // the rig.
    const bool stereo = std::string(GetParam()) == "7";
    const std::string ptr = stereo ? "Rig/Head/GazePointer" : "Rig/GazePointer";
    for (const std::string& p : {ptr, ptr + "/Dot"}) {
      const Object* o = app->world().find(p);
      if (o && o->activeInHierarchy()) return true;
    }
    return false;
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_P(RunnerScene, CountdownRunCrashContinueAndHome) {
  RunnerBot bot(*app);
  const Story s = play(bot);
  // The tolerance of 0.05 s is three frames.
  EXPECT_NEAR(s.menu, 5.3, 0.05) << "the start control shows when the countdown ends";
  // The control shows at about 5.3 s, so three seconds of gaze put the start near 8.3.
  ASSERT_GT(s.started, 8) << "3 s of gaze on the start control";
  ASSERT_GT(s.lost, s.started + 30) << "the bot survives the first half minute";
  EXPECT_GE(s.gemsAtLoss, 5);
  EXPECT_EQ(s.gemLabelAtLoss, std::to_string(s.gemsAtLoss)) << "the wallet in the world";
  EXPECT_EQ(s.bestAfterLoss, s.scoreAtLoss);
  ASSERT_GT(s.continued, s.lost);
  EXPECT_EQ(s.gemsAfterContinue, s.gemsAtLoss - 5);
  // Behind the panel the movement step went on counting (MoveSpeed a second): a continue
  // carries on from there.
  EXPECT_NEAR(s.scoreAfterContinue, s.scoreAtLoss + 10 * (s.continued - s.lost), 2);
  EXPECT_FALSE(s.pointerDuringRun) << "the gaze pointer and its dot hide while running";
  EXPECT_EQ(s.slowest, 10) << "the track keeps the scene's MoveSpeed";
  EXPECT_EQ(s.fastest, 10);
  ASSERT_GT(s.lostAgain, s.continued);
  EXPECT_GT(s.scoreAtSecondLoss, s.scoreAtLoss);
  ASSERT_GT(s.home, s.lostAgain);
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  const bool stereo = std::string(GetParam()) == "7";
  EXPECT_EQ(s.kitDuringRun, stereo) << "the headset kit draws the stereo variant only";
  EXPECT_FALSE(StereoKit::of(*app).running()) << "stopped on the way home";
  // The second score is higher than the first, so it has replaced the best written at the first
  // crash.
  EXPECT_EQ(app->prefs().getInt("G7_High_Score"), s.scoreAtSecondLoss);
  // The range reaches 1.1 to each side, so a spread above 1.5 cannot come from one side of the
  // road alone.
  EXPECT_GT(s.mostRight - s.mostLeft, 1.5) << "it used both lanes";
  EXPECT_GE(s.mostLeft, -1.1f - 1e-4);
  EXPECT_LE(s.mostRight, 1.1f + 1e-4);

  // Writes the recorded actions only when the variable names a folder, one file per scene, such as
  // 7.1.json. A failed ASSERT above returns before this point, so a story that broke off there is
  // not written.
  if (const char* out = std::getenv("GAZEHUB_WRITE_RUNNER_DEMO")) {
    std::ofstream f(std::string(out) + "/" + GetParam() + ".json");
    f << bot.script();
  }
}

// The worked example on the shipped scene: MoveSpeed 10, ten seconds of running score 200.
TEST_P(RunnerScene, TenSecondsAtTheScenesSpeedScoreTwoHundred) {
  RunnerBot bot(*app);
  // Six seconds are enough for the countdown of about 5.3 s.
  for (int i = 0; i < 6 * 60; ++i) app->frame(1.0f / 60);
  ASSERT_TRUE(bot.shown("Game/MainMenu"));
  ASSERT_EQ(bot.spawner()->MoveSpeed, 10);
  // Called directly rather than by gaze, so the ten seconds count from a known frame: 600 frames x
  // 2 steps x 10/60 = 200.
  bot.game()->StartGameButton();
  bot.spawner()->AllowSpawm = false;  // an empty road: nothing ends the run
  EXPECT_FALSE(pointerShown());
  for (int i = 0; i < 10 * 60; ++i) app->frame(1.0f / 60);
  EXPECT_EQ(bot.player()->Score, 200);
}

// Test names may hold only letters, digits and underscores, so "7.1" cannot serve as one and the
// variants get words instead.
INSTANTIATE_TEST_SUITE_P(Variants, RunnerScene, ::testing::Values("7", "7.1"),
                         [](const auto& info) {
                           return std::string(info.param) == "7" ? "Stereo" : "Flat";
                         });

}  // namespace
}  // namespace gz::test
