// Scripted runs of both scene files with input-file actions: the countdown, the main menu,
// slicing to the music, a loss, a continue that keeps the score (and one that cannot be paid),
// a restart from 0, and the way home; plus the beat the boxes keep.
#include "app/demo.h"
#include "app/input_script.h"
#include "games/rhythm/rhythm_fixture.h"
#include "hub/home_controller.h"
#include "support/assets.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

// Drives one script in stages: each play call continues where the last one stopped, so a test can
// check the scene and change the spawner between two timed actions.
class RhythmFlow : public RhythmScene {
 protected:
  /// Plays script (an input file's text) up to game time t.
  void play(const std::string& script, double t) {
    // The script is parsed on the first call only. Later calls keep the existing player and its
    // place in the script, so their script text has no effect until player_ is reset.
    if (!player_) {
      std::vector<InputAction> actions;
      std::string error;
      ASSERT_TRUE(parseInputScript(script, actions, error)) << error;
      player_ = std::make_unique<DemoPlayer>(*app, std::move(actions));
    }
    // Adding up steps of 1/60 can land a hair below t: 5.2 s is 312 frames, and without the small
    // tolerance a rounding error could run a 313th.
    std::string error;
    while (app->time().time < t - 1e-6) ASSERT_TRUE(player_->frame(kDt, error)) << error;
  }
  // It works on *app, so it must go before the app does. Being a member of the derived class, it
  // is destroyed before the fixture's app when a test ends.
  std::unique_ptr<DemoPlayer> player_;
};

// Times are game seconds. Seven gems pay for one continue at five and leave two, so the second
// look at Continue must fail and the script moves on to Restart. The last look has no end, so it
// waits for the third loss.
const char* kScript = R"([
  {"at": 0, "gyro": [0.7071, 0, 0, 0.7071]},
  {"at": 1.0, "call": "Game#GThreeGameController.AddGem", "arg": 7},
  {"at": 5.6, "look": "Game/MainMenu/Start"},
  {"at": 9.0, "look": null},
  {"at": 26.0, "look": "Game/GameOverMenu/Continue"},
  {"at": 30.0, "look": null},
  {"at": 36.0, "look": "Game/GameOverMenu/Continue"},
  {"at": 40.0, "look": "Game/GameOverMenu/Restart"},
  {"at": 44.0, "look": "Game/GameOverMenu/Home"}
])";

