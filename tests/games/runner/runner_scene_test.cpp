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

// A bot plays the loaded scene frame by frame, and play keeps in a Story the times, scores and gem
// counts it sees as the run moves on. Each frame acts on the current phase, checks that the action
// worked and only then advances the app. A time stays at -1 until its moment is reached, so a run
// that stops early fails the ordering assertions in the test. Those mostly compare one moment of
// the story with another, so they need no exact scores.
struct Story {
  double menu = -1, started = -1, lost = -1, continued = -1, lostAgain = -1, home = -1;
  int scoreAtLoss = 0, scoreAfterContinue = 0, scoreAtSecondLoss = 0;
  int gemsAtLoss = 0, gemsAfterContinue = 0, bestAfterLoss = 0;
  std::string gemLabelAtLoss;
  double mostLeft = 0, mostRight = 0;
  bool kitDuringRun = false;
};

class RunnerScene : public ::testing::TestWithParam<const char*> {
 protected:
  // The assertion is fatal, and gtest skips the test body after a fatal failure in SetUp, so play
  // never runs on a scene that did not load.
  void SetUp() override {
    app = makeApp(dir.appOptionsWithShippedAssets());
    ASSERT_EQ(app->scenes().loadNow(GetParam()), "");
  }

  Story play(RunnerBot& bot) {
    Story s;
    enum Phase { Countdown, Menu, Run, Crash, Continue, RunMore, CrashAgain, Home, Done };
    Phase phase = Countdown;
    EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error;
    // Gives up after 60 * 400 = 24000 frames, which is 400 s of game time at 1/60 s a frame, so a
    // stuck bot ends in failed assertions and not in a hang.
    for (int frame = 0; frame < 60 * 400 && phase != Done; ++frame) {
      const double t = app->time().time;
      GSevenGameController* gc = bot.game();
      GSevenPlayerController* pc = bot.player();
      // The cases below use gc and pc without a check, so this has to come first. Only Home is
      // exempt, as leaving the scene takes both away.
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
          if (pc->IsScoring) s.started = t, ok = bot.look(""), phase = Run;
          break;
        case Run:
          // Overwritten on each frame of the run, so the test sees the value from the last frame
          // of this phase.
          s.kitDuringRun = StereoKit::of(*app).running();
          ok = bot.steer(false);
          // Five gems pay for the continue, and the 30 s match the test's lower bound on lost. An
          // earlier game over also leads to Crash, so it is still recorded and then fails that
          // bound.
          if (gc->GetGem() >= 5 && t > s.started + 30) phase = Crash;
          if (bot.shown("Game/Player/GameOver")) phase = Crash;
          break;
        case Crash:
        case CrashAgain:
          if (!bot.shown("Game/Player/GameOver")) {
            ok = bot.steer(true);
            break;
          }
          ok = bot.tilt(0);
          if (phase == Crash) {
            s.lost = t, s.scoreAtLoss = pc->Score, s.gemsAtLoss = gc->GetGem();
            s.bestAfterLoss = app->prefs().getInt("G7_High_Score");
            s.gemLabelAtLoss = app->world().find("Game/Player/Hud/Gems")->get<TextMesh>()->text;
            // The && keeps an earlier failure: when tilt has failed, look is not called and cannot
            // hide it.
            ok = ok && bot.look("Game/Player/GameOver/Continue");
            phase = Continue;
          } else {
            s.lostAgain = t, s.scoreAtSecondLoss = pc->Score;
            ok = ok && bot.look("Game/Player/GameOver/Home");
            phase = Home;
          }
          break;
        case Continue:
          if (!bot.shown("Game/Player/GameOver")) {
            s.continued = t, s.scoreAfterContinue = pc->Score, s.gemsAfterContinue = gc->GetGem();
            ok = bot.look("");
            phase = RunMore;
          }
          break;
        case RunMore:
          ok = bot.steer(false);
          if (t > s.continued + 12 || bot.shown("Game/Player/GameOver")) phase = CrashAgain;
          break;
        case Home:
          if (app->scenes().activeSceneName() == "Home") s.home = t, phase = Done;
          break;
        case Done:
          break;
      }
      EXPECT_TRUE(ok) << bot.error;
      if (!ok) break;
      app->frame(1.0f / 60);
    }
    return s;
  }

  // Members are destroyed in reverse order, so the app goes before the directory it was set up
  // with.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_P(RunnerScene, CountdownRunCrashContinueAndHome) {
  RunnerBot bot(*app);
  const Story s = play(bot);
  EXPECT_NEAR(s.menu, 5.3, 0.05) << "the start control shows when the countdown ends";
  ASSERT_GT(s.started, 8) << "3 s of gaze on the start control";
  ASSERT_GT(s.lost, s.started + 30) << "the bot survives the first half minute";
  EXPECT_GE(s.gemsAtLoss, 5);
  EXPECT_EQ(s.gemLabelAtLoss, std::to_string(s.gemsAtLoss)) << "the wallet in the world";
  EXPECT_EQ(s.bestAfterLoss, s.scoreAtLoss);
  ASSERT_GT(s.continued, s.lost);
  EXPECT_EQ(s.gemsAfterContinue, s.gemsAtLoss - 5);
  EXPECT_EQ(s.scoreAfterContinue, s.scoreAtLoss) << "a continue keeps the score";
  ASSERT_GT(s.lostAgain, s.continued);
  EXPECT_GT(s.scoreAtSecondLoss, s.scoreAtLoss);
  ASSERT_GT(s.home, s.lostAgain);
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  const bool stereo = std::string(GetParam()) == "7";
  EXPECT_EQ(s.kitDuringRun, stereo) << "the headset kit draws the stereo variant only";
  EXPECT_FALSE(StereoKit::of(*app).running()) << "stopped on the way home";
  EXPECT_EQ(app->prefs().getInt("G7_High_Score"), s.scoreAtSecondLoss);
  // Both extremes start at 0 and the lane limit is 1.1, so a player who kept to one side would
  // span 1.1 at most. Only a run on both sides of the centre can pass 1.5.
  EXPECT_GT(s.mostRight - s.mostLeft, 1.5) << "it used both lanes";
  EXPECT_GE(s.mostLeft, -1.1f - 1e-4);
  EXPECT_LE(s.mostRight, 1.1f + 1e-4);

  // Reached only when no ASSERT above has failed; a failed EXPECT does not stop the recording. The
  // directory must exist already, since ofstream creates just the file.
  if (const char* out = std::getenv("GAZEHUB_WRITE_RUNNER_DEMO")) {
    std::ofstream f(std::string(out) + "/" + GetParam() + ".json");
    f << bot.script();
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RunnerScene, ::testing::Values("7", "7.1"),
                         [](const auto& info) {
                           // Test names may not hold a dot, so "7.1" cannot serve as its own
                           // suffix.
                           return std::string(info.param) == "7" ? "Stereo" : "Flat";
                         });

}  // namespace
}  // namespace gz::test
