// Flight rules on the real scenes: score by time and rings, the crash and the best score, the
// world colour, continuing for 5 gems, leaving mid-flight, the countdown, and the head
// tracking that a flight switches off in each variant.
#include <set>

#include "engine/xr/xr.h"
#include "games/stage/stage_fixture.h"
#include "vr/gyro_controller.h"

namespace gz::test {
namespace {

// Drives the loaded flight scenes through the controllers' own entry points and then reads back
// the fields, stored values and scene objects. A test normally calls fly, steps frames to build up
// time and score, and injects ring or pillar contacts by hand, so that the outcome doesn't depend
// on where the craft happens to be. All of them share the fixture's gc and pc, which open fills in
// again whenever it loads a scene.
class StageFlight : public StageScene {
 protected:
  /// The first flight, on an empty stage.
  void fly(const char* scene = "6.1", int storedGems = 0, int best = 0) {
    // The stored values go in before the scene loads. The stage is emptied before the countdown
    // runs, and StartGame comes last because toMenu has to finish the countdown first.
    open(scene, storedGems, best);
    clearPillars();
    clearRings();
    toMenu();
    gc->StartGame();
  }
  /// A ring of the stage entering the craft's trigger.
  void takeRing(int cell = 4) {
    GameSixCellController* c = cells()[size_t(cell)];
    // The ring may already be hidden and its collider is off after clearRings, so it is shown
    // again and the trigger handler is called directly.
    c->Ring->setActive(true);
    pc->OnTriggerEnter(*c->Ring->get<SphereCollider>());
  }
  /// A pillar meeting the craft.
  void hitPillar() {
    // The handler gets just the object that was hit. This works although clearPillars has switched
    // the pillar's collider off.
    Collision hit;
    hit.object = cells()[0]->Pillers[0].get();
    pc->OnCollisionEnter(hit);
  }
  std::string scoreText() { return pc->GameScoreView->text; }
};

TEST_F(StageFlight, TimeScoresTenASecondAndEachRingAHundred) {
  fly("6.1", 430);
  // 0.125 is exact in binary, so 80 frames sum to 10 s without rounding and the float score can be
  // compared with ==.
  frames(80, 0.125f);  // 10 s in frames the score adds up exactly
  EXPECT_EQ(pc->Score, 100);
  EXPECT_EQ(scoreText(), "100");
  // Another 0.375 s brings the score to 103.75, shown as 103. The ring then makes it 203.75, and
  // one more frame adds 1.25 for exactly 205.
  frames(3, 0.125f);
  EXPECT_EQ(scoreText(), "103") << "the shown score is the truncated running score";
  takeRing();
  EXPECT_FALSE(cells()[4]->Ring->activeSelf()) << "a taken ring hides";
  EXPECT_EQ(pc->Score, 203.75f);
  EXPECT_EQ(find("Game/Player/Hud/Gems")->get<TextMesh>()->text, "11") << "shown at once";
  EXPECT_EQ(stored("G_2_GMS"), 430) << "the wallet is written at the crash";
  frames(1, 0.125f);
  EXPECT_EQ(scoreText(), "205");
  hitPillar();
  EXPECT_EQ(stored("G_2_GMS"), 431);
}

TEST_F(StageFlight, CrashEndsTheFlightInTheLobbyOnce) {
  fly("6.1", 430);
  frames(16, 0.125f);
  // Sixteen frames of 0.125 s are 2 s, hence the 20 on the game-over board below.
  const Vec3 lobby = pc->LobbyPosition;
  hitPillar();
  EXPECT_FALSE(pc->GameRunning);
  EXPECT_EQ(craft(), lobby);
  EXPECT_EQ(body().velocity(), Vec3(0));
  EXPECT_FALSE(find("Game/Player/Craft")->activeSelf());
  EXPECT_TRUE(find("Game/Lobby/GameOver")->activeSelf());
  EXPECT_GT(find("Game/Lobby/Blast")->get<ParticleSystem>()->particleCount(), 0);
  EXPECT_EQ(find("Game/Lobby/GameOver/Score")->get<TextMesh>()->text, "20");
  auto* sfx = find("Game/Player/Sfx")->get<AudioSource>();
  const int shots = sfx->oneShotCount;
  hitPillar();  // a second contact with no flight on
  EXPECT_EQ(sfx->oneShotCount, shots);
  // Half a second of physics would reveal a force still queued from the flight, which the velocity
  // check right after the crash can't see.
  frames(30);
  EXPECT_EQ(craft(), lobby) << "no push is left over";
}

TEST_F(StageFlight, BestScoreIsRewrittenOnlyWhenBeaten) {
  struct Case {
    float seconds;
    int stored;  // after the crash; the store was set to 7 behind the game's back
  };
  // At 10 points a second, 4.0 s only equals the best of 40, so the planted 7 survives. 4.125 s is
  // 33 frames and 41.25 points, stored as 41.
  for (const Case k : {Case{4.0f, 7}, Case{4.125f, 41}}) {
    fly("6.1", 430, 40);
    ASSERT_EQ(pc->HighScore, 40);
    // The planted 7 differs from the best held in memory, so even rewriting an unchanged 40 would
    // show up.
    app->prefs().setInt("G6_High_Score", 7);
    frames(int(k.seconds / 0.125f), 0.125f);
    hitPillar();
    EXPECT_EQ(stored("G6_High_Score"), k.stored) << k.seconds << " s";
    EXPECT_EQ(find("Game/Lobby/GameOver/Best")->get<TextMesh>()->text,
              std::to_string(std::max(40, int(k.seconds * 10))));
  }
}

TEST_F(StageFlight, WorldColourHasTwoFixedChannelsAndOneBetween) {
  open("6.1");
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < 300; ++i) {
    pc->StartGame(false);
    const Color c = pc->WorldColor;
    const float ch[3] = {c.r, c.g, c.b};
    int lo = -1, hi = -1;
    for (int k = 0; k < 3; ++k) {
      // The index guards matter when the in-between channel lands on an end value: the first match
      // takes the role and the other channel is left over as the third.
      if (ch[k] == 117.0f / 255 && lo < 0)
        lo = k;
      else if (ch[k] == 202.0f / 255 && hi < 0)
        hi = k;
    }
    ASSERT_TRUE(lo >= 0 && hi >= 0 && lo != hi) << c.r << " " << c.g << " " << c.b;
    // The channel indices sum to 3, so subtracting the two found leaves the remaining one: lo 0
    // and hi 2 give 1. The assertion above keeps this index in range.
    const float third = ch[3 - lo - hi];
    ASSERT_TRUE(third >= 117.0f / 255 && third <= 202.0f / 255);
    ASSERT_EQ(c.a, 1);
    pairs.insert({lo, hi});
    ASSERT_EQ(Materials::of(*app).get(pc->WorldMat).color, c) << "the stage wears it";
  }
  EXPECT_EQ(pairs.size(), 6u) << "every ordered pair of channels occurs";
}

TEST_F(StageFlight, ContinueKeepsScoreColourAndStageAndCostsFiveGems) {
  fly("6.1", 430);
  frames(90);
  takeRing();
  frames(200);  // past a wrap: the stage has moved on
  hitPillar();
  ASSERT_EQ(stored("G_2_GMS"), 431);
  const float score = pc->Score;
  const Color colour = pc->WorldColor;
  std::vector<Vec3> places;
  // Positions are copied before resuming, and no frame runs until they are compared, so exact
  // equality is fair.
  for (GameSixCellController* c : cells()) places.push_back(c->object().position());
  auto* music = find("Game/Player/Music")->get<AudioSource>();
  const int plays = music->playCount;

  gc->ResumeGame();
  EXPECT_TRUE(pc->GameRunning);
  EXPECT_EQ(pc->Score, score);
  EXPECT_EQ(pc->WorldColor, colour);
  EXPECT_EQ(craft(), pc->StartingPoint);
  EXPECT_FALSE(find("Game/Lobby/GameOver")->activeSelf());
  // 431 less the price of 5. The display runs 420 below the stored number, so 426 shows as 6.
  EXPECT_EQ(stored("G_2_GMS"), 426);
  EXPECT_EQ(find("Game/Player/Hud/Gems")->get<TextMesh>()->text, "6");
  EXPECT_EQ(music->playCount, plays + 1) << "new music for the flight";
  std::vector<Vec3> now;
  for (GameSixCellController* c : cells()) now.push_back(c->object().position());
  EXPECT_EQ(now, places);
  frames(3);
  EXPECT_NEAR(body().velocity().z, 24, 0.01f) << "pushed again from rest";
  // A second crash writes the wallet again, which would bring the 5 gems back if the flight still
  // held the old count.
  hitPillar();
  EXPECT_EQ(stored("G_2_GMS"), 426) << "the price stays spent";
}

TEST_F(StageFlight, ContinueWithFewerThanFiveGemsDoesNothing) {
  // 424 stored counts as 4 gems, one short of the price.
  fly("6.1", 424);
  frames(30);
  hitPillar();
  gc->ResumeGame();
  EXPECT_FALSE(pc->GameRunning);
  EXPECT_TRUE(find("Game/Lobby/GameOver")->activeSelf());
  EXPECT_EQ(stored("G_2_GMS"), 424);
}

TEST_F(StageFlight, LeavingMidFlightStoresNothing) {
  fly("6.1", 430);
  frames(60);
  // Two rings and a second of flight are worth about 210 points, so a best score stored on leaving
  // would be plainly non-zero.
  takeRing();
  takeRing(5);
  app->input().setKey("escape", true);
  frames(2);
  app->input().setKey("escape", false);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_EQ(stored("G_2_GMS"), 430) << "that flight's rings never reach the wallet";
  EXPECT_EQ(stored("G6_High_Score"), 0);
}

TEST_F(StageFlight, OneLongFrameStillEndsTheCountdown) {
  // Uses open instead of fly, because toMenu would run the countdown out in small steps.
  open("6.1");
  frames(1, 0.5f);
  EXPECT_EQ(gc->StartTimerView->text, "5");
  frames(1, 9.0f);
  EXPECT_FALSE(gc->ShowStartTimer);
  EXPECT_EQ(gc->StartTimerView->text, "0");
  EXPECT_TRUE(find("Game/Lobby/Menu")->activeSelf());
  EXPECT_FALSE(find("Game/Lobby/Waiting")->activeSelf());
  ASSERT_TRUE(gc->Mask);
  EXPECT_TRUE(gc->Mask->activeSelf());
}

TEST_F(StageFlight, TutorialShowsForTwoSecondsAtEveryStart) {
  fly();
  Object* tutorial = find("Game/Player/Tutorial");
  EXPECT_TRUE(tutorial->activeSelf());
  // 100 frames are about 1.67 s and 130 about 2.17 s, so the two checks bracket the two-second
  // limit.
  frames(100);
  EXPECT_TRUE(tutorial->activeSelf());
  frames(30);
  EXPECT_FALSE(tutorial->activeSelf());
}

TEST_F(StageFlight, TiltSlidesAndRollsTheCraftAndTheCameraStaysWithIt) {
  fly();
  frames(30);
  const Vec3 before = craft();
  app->input().acceleration = Vec3(0.3f, 0, -0.95f);
  frames(30);
  EXPECT_GT(craft().x - before.x, 5) << "tilting right slides right";
  EXPECT_NEAR(craft().y, before.y, 1e-3f) << "a rolled craft still slides level, not down";
  EXPECT_NEAR(body().velocity().z, 24, 0.01f) << "steering never changes the forward speed";
  const float roll = eulerAngles(pc->object().rotation()).z;
  // Euler angles come back in 0 to 360, so a roll of -3.75 degrees reads as 356.25.
  EXPECT_NEAR(roll, 360 - 3.75f, 0.01f) << "player roll: 0.25 x 0.3 x -50 degrees";
  EXPECT_NEAR(eulerAngles(pc->AirCraft->rotation()).z, 360 - 13.5f, 0.01f);
  // Unclamped, a tilt of 5 would roll the player by 0.25 x 5 x 50 = 62.5 degrees; the limits
  // checked below are 35 for the player and 65 for the craft.
  app->input().acceleration = Vec3(5, 0, 0);  // far past the clamps
  frames(5);
  EXPECT_NEAR(eulerAngles(pc->object().rotation()).z, 360 - 35, 0.01f);
  EXPECT_NEAR(eulerAngles(pc->AirCraft->rotation()).z, 360 - 65, 0.01f);
}

// Whatever the layout drawn, no pillar stands in the first seconds of a straight take-off, and
// a held tilt keeps the craft above the floor until the stage wraps it forward.
TEST_F(StageFlight, TheTakeOffIsClearAndASteadyTiltHoldsTheHeight) {
  for (const uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(seed);
    // The scene is loaded by hand because open takes no seed and fly would remove the pillars
    // being tested. gc and pc are stale from here until they are looked up again.
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = seed;
    app = makeApp(o);
    ASSERT_EQ(app->scenes().loadNow("6.1"), "");
    frames(1);
    gc = find("Game")->get<GSixGameController>();
    pc = find("Game/Player")->get<GSixPlayerController>();
    toMenu();
    gc->StartGame();
    frames(90);  // a second and a half straight ahead
    EXPECT_TRUE(pc->GameRunning) << "crashed at take-off";
  }
  fly();
  app->input().acceleration = Vec3(0.4f, 0, -0.9f);
  // Height is checked after every frame, so a brief dip can't be hidden by a later recovery.
  for (int i = 0; i < 4 * 60; ++i) {
    frames(1);
    ASSERT_GT(craft().y, 10.4f) << "sinking at " << i / 60.0 << " s";
  }
}

TEST_F(StageFlight, FlightSwitchesHeadTrackingOffAndTheCrashOn) {
  for (const char* scene : {"6.1", "6"}) {
    SCOPED_TRACE(scene);
    fly(scene);
    frames(10);
    const bool flat = std::string(scene) == "6.1";
    // The two trackers have different types, so both are cast to Component to give the conditional
    // one common type.
    Component* tracker =
        flat ? static_cast<Component*>(pc->GYC.get()) : static_cast<Component*>(pc->TPD.get());
    ASSERT_TRUE(tracker);
    EXPECT_FALSE(tracker->enabled());
    EXPECT_TRUE(tracker->object().rotation() == pc->object().rotation())
        << "the view looks along the craft";
    hitPillar();
    // Checked straight after the crash, before another frame lets the re-enabled tracker turn the
    // view.
    EXPECT_TRUE(tracker->enabled());
    EXPECT_TRUE(find("Game/Player/Head")->rotation() == identityQuat());
  }
}

}  // namespace
}  // namespace gz::test