TEST_F(RhythmFlow, BothVariantsPlayLoseContinueRestartAndGoHome) {
  for (const char* scene : {"3.1", "3"}) {
    SCOPED_TRACE(scene);
    // Drops the player of the previous pass before open replaces the app it was built on; the next
    // play call then parses the script from its beginning.
    player_.reset();
    open(scene);
    // Read before play, so the high score checks below hold whether or not the store already has a
    // score.
    const int best = prefs().getInt(GThreePlayerController::HIGH_SCORE);
    EXPECT_EQ(player().HighScore, best);
    spawner().RampEvery = 0;
    play(kScript, 5.2);
    // The menu comes up between 5.2 and 5.5 s: at the first time the digit already reads 0 but the
    // menu is still hidden.
    EXPECT_EQ(find("Game/Countdown/Overlay/WaitingScreen/Digit")->get<Text>()->text, "0");
    EXPECT_FALSE(shown("Game/MainMenu"));
    play(kScript, 5.5);
    EXPECT_TRUE(shown("Game/MainMenu"));
    EXPECT_FALSE(game().StarGamePlay);
    EXPECT_FALSE(shared().AllowMove);
    // The look begins at 5.6, so the gaze completes near 8.6.
    play(kScript, 8.8);  // three seconds of gaze on Start
    EXPECT_TRUE(game().StarGamePlay);
    EXPECT_FALSE(shown("Game/MainMenu"));
    EXPECT_TRUE(shown("Game/Tutorial"));
    EXPECT_TRUE(shared().AllowMove);
    EXPECT_TRUE(player().MoveCommand);
    EXPECT_EQ(spawner().BlackChance, 10) << "a new run starts from the scene's black chance";
    // This has to follow the start, which sets the chance back to 10 and would overwrite an
    // earlier zero.
    spawner().BlackChance = 0;  // nothing to dodge until the loss below
    AudioSource& music = *find("Game/Sounds/Music")->get<AudioSource>();
    EXPECT_TRUE(music.playing);
    EXPECT_NE(std::string("music1 music2 music3").find(music.clip), std::string::npos);
    // Play began near 8.6, so six seconds of tutorial are over by about 14.6.
    play(kScript, 15.0);
    EXPECT_FALSE(shown("Game/Tutorial")) << "the tutorial shows for 6 s";
    // Centred, the player slices both lanes.
    play(kScript, 20.0);
    const int reached = player().Score;
    // Even the slowest loop, with 1.5 s to a beat, fits about seven spawn events between 8.6 and
    // 20 s, which leaves time for boxes still on their way.
    EXPECT_GE(reached, 5);
    EXPECT_EQ(text("Game/Scores/Left"), std::to_string(reached));

    spawner().BlackChance = 100;  // the next event holds a black box
    // Stops just before the script looks at Continue at 26, so the menu is checked before the gaze
    // can act on it.
    play(kScript, 25.8);
    ASSERT_TRUE(shown("Game/GameOverMenu"));
    const int lost = player().Score;
    EXPECT_GE(lost, reached);
    EXPECT_EQ(text("Game/GameOverMenu/ScoreValue"), std::to_string(lost));
    EXPECT_EQ(player().HighScore, std::max(lost, best));
    EXPECT_EQ(prefs().getInt(GThreePlayerController::HIGH_SCORE), std::max(lost, best));
    EXPECT_FALSE(find("Game/Spawner")->activeSelf());
    EXPECT_TRUE(music.playing) << "the music goes on";

    // Set while the run is stopped, before the gaze on Continue completes near 29, so no black box
    // ends the continued run before the checks.
    spawner().BlackChance = 0;
    play(kScript, 29.5);  // continue: 5 of the 7 gems
    EXPECT_FALSE(shown("Game/GameOverMenu"));
    EXPECT_EQ(game().GetGem(), 2);
    EXPECT_EQ(prefs().getInt("G_2_GMS"), 422);
    EXPECT_EQ(text("Game/Scores/Right"), std::to_string(lost)) << "continue keeps the score";
    EXPECT_TRUE(find("Game/Spawner")->activeSelf());
    EXPECT_TRUE(shared().AllowMove);

    play(kScript, 30.0);
    spawner().BlackChance = 100;
    play(kScript, 35.8);
    ASSERT_TRUE(shown("Game/GameOverMenu"));
    // The gaze has lasted 3.8 s, longer than the three it needs, so it is the lack of gems that
    // keeps the menu open.
    play(kScript, 39.8);  // 2 gems: continue does nothing
    EXPECT_TRUE(shown("Game/GameOverMenu"));
    EXPECT_EQ(game().GetGem(), 2);
    spawner().BlackChance = 0;
    play(kScript, 43.5);  // restart
    EXPECT_FALSE(shown("Game/GameOverMenu"));
    EXPECT_EQ(player().Score, 0) << "a restart counts from 0";
    EXPECT_EQ(text("Game/Scores/Left"), "0");
    spawner().BlackChance = 100;
    // The look at Home starts at 44, before the menu is back. Twelve seconds leave time for the
    // loss, the three second gaze and the scene change.
    play(kScript, 56.0);
    EXPECT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  }
}

