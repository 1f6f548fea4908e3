// The real scenes "6" (stereo) and "6.1" (flat) played through headless by a pilot: start,
// a long first flight for rings, a crash, a continue paid with those rings, a second crash,
// home. Its tilts and looks are the demo scripts; the demo test replays them through the
// binary. Record them again with GAZEHUB_WRITE_STAGE_DEMO=assets/demo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "games/stage/stage_bot.h"
#include "games/stage/stage_fixture.h"

namespace gz::test {
namespace {

// Times are in game seconds and stay -1 when the pilot never gets that far, which fails the time
// checks in the test. Gem counts leave out the 420 the wallet starts from.
struct Story {
  double started = -1, lost = -1, continued = -1, lostAgain = -1, home = -1;
  int gemsAtLoss = 0, gemsAfterContinue = 0, scoreAtLoss = 0, scoreAtSecondLoss = 0;
  float farthest = 0;  // largest |coordinate| of the craft
};

class StageStory : public StageScene, public ::testing::WithParamInterface<const char*> {
 protected:
  // Steps through the phases in order, one frame per turn, and leaves when the hub is active, the
  // pilot reports an error or 18000 frames have passed. A phase that never ends therefore shows up
  // as missing times, not as a hang.
  Story play(StageBot& bot) {
    Story s;
    enum Phase { Menu, Collect, Crash, Continue, Again, CrashAgain, Home, Done } phase = Menu;
    EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error;
    double flightStart = 0;
    for (int i = 0; i < 60 * 300 && phase != Done; ++i) {
      const double t = app->time().time;
      // Looked at before the player is fetched, so the loop ends without touching the game's
      // player once the hub is active.
      if (app->scenes().activeSceneName() == "Home") {
        s.home = t;
        phase = Done;
        break;
      }
      GSixPlayerController* p = bot.player();
      // NAN stands for no ring ahead; the flight phases then steer at the craft's own x and so
      // hold their lane.
      const float ring = phase == Collect || phase == Again ? bot.ringAhead() : NAN;
      switch (phase) {
        case Menu:
          if (bot.shown("Game/Lobby/Menu")) bot.look("Game/Lobby/Menu/Start");
          if (p->GameRunning) phase = Collect, s.started = flightStart = t, bot.look("");
          break;
        case Collect:
        case Again: {
          bot.tilt(bot.steer(std::isnan(ring) ? p->object().position().x : ring, true));
          // The first flight must bring at least five gems, the price of the continue, and last
          // over 40 s: with six gems at 39 s it flies on. The second needs only 15 s, counted from
          // the continue because flightStart is set again there.
          const bool enough =
              phase == Collect ? p->gems - 420 >= 5 && t - flightStart > 40 : t - flightStart > 15;
          if (enough) phase = phase == Collect ? Crash : CrashAgain;
          if (!p->GameRunning) ADD_FAILURE() << "crashed while dodging at " << t;
          break;
        }
        case Crash:
        case CrashAgain: {
          // From here it aims at a pillar, or at x = 0 while none is ahead.
          const float x = bot.pillarAhead();
          bot.tilt(bot.steer(std::isnan(x) ? 0 : x, false));
          if (!p->GameRunning) {
            bot.tilt(0);
            if (phase == Crash) {
              // Taken in the frame the crash is seen, before the gaze can buy a continue, so this
              // is the gem count before payment.
              s.lost = t, s.gemsAtLoss = p->gems - 420, s.scoreAtLoss = int(p->Score);
              phase = Continue;
              bot.look("Game/Lobby/GameOver/Continue");
            } else {
              s.lostAgain = t, s.scoreAtSecondLoss = int(p->Score);
              phase = Home;
              bot.look("Game/Lobby/GameOver/Home");
            }
          }
          break;
        }
        case Continue:
          if (p->GameRunning) {
            s.continued = flightStart = t, s.gemsAfterContinue = p->gems - 420;
            bot.look("");
            phase = Again;
          }
          break;
        default:
          break;
      }
      // Outside the switch, so this leaves the frame loop.
      if (!bot.error.empty()) break;
      const Vec3 q = p->object().position();
      s.farthest = std::max({s.farthest, std::abs(q.x), std::abs(q.y), std::abs(q.z)});
      frames(1);
    }
    EXPECT_EQ(bot.error, "");
    return s;
  }
};

TEST_P(StageStory, APilotFliesLosesContinuesAndGoesHome) {
  open(GetParam());
  StageBot bot(*app);
  const Story s = play(bot);
  EXPECT_NEAR(s.started, 8.2, 0.5) << "5 s countdown, 3 s of gaze on the start button";
  EXPECT_GT(s.lost, s.started + 40) << "a long first flight";
  EXPECT_GE(s.gemsAtLoss, 5);
  EXPECT_GT(s.scoreAtLoss, 400 + 500) << "40 s of flight and five rings";
  EXPECT_NEAR(s.continued, s.lost + 3, 0.3);
  EXPECT_EQ(s.gemsAfterContinue, s.gemsAtLoss - 5);
  EXPECT_GT(s.scoreAtSecondLoss, s.scoreAtLoss) << "the score carries on";
  EXPECT_NEAR(s.home, s.lostAgain + 3, 0.3);
  EXPECT_LT(s.farthest, 200) << "the craft stays near the origin";
  EXPECT_EQ(stored("G6_High_Score"), s.scoreAtSecondLoss);
  std::vector<std::string> events;
  for (const auto& e : app->analytics().events()) events.push_back(e.name + ":" + e.value);
  EXPECT_THAT(events, ::testing::IsSupersetOf({"level_start:Hestrel", "level_end:Game"}));
  // Writes nothing unless the variable is set. The folder must exist, as the stream makes none;
  // scene 6.1 gives 6.1.json.
  if (const char* out = std::getenv("GAZEHUB_WRITE_STAGE_DEMO")) {
    std::ofstream(std::string(out) + "/" + GetParam() + ".json") << bot.script();
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, StageStory, ::testing::Values("6", "6.1"));

}  // namespace
}  // namespace gz::test
