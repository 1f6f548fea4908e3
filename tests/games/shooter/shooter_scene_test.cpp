// The real scenes "1" (stereo) and "1.1" (flat) played through headless by a bot that looks
// as a person would: start, kills, a loss, a continue paid with gems it shot, home. Its looks
// are the demo scripts; the demo test replays them through the binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/boot.h"
#include "engine/xr/xr.h"
#include "games/shooter/player.h"
#include "games/shooter/shooter_bot.h"
#include "games/shooter/shooter_fixture.h"
#include "shared/bullet.h"
#include "support/assets.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

/// What happened in one played run.
struct Story {
  double started = -1, lost = -1, continued = -1, lostAgain = -1, home = -1;
  int killsAtLoss = 0, killsAtSecondLoss = 0, gemsAtLoss = 0, gemsAfterContinue = 0;
  int bestAfterLoss = 0;
  int mostEnemies = 0, mostBullets = 0;
  bool flatMaskShown = false, kitRunning = false;
};

class ShooterScene : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    app = makeApp(dir.appOptionsWithShippedAssets());
    ASSERT_EQ(app->scenes().loadNow(GetParam()), "");
  }

  template <class T>
  int live() {
    int n = 0;
    std::vector<T*> found;
    for (Object* r : app->world().roots()) {
      found.clear();
      r->getAllInChildren(found, true);
      n += int(found.size());
    }
    return n;
  }

  /// Plays: start, hunt until gemsWanted gems are in the wallet (and kills at least
  /// killsWanted), look away until a flyer gets through, continue, hunt for huntAfter seconds,
  /// look away again, then home. reaction: seconds between the bot's decisions.
  Story play(ShooterBot& bot, int gemsWanted, int killsWanted, double huntAfter,
             double reaction = 0) {
    Story s;
    enum Phase { Menu, Hunt, Away, Continue, HuntMore, AwayAgain, Home, Done } phase = Menu;
    EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error();
    double nextDecision = 0;
    for (int frame = 0; frame < 60 * 900 && phase != Done; ++frame) {
      const double t = app->time().time;
      GOneGameController* gc = bot.game();
      if (!gc && phase != Home) {
        ADD_FAILURE() << "the game left at " << t;
        break;
      }
      const auto& d = GOneEnemySpawner::difficulty(*app);
      bool ok = true;
      switch (phase) {
        case Menu:
          if (bot.shown("Game/Menu")) ok = bot.look("Game/Menu/Start");
          if (d.AllowSpawn) s.started = t, phase = Hunt;
          break;
        case Hunt:
        case HuntMore:
          if (t >= nextDecision) {
            nextDecision = t + reaction;
            if (const std::string at = bot.hunt(); !at.empty()) ok = bot.look(at);
          }
          if (phase == Hunt && gc->gems - 420 >= gemsWanted && gc->Kill >= killsWanted)
            ok = bot.look(ShooterBot::kAway), phase = Away;
          if (phase == HuntMore && t >= s.continued + huntAfter)
            ok = bot.look(ShooterBot::kAway), phase = AwayAgain;
          if (bot.shown("Game/GameOver")) {  // lost while hunting: count it as the loss
            if (phase == Hunt)
              phase = Away;
            else
              phase = AwayAgain;
          }
          break;
        case Away:
          if (bot.shown("Game/GameOver")) {
            s.lost = t;
            s.killsAtLoss = gc->Kill;
            s.gemsAtLoss = gc->gems - 420;
            s.bestAfterLoss = app->prefs().getInt("G_2_Max_Kill");
            ok = bot.look("Game/GameOver/Continue");
            phase = Continue;
          }
          break;
        case Continue:
          if (!bot.shown("Game/GameOver")) {
            s.continued = t;
            s.gemsAfterContinue = gc->gems - 420;
            phase = HuntMore;
          }
          break;
        case AwayAgain:
          if (bot.shown("Game/GameOver")) {
            s.lostAgain = t;
            s.killsAtSecondLoss = gc->Kill;
            ok = bot.look("Game/GameOver/Home");
            phase = Home;
          }
          break;
        case Home:
          if (app->scenes().activeSceneName() == "Home") s.home = t, phase = Done;
          break;
        case Done:
          break;
      }
      if (!ok) {
        ADD_FAILURE() << bot.error();
        break;
      }
      if (frame % 30 == 0 && phase != Home && phase != Done) {
        s.mostEnemies = std::max(s.mostEnemies, live<GOneEnemy>());
        s.mostBullets = std::max(s.mostBullets, live<GOneBulletController>());
        if (gc && gc->MaskPage) s.flatMaskShown |= gc->MaskPage->activeSelf();
        if (StereoKit* k = app->module<StereoKit>()) s.kitRunning |= k->running();
      }
      app->frame(1.0f / 60);
    }
    return s;
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_P(ShooterScene, APersonScoresLosesContinuesWithShotGemsAndGoesHome) {
  ShooterBot bot(*app);
  const Story s = play(bot, 5, 20, 20);
  // The bot's looks are the scene's demo script: GAZEHUB_WRITE_SHOOTER_DEMO=assets/demo
  // writes them there.
  if (const char* out = std::getenv("GAZEHUB_WRITE_SHOOTER_DEMO"))
    std::ofstream(std::string(out) + "/" + GetParam() + ".json") << bot.script();
  ASSERT_GT(s.started, 8) << "the start button takes a countdown and three seconds of gaze";
  ASSERT_GT(s.lost, s.started) << "never lost";
  EXPECT_GE(s.killsAtLoss, 20);
  EXPECT_GE(s.gemsAtLoss, 5) << "gems shot in play are in the wallet";
  EXPECT_EQ(s.bestAfterLoss, s.killsAtLoss);
  ASSERT_GT(s.continued, s.lost);
  EXPECT_EQ(s.gemsAfterContinue, s.gemsAtLoss - 5);
  ASSERT_GT(s.lostAgain, s.continued);
  EXPECT_GT(s.killsAtSecondLoss, s.killsAtLoss) << "kills carry on after a continue";
  EXPECT_GT(s.home, s.lostAgain);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420 + s.gemsAfterContinue);
  EXPECT_EQ(app->prefs().getInt("G_2_Max_Kill"), s.killsAtSecondLoss);
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  // Reported as the shooter's slot at the start, and by the game object's name at the end.
  std::vector<std::string> events;
  for (const auto& e : app->analytics().events()) events.push_back(e.name + ":" + e.value);
  EXPECT_THAT(events, ::testing::IsSupersetOf({"level_start:Tavelo", "level_end:Game"}));
  EXPECT_LE(s.mostEnemies, 20);
  EXPECT_LE(s.mostBullets, 20);
  EXPECT_GE(s.mostBullets, 20) << "the gun filled its pool";
  if (std::string(GetParam()) == "1.1") {
    EXPECT_TRUE(s.flatMaskShown);
  } else {
    EXPECT_TRUE(s.kitRunning);
    EXPECT_FALSE(StereoKit::of(*app).running()) << "the kit stops before the hub comes back";
  }
}

TEST_P(ShooterScene, ASlowFirstTimePlayerSurvivesTheFirstHalfMinuteAndItGetsHarder) {
  ShooterBot bot(*app);
  const Story s = play(bot, 1000, 1000, 0, /*reaction=*/1.5);
  ASSERT_GT(s.started, 0);
  ASSERT_GT(s.lost, 0) << "a slow player loses in the end";
  EXPECT_GT(s.lost - s.started, 30);
  EXPECT_GT(GOneEnemySpawner::difficulty(*app).EnemySpeed, 5);
}

INSTANTIATE_TEST_SUITE_P(Variants, ShooterScene, ::testing::Values("1", "1.1"));

}  // namespace
}  // namespace gz::test
