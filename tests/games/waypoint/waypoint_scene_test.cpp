// The real scenes "8" (stereo) and "8.1" (flat) played through headless by a bot that looks
// as a person would: the countdown, the start button, the walk with its waves and head shots,
// gems picked along the path, a loss once it lets the walkers come, a continue paid with those
// gems, a second loss, home. Its looks are the demo scripts of the scenes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/xr/xr.h"
#include "games/waypoint/waypoint_fixture.h"

namespace gz::test {
namespace {

// What happened in one play-through. Times are in seconds on the app clock, and -1 means the
// moment never came, so the ordering checks in the test fail on a step that was skipped.
struct Story {
  double menu = -1, started = -1, lost = -1, continued = -1, lostAgain = -1, home = -1;
  int scoreAtLoss = 0, scoreAtSecondLoss = 0, gemsAtLoss = 0, gemsAfterContinue = 0;
  int wavesWalked = 0, mostBullets = 0;
  float walked = 0;
  bool flatMaskShown = false, kitRunning = false;
};

// The parameter is the scene name, "8" or "8.1".
class WaypointScene : public ::testing::TestWithParam<const char*> {
 protected:
  /// distracted: from this many gems on, the bot shoots only walkers already attacking it.
  Story play(WaypointGame& g, WaypointBot& bot, int distracted) {
    Story s;
    // The phases run strictly in this order. Hunt and HuntMore share their code but differ in how
    // a game over is answered: the first is continued, the second leads home.
    enum Phase { Menu, Hunt, Continue, HuntMore, Home, Done } phase = Menu;
    EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error;
    Vec3 last = g.find("Game/Player")->position();
    int lastDestination = 0;
    // At most 36000 frames, ten minutes of play at 60 a second, so a bot that gets stuck ends in
    // failed checks and not in an endless run.
    for (int frame = 0; frame < 60 * 600 && phase != Done; ++frame) {
      const double t = g.app->time().time;
      // Fetched anew each frame because the controller goes away with its scene. That is expected
      // only on the way home.
      GEightGameController* gc = g.game();
      if (!gc && phase != Home) {
        ADD_FAILURE() << "the game left at " << t;
        break;
      }
      bool ok = true;
      // Checked on every frame, outside the decision step, since no controller is left by then to
      // pass the test below.
      if (phase == Home && g.app->scenes().activeSceneName() == "Home") s.home = t, phase = Done;
      if (frame % 12 == 0 && gc) {  // a decision five times a second
        GEightPlayerController* pc = g.player();
        switch (phase) {
          case Menu:
            if (g.shown("Game/Menu")) {
              if (s.menu < 0) s.menu = t;
              // The gaze has to rest on the button for three seconds, so the look is repeated at
              // each decision until the game reports that play has begun.
              ok = bot.look("Game/Menu/Start");
            }
            if (gc->StarGamePlay) s.started = t, phase = Hunt;
            break;
          case Hunt:
          case HuntMore: {
            if (g.shown("Game/GameOver")) {
              if (phase == Hunt) {
                s.lost = t, s.scoreAtLoss = pc->Score, s.gemsAtLoss = gc->GetGem();
                // The look is given once, and the gaze then stays there while the Continue phase
                // waits for the panel to close.
                ok = bot.look("Game/GameOver/Continue"), phase = Continue;
              } else {
                s.lostAgain = t, s.scoreAtSecondLoss = pc->Score;
                ok = bot.look("Game/GameOver/Home"), phase = Home;
              }
              break;
            }
            // The bot first plays well to collect gems, then lets walkers reach it, so that it
            // loses with enough to pay for the continue. After the continue it stays careless,
            // which brings the second loss.
            const bool away = phase == HuntMore || gc->GetGem() >= distracted;
            const std::string at = bot.target(away);
            // With no target the bot keeps its present gaze.
            if (!at.empty()) ok = bot.look(at);
            // Counted when the destination changes between two decisions, whatever its new value,
            // because the route wraps round to 0.
            if (pc->CurrentDestination != lastDestination) {
              lastDestination = pc->CurrentDestination;
              ++s.wavesWalked;
            }
            break;
          }
          case Continue:
            if (!g.shown("Game/GameOver")) {
              // Read once the panel is gone, so the price has already been taken.
              s.continued = t, s.gemsAfterContinue = gc->GetGem();
              phase = HuntMore;
            }
            break;
          case Home:
          case Done:
            break;
        }
        // Runs after the switch, so it sees the phase just chosen. Once home has been picked,
        // nothing more is sampled.
        if (gc && phase != Home && phase != Done) {
          // The mask and the kit may be absent in a variant, so both are tested first. Each flag
          // stays set once it has been seen true.
          if (gc->Mask) s.flatMaskShown |= gc->Mask->activeSelf();
          if (StereoKit* k = g.app->module<StereoKit>()) s.kitRunning |= k->running();
          int bullets = 0;
          // Slots of the pool can still be empty, so only the filled ones are counted and the
          // highest count is kept.
          for (size_t i = 0; i < pc->Bullets.size(); ++i) bullets += pc->Bullets.at(i) ? 1 : 0;
          s.mostBullets = std::max(s.mostBullets, bullets);
          const Vec3 now = g.find("Game/Player")->position();
          // The loss puts the player back at its start, but the phase is Continue by then, so that
          // jump is not counted as walking. last is still updated in every phase.
          if (phase == Hunt) s.walked += distance(now, last);
          last = now;
        }
      }
      if (!ok) {
        ADD_FAILURE() << bot.error;
        break;
      }
      g.frames(1);
    }
    return s;
  }
};

TEST_P(WaypointScene, APersonWalksKillsLosesContinuesWithPickedGemsAndGoesHome) {
  WaypointGame g(GetParam());
  ASSERT_EQ(g.error, "");
  WaypointBot bot(g);
  // Ten gems are the price of one continue, so the bot turns careless as soon as it can pay.
  const Story s = play(g, bot, 10);
  // Set the variable to a folder to save the bot's looks as that scene's demo script. A normal run
  // writes nothing.
  if (const char* out = std::getenv("GAZEHUB_WRITE_WAYPOINT_DEMO"))
    std::ofstream(std::string(out) + "/" + GetParam() + ".json") << bot.script();
  ASSERT_GT(s.menu, 5) << "the main menu follows the countdown";
  ASSERT_GT(s.started, s.menu + 3) << "the start button takes three seconds of gaze";
  EXPECT_GT(s.walked, 30) << "the player walked the route";
  EXPECT_GE(s.wavesWalked, 2) << "waves were cleared and the walk went on";
  // The moments that later checks build on are asserted, so a run that never lost stops here and
  // does not produce a string of follow-up failures.
  ASSERT_GT(s.lost, s.started) << "never lost";
  EXPECT_GE(s.scoreAtLoss, 20);
  EXPECT_GE(s.gemsAtLoss, 10) << "gems picked on the path are in the wallet";
  EXPECT_EQ(g.app->prefs().getInt("G_8_High_Score") >= s.scoreAtLoss, true);
  ASSERT_GT(s.continued, s.lost);
  EXPECT_EQ(s.gemsAfterContinue, s.gemsAtLoss - 10);
  ASSERT_GT(s.lostAgain, s.continued);
  EXPECT_GE(s.scoreAtSecondLoss, s.scoreAtLoss) << "the score carries on after a continue";
  EXPECT_GT(s.home, s.lostAgain);
  // The score carries on through the continue, so the second loss always holds the higher or equal
  // score, and that is the best stored at the end.
  EXPECT_EQ(g.app->prefs().getInt("G_8_High_Score"), s.scoreAtSecondLoss);
  EXPECT_EQ(g.app->screen().orientation, Orientation::Portrait);
  std::vector<std::string> events;
  for (const auto& e : g.app->analytics().events()) events.push_back(e.name + ":" + e.value);
  // Other events may be logged as well. Only these two are required.
  EXPECT_THAT(events, ::testing::IsSupersetOf({"level_start:Bristo", "level_end:Game"}));
  EXPECT_EQ(s.mostBullets, GEightPlayerController::kBulletPool) << "the gun filled its pool";
  // The flat variant shows its mask, while the stereo one runs the kit and has to stop it on
  // leaving.
  if (std::string(GetParam()) == "8.1") {
    EXPECT_TRUE(s.flatMaskShown);
  } else {
    EXPECT_TRUE(s.kitRunning);
    EXPECT_FALSE(StereoKit::of(*g.app).running()) << "the kit stops before the hub comes back";
  }
}

TEST_P(WaypointScene, AFirstTimePlayerSurvivesTheFirstHalfMinute) {
  WaypointGame g(GetParam());
  ASSERT_EQ(g.error, "");
  // No bot here: nobody aims or shoots for thirty seconds. The waves have to be gentle enough for
  // that, and the SpawnCount check makes sure there was something to survive.
  g.start();
  g.runFor(30);
  EXPECT_GT(g.player()->Health, 0);
  EXPECT_FALSE(g.shown("Game/GameOver"));
  EXPECT_GT(g.spawner()->SpawnCount, 0) << "a wave came";
}

INSTANTIATE_TEST_SUITE_P(Variants, WaypointScene, ::testing::Values("8", "8.1"));

}  // namespace
}  // namespace gz::test