TEST_F(RhythmFlow, BoxesComeOnTheBeatOfTheChosenLoop) {
  open("3.1", 11);
  until(5.5);
  game().StartGameButton(false);
  const float beat = spawner().Beat;
  const std::string clip = find("Game/Sounds/Music")->get<AudioSource>()->clip;
  // Each loop has its own seconds per beat, and the test accepts whichever loop the seed picks.
  const float want = clip == "music1" ? 1.2f : clip == "music2" ? 1.5f : 1.0f;
  EXPECT_FLOAT_EQ(beat, want) << clip;
  // Count spawn events over a minute of play: one per beat, without drift.
  spawner().BlackChance = 0;
  spawner().RampEvery = 0;
  const int before = spawner().SpawnEvents;
  const double start = app->time().time;
  until(start + 60.0);
  // A minute holds about 50, 40 or 60 events for beats of 1.2, 1.5 and 1.0 s. The tolerance of one
  // covers where the minute's edges fall between beats.
  EXPECT_NEAR(spawner().SpawnEvents - before, int(60.0f / beat), 1);
}

TEST_F(RhythmFlow, TheBackKeyLeadsHomeInTheFlatVariant) {
  open("3.1");
  until(1.0);
  // At one second the first countdown is still running, so the key works before any menu is open.
  app->input().setKey("escape", true);
  app->frame(kDt);
  app->frame(kDt);
  app->input().setKey("escape", false);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

TEST_F(RhythmFlow, ClassWideValuesOutliveTheScene) {
  open("3.1");
  until(0.1);
  // The spawner's field reaches the shared speed only when frames run, hence the short wait before
  // the check.
  spawner().KelmitSpeed = 14;
  until(0.2);
  EXPECT_FLOAT_EQ(shared().Speed, 14);
  shared().AllowMove = true;
  // The shared values stay with the app, and loadNow runs no frame, so the old 14 is still there
  // until the new spawner writes its own 10.
  ASSERT_EQ(app->scenes().loadNow("3"), "");
  EXPECT_TRUE(shared().AllowMove);
  EXPECT_FLOAT_EQ(shared().Speed, 14) << "until the new spawner's first frame";
  until(0.5);
  EXPECT_FLOAT_EQ(shared().Speed, 10);
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST(RhythmDemos, BothDemosPlayThroughTheBinaryToTheHub) {
  TempDir dir;
  for (const char* scene : {"3", "3.1"}) {
    // Each scene gets its own store, so gems and scores from the first run cannot affect the
    // second. At 60 frames a second, 4000 frames are about 67 s.
    const RunResult r = runGazehub(std::string("run ") + scene + " --quiet --frames 4000 --prefs " +
                                   dir.file(std::string(scene) + ".sqlite") + " --input " +
                                   shippedAssets() + "/demo/" + scene + ".json");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scene=Home"), std::string::npos) << scene << ": " << r.output;
  }
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST_F(RhythmScene, TheHubCardOpensEitherVariantAndPlayLeadsBackHome) {
  open("Home");
  until(0.2);
  struct Visit {
    bool stereo;
    const char* scene;
  } visits[] = {{false, "3.1"}, {true, "3"}};
  // Both visits use the same app: the second starts from the hub that the first one returned to,
  // so its dialogs are closed again.
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.scene);
    find("Canvas/DailyBonusDialog")->setActive(false);
    find("Canvas/StartPage")->setActive(false);
    HomeController* home = find("Canvas/Home")->get<HomeController>();
    home->PlayFreeButtonAction("3");
    ASSERT_TRUE(shown("Canvas/OpenWithDialog"));
    if (v.stereo)
      home->LoadCardboardScene();
    else
      home->LoadScene();
    const double t0 = app->time().time;
    while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5) app->frame(kDt);
    ASSERT_EQ(app->scenes().activeSceneName(), v.scene);
    EXPECT_EQ(AllMaster::master(*app)->SDK, v.stereo ? 0 : 1);
    until(app->time().time + 5.5);
    ASSERT_TRUE(shown("Game/MainMenu"));
    game().StartGameButton(false);
    until(app->time().time + 5);
    // Five seconds hold three beats of even the slowest loop, at 1.5, 3.0 and 4.5 s.
    EXPECT_GT(spawner().SpawnEvents, 2) << "the boxes come";
    game().ExitButton();
    app->frame(kDt);
    ASSERT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
    app->frame(kDt);
    EXPECT_TRUE(shown("Canvas/HomePage"));
  }
}

}  // namespace
}  // namespace gz::test
