// The runner's rules, each driven alone in a small world on the game's real mover templates.
#include <cmath>

#include "engine/scene/scene_manager.h"
#include "games/runner/runner_fixture.h"

namespace gz::test {
namespace {

using LaneRunner = RunnerWorld;

// A run scores in two steps a frame, each adding MoveSpeed x dt, so the total is 2 x MoveSpeed x
// seconds whatever the frame length: 5 x 4 s gives 40, 12.5 x 2 s gives 50.
TEST_F(LaneRunner, BothStepsCountTwiceTheTrackSpeed) {
  struct Case {
    float moveSpeed, seconds, dt;
    int score;
  };
  for (const Case k : {Case{10, 10, 1.0f / 60, 200}, Case{10, 10, 1.0f / 30, 200},
                       Case{5, 4, 1.0f / 60, 40}, Case{12.5f, 2, 0.25f, 50}}) {
    SCOPED_TRACE(testing::Message() << k.moveSpeed << " for " << k.seconds << " s, dt " << k.dt);
    build(1);
    spawner->MoveSpeed = k.moveSpeed;
    game->StartGameButton();
    // Rounded, not cut: 10 s over a float 1/60 can come out just under 600, and a plain int
    // conversion would then lose a frame and its score.
    frames(int(std::lround(k.seconds / k.dt)), k.dt);
    EXPECT_NEAR(pc->ScoreKeeper, float(k.score), 0.01f);
    EXPECT_EQ(pc->Score, k.score);
    // Score is ScoreKeeper with the fraction cut off, so the two have to agree after each frame.
    EXPECT_EQ(pc->Score, int(std::trunc(pc->ScoreKeeper)));
    // The label shows the count of the scoring step, before the movement step's share.
    EXPECT_NEAR(std::stof(pc->ScoreViews[0]->text), float(k.score) - k.moveSpeed * k.dt, 1);
  }
}

// The limits are checked after every frame, not only at rest, so an overshoot that is pulled back
// a frame later still fails. The last case has no tilt in an uneven range: the runner stays at 0
// and is not drawn to the middle of the range.
TEST_F(LaneRunner, TiltSteersWithinMoveRangeAndNowhereElse) {
  struct Case {
    Vec2 range;
    float tilt, dt;
    float ends;  // where the runner comes to rest
  };
  for (const Case k :
       {Case{{-1.1f, 1.1f}, 0.6f, 1.0f / 60, 1.1f}, Case{{-1.1f, 1.1f}, -3, 1.0f / 60, -1.1f},
        Case{{-1.1f, 1.1f}, 40, 0.5f, 1.1f},  // a hard jolt over a long frame
        Case{{-0.5f, 2}, -1, 1.0f / 30, -0.5f}, Case{{-0.5f, 2}, 0, 1.0f / 60, 0}}) {
    SCOPED_TRACE(testing::Message() << "tilt " << k.tilt << " in [" << k.range.x << ", "
                                    << k.range.y << "], dt " << k.dt);
    build(1);
    pc->MoveRange = k.range;
    game->StartGameButton();
    app->input().acceleration = Vec3(k.tilt, 0, -1);
    for (int i = 0; i < 240; ++i) {
      frames(1, k.dt);
      const Vec3 p = player->position();
      ASSERT_GE(p.x, k.range.x) << "frame " << i;
      ASSERT_LE(p.x, k.range.y) << "frame " << i;
      // Steering is sideways only: the runner stays at the origin and the track's objects come to
      // it.
      ASSERT_EQ(p.y, 0);
      ASSERT_EQ(p.z, 0);
    }
    EXPECT_NEAR(player->position().x, k.ends, 1e-5f);
  }
  // One tilt step moves tilt x player Speed x frame time.
  build(1);
  // The expected step of 0.025 x Speed is an unclamped one, so this check holds only while it
  // stays inside the 1.1 m MoveRange, that is for a Speed below 44.
  game->StartGameButton();
  app->input().acceleration = Vec3(0.25f, 0, -1);
  frames(1, 0.1f);
  EXPECT_NEAR(player->position().x, 0.25f * pc->Speed * 0.1f, 1e-6f);
}

// The bounds on the shares are wide enough for random draws: with 3000 spawns a one-in-ten share
// strays by about 0.0055 (one standard deviation) and an even split by about 0.009, against the
// allowed 0.02 and 0.04.
TEST_F(LaneRunner, NineSpawnsInTenAreALoneWallAndTheGemNeverSharesItsLane) {
  int lone = 0, pairs = 0, left = 0;
  for (int i = 0; i < 3000; ++i) {
    // Reset hides what the last round sent out, so the counts below belong to this one spawn. No
    // frame runs in the loop, so nothing has moved and positions can be compared exactly with the
    // spawn points.
    spawner->Reset();
    spawner->Spawn();
    ASSERT_EQ(activeIn(spawner->Obstacles), 1) << "every spawn sends one wall";
    ASSERT_LE(activeIn(spawner->Diamonds), 1);
    const Object* wall = nullptr;
    const Object* gem = nullptr;
    for (const Ref<Object>& o : spawner->Obstacles)
      if (o->activeSelf()) wall = o.get();
    for (const Ref<Object>& o : spawner->Diamonds)
      if (o->activeSelf()) gem = o.get();
    const float x = wall->position().x;
    ASSERT_TRUE(x == -1 || x == 1) << "at a spawn point";
    EXPECT_EQ(wall->position().z, 30);
    left += x < 0 ? 1 : 0;
    if (!gem) {
      ++lone;
      continue;
    }
    ++pairs;
    // The fixture's lanes lie at x -1 and 1, so the other lane is the same x with its sign turned.
    ASSERT_EQ(gem->position().x, -x) << "the gem takes the other lane";
    EXPECT_EQ(gem->position().z, 30);
  }
  EXPECT_NEAR(pairs / 3000.0, 0.1, 0.02);
  EXPECT_EQ(lone + pairs, 3000);
  EXPECT_NEAR(left / 3000.0, 0.5, 0.04);
}

TEST_F(LaneRunner, PoolsRecycleTheOldestInListOrder) {
  for (int i = 0; i < 9; ++i) spawner->Spawn();
  // Whatever the draws, the walls came out 0, 1, 2, 3, 0, ...: all four are out.
  EXPECT_EQ(activeIn(spawner->Obstacles), 4) << "a pool of four never shows a fifth";
  // The sizes are still ObstacleCount and DiamondCount after nine spawns: a pool reuses its
  // objects and does not grow.
  ASSERT_EQ(spawner->Obstacles.size(), 4u);
  ASSERT_EQ(spawner->Diamonds.size(), 2u);
  for (const Ref<Object>& o : spawner->Obstacles) {
    // The tags are what tells a wall from a gem: RunnerBot::steer asks for "enemy" to decide
    // whether to dodge.
    EXPECT_EQ(o->tag(), "enemy");
    EXPECT_NE(o->get<GSevenMover>(), nullptr);
  }
  for (const Ref<Object>& o : spawner->Diamonds) EXPECT_EQ(o->tag(), "gem");
}

// Both 8 and 0.125 are exact in binary, so the travel is 1 a frame without rounding and the strict
// comparison with the gap is really put to the test. Travel reaches 2 on the second frame, spawns,
// and starts again from 0: five spawns in ten frames.
TEST_F(LaneRunner, ASpawnComesWhenTheTravelPassesTheGap) {
  spawner->SpawnGap = 1;
  spawner->MoveSpeed = 8;
  // The level's first frame put the spawner away, and it must be active to count travel.
  spawner->object().setActive(true);
  // 8 x 0.125 is exactly the gap: not above it, so every second frame spawns.
  int spawns = 0;
  for (int i = 0; i < 10; ++i) {
    // Hides the walls so that a spawn in the coming frame can be seen. The counted travel has to
    // survive this call, or the gap would never be passed.
    spawner->Reset();
    frames(1, 0.125f);
    spawns += activeIn(spawner->Obstacles) > 0 ? 1 : 0;
  }
  EXPECT_EQ(spawns, 5);
  spawner->SetSpawn(false);
  frames(20, 0.125f);
  EXPECT_EQ(spawner->Gaptracker, 0) << "no travel is counted while spawning is off";
  EXPECT_EQ(shared().Speed, 8) << "the class-wide speed follows MoveSpeed even so";
}

// At MoveSpeed 10, half a second (30 frames) brings the wall from 20 to 15. The frames before
// StartMoving and after StopMoving must leave it where it is.
TEST_F(LaneRunner, MoversMoveBackOnlyWhileAllowed) {
  Object* wall = ahead(spawner->Obstacles, 0, 20);
  frames(60);
  EXPECT_EQ(wall->position().z, 20) << "still before a run";
  spawner->StartMoving();
  frames(30);
  EXPECT_NEAR(wall->position().z, 15, 1e-3f);
  spawner->StopMoving();
  frames(30);
  EXPECT_NEAR(wall->position().z, 15, 1e-3f);
}

TEST_F(LaneRunner, AWallEndsTheRunAndStopsEverything) {
  // The best score has to be in the prefs before the world is built, because the runner reads it
  // at start. The prefs carry over into the new app.
  prefs().setInt("G7_High_Score", 3);
  build(1);
  EXPECT_EQ(pc->HighScore, 3) << "read at start";
  game->StartGameButton();
  EXPECT_TRUE(spawner->object().activeSelf());
  EXPECT_TRUE(hands->enabled());
  EXPECT_TRUE(fence->enabled());
  EXPECT_TRUE(run->isPlaying());
  EXPECT_FALSE(pointer->activeSelf());
  // Too far off to be met: it covers about 10 of its 40 m in the second below, so only the crash
  // can hide it.
  Object* gem = ahead(spawner->Diamonds, 0, 40);
  ahead(spawner->Obstacles, 1, 6);
  frames(60);  // 10 m/s: it meets the runner within the second
  ASSERT_TRUE(gameOver->activeSelf());
  // The count goes on behind the panel (below): the panel keeps the score of the crash.
  const int score = std::stoi(pc->GameOverScore->text);
  EXPECT_GT(score, 10);
  EXPECT_LE(score, pc->Score);
  EXPECT_EQ(pc->GameOverHighScore->text, std::to_string(score));
  EXPECT_EQ(prefs().getInt("G7_High_Score"), score);
  EXPECT_EQ(activeIn(spawner->Obstacles) + activeIn(spawner->Diamonds), 0) << "all hidden";
  EXPECT_FALSE(gem->activeSelf());
  EXPECT_FALSE(shared().AllowMove);
  EXPECT_FALSE(spawner->object().activeSelf());
  EXPECT_TRUE(pointer->activeSelf());
  EXPECT_TRUE(viewer->activeSelf());
  EXPECT_FALSE(hands->enabled());
  EXPECT_FALSE(fence->enabled());
  EXPECT_FALSE(run->isPlaying());
  EXPECT_EQ(other->oneShotCount, 1) << "the crash";
  EXPECT_FALSE(pc->IsScoring);
  EXPECT_TRUE(pc->MoveCommand) << "steering stays on behind the panel";

  // Behind the panel the runner still steers and the movement step still counts: Speed a
  // second (once, not twice), while the panel and the live label keep the score of the crash.
  const float count = pc->ScoreKeeper;
  const std::string label = pc->ScoreViews[0]->text;
  // Two seconds behind the panel add 10 x 2 = 20 to the count. If the scoring step were still
  // running as well, it would be 40.
  app->input().acceleration = Vec3(0.5f, 0, -1);
  frames(120);
  EXPECT_GT(player->position().x, 1);
  EXPECT_NEAR(pc->ScoreKeeper, count + 20, 0.05f);
  EXPECT_EQ(pc->Score, int(std::trunc(pc->ScoreKeeper)));
  EXPECT_EQ(pc->ScoreViews[0]->text, label);
  EXPECT_EQ(pc->GameOverScore->text, std::to_string(score));
}

// In the middle case the score equals the best. The prefs hold 7 on purpose: a write on a tie
// would turn it into 25, while with 25 stored it could not be noticed.
TEST_F(LaneRunner, OnlyABetterScoreIsWrittenAsTheBest) {
  struct Case {
    int stored, best, score, after;
  };
  // The stored value differs from the runner's best where a rewrite would show.
  for (const Case k : {Case{0, 0, 25, 25}, Case{7, 25, 25, 7}, Case{40, 40, 25, 40}}) {
    SCOPED_TRACE(testing::Message() << "best " << k.best << ", score " << k.score);
    build(1);
    prefs().setInt("G7_High_Score", k.stored);
    // Set after build, since the start has just read whatever the previous case left in the prefs.
    pc->HighScore = k.best;
    game->StartGameButton();
    pc->ScoreKeeper = float(k.score) + 0.5f;
    pc->Score = k.score;
    ahead(spawner->Obstacles, 0, 0.5f);
    pc->IsScoring = false;  // hold the count where the case puts it
    // Both speeds go to 0 because the spawner copies MoveSpeed into the shared Speed as it runs.
    // With either left at 10 the count could move on from the score under test. The wall needs no
    // speed: at 0.5 m it already touches the runner's trigger.
    shared().Speed = 0;
    spawner->MoveSpeed = 0;
    frames(3);
    ASSERT_TRUE(gameOver->activeSelf());
    EXPECT_EQ(prefs().getInt("G7_High_Score"), k.after);
    EXPECT_EQ(pc->HighScore, std::max(k.best, k.score));
    EXPECT_EQ(pc->GameOverHighScore->text, std::to_string(std::max(k.best, k.score)));
  }
}

TEST_F(LaneRunner, AGemPaysOneAndGoes) {
  game->StartGameButton();
  Object* gem = ahead(spawner->Diamonds, 1, 4);
  frames(60);
  EXPECT_FALSE(gem->activeSelf());
  EXPECT_EQ(game->GetGem(), 1);
  // The wallet is stored with 420 added: one gem is 421 here, and an empty wallet is 420 in the
  // continue test.
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 421);
  EXPECT_EQ(other->oneShotCount, 1);
  EXPECT_FALSE(gameOver->activeSelf()) << "a gem is no wall";
  EXPECT_TRUE(pc->IsScoring);
}

// A value of 1 in sound_settings means off, and it must be stored before build for the runner to
// pick it up. The gem and the crash are asserted to have happened, so the zero counts cannot come
// from a run without events.
TEST_F(LaneRunner, SoundOffPlaysNothing) {
  prefs().setInt("sound_settings", 1);
  build(1);
  EXPECT_FALSE(pc->IsSound);
  game->StartGameButton();
  ahead(spawner->Diamonds, 0, 3);
  frames(40);
  ASSERT_EQ(game->GetGem(), 1);
  ahead(spawner->Obstacles, 0, 3);
  frames(40);
  ASSERT_TRUE(gameOver->activeSelf());
  EXPECT_EQ(run->playCount, 0);
  EXPECT_EQ(other->oneShotCount, 0);
}

// Two seconds of running give 40 points before the wall is placed. A continue takes five gems, so
// the wallet is tried with four and then with five.
TEST_F(LaneRunner, ContinueCostsFiveAndKeepsTheScoreANewRunStartsAtZero) {
  game->StartGameButton();
  frames(120);
  ahead(spawner->Obstacles, 0, 1);
  frames(20);
  ASSERT_TRUE(gameOver->activeSelf());
  ASSERT_GT(pc->ScoreKeeper, 40);

  game->AddGem(4);
  game->ResumeGameButton();
  // No frame runs between here and the accepted continue, so the score can later be compared for
  // equality.
  const float count = pc->ScoreKeeper;
  EXPECT_TRUE(gameOver->activeSelf()) << "four gems are not enough";
  EXPECT_EQ(game->GetGem(), 4);
  EXPECT_FALSE(shared().AllowMove);

  game->AddGem(1);
  game->ResumeGameButton();
  EXPECT_FALSE(gameOver->activeSelf());
  EXPECT_EQ(game->GetGem(), 0);
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420);
  EXPECT_TRUE(shared().AllowMove);
  EXPECT_TRUE(spawner->object().activeSelf());
  EXPECT_TRUE(spawner->AllowSpawm);
  EXPECT_TRUE(fence->enabled());
  EXPECT_EQ(pc->ScoreKeeper, count) << "the score carries on";
  frames(60);
  // Twenty in one second means both scoring steps are back, not just the one that goes on behind
  // the panel.
  EXPECT_NEAR(pc->ScoreKeeper, count + 20, 0.05f);

  ahead(spawner->Obstacles, 1, 1);
  frames(20);
  ASSERT_TRUE(gameOver->activeSelf());
  game->StartGameButton();  // the panel's new-run control
  EXPECT_FALSE(gameOver->activeSelf());
  EXPECT_EQ(pc->Score, 0);
  EXPECT_EQ(pc->ScoreKeeper, 0);
  EXPECT_TRUE(tutorial->activeSelf());
  frames(6 * 60 + 2);
  EXPECT_FALSE(tutorial->activeSelf()) << "the tutorial goes after 6 s";
}

TEST_F(LaneRunner, TheStartControlShowsOnceTheCountdownEnds) {
  EXPECT_FALSE(menu->activeSelf());
  frames(int(5.2 * 60));
  EXPECT_FALSE(menu->activeSelf());
  frames(12);
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_TRUE(pointer->activeSelf());
  EXPECT_FALSE(game->StarGamePlay);
  game->StartGameButton();
  EXPECT_TRUE(game->StarGamePlay);
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_FALSE(pointer->activeSelf());
}

// The speed is StartSpeed + score x SpeedPerPoint, held at TopSpeed: 300 points give 10 + 3 = 13,
// 600 give 16, and 5000 would give 60 but stay at 16.
TEST_F(LaneRunner, ThePaceRisesWithTheScoreUpToItsTop) {
  GSevenPace* pace = nullptr;
  {
    World& w = app->world();
    w.beginConstruct();
    pace = spawner->object().add<GSevenPace>();
    pace->Spawner = spawner;
    pace->Player = pc;
    pace->StartSpeed = 10;
    pace->TopSpeed = 16;
    pace->SpeedPerPoint = 0.01f;
    w.endConstruct();
  }
  struct Case {
    int score;
    float speed;
  };
  game->StartGameButton();
  for (const Case k : {Case{0, 10}, Case{300, 13}, Case{600, 16}, Case{5000, 16}}) {
    SCOPED_TRACE(k.score);
    // Both counters are set, as Score is derived from ScoreKeeper. The frame that follows adds up
    // to about half a point, worth 0.005 of speed, which the tolerance covers.
    pc->ScoreKeeper = float(k.score);
    pc->Score = k.score;
    frames(1);
    EXPECT_NEAR(spawner->MoveSpeed, k.speed, 0.05f);
  }
  // The old run has to end in a crash first, so that the new one starts from the panel with a
  // score of 0.
  ahead(spawner->Obstacles, 0, 0.3f);
  frames(3);
  game->StartGameButton();  // a new run starts slow again
  frames(2);
  EXPECT_NEAR(spawner->MoveSpeed, 10, 0.01f);

  // Without a slope (the default) the ramp leaves the scene's speed alone at any score.
  pace->SpeedPerPoint = 0;
  // Differs from StartSpeed, so a ramp that still wrote its 10 would show.
  spawner->MoveSpeed = 12;
  pc->ScoreKeeper = 900;
  pc->Score = 900;
  frames(1);
  EXPECT_EQ(spawner->MoveSpeed, 12);
  EXPECT_EQ(shared().Speed, 12);
}

// ScoreViews[1] is the panel's score label, so the second check covers the text seen after a
// crash. No frame runs: ScoreDown writes the labels itself.
TEST_F(LaneRunner, ScoreDownShowsOnBothLabels) {
  pc->Score = 30;
  pc->ScoreDown(12);
  EXPECT_EQ(pc->Score, 18);
  EXPECT_EQ(pc->ScoreViews[0]->text, "18");
  EXPECT_EQ(pc->ScoreViews[1]->text, "18");
  pc->NewStart();
  EXPECT_EQ(pc->Score, 0);
  EXPECT_EQ(pc->ScoreKeeper, 0);
}

TEST_F(LaneRunner, TheClassWideValuesAreSharedAndOutliveTheScene) {
  GSevenSpawner* second = nullptr;
  {
    World& w = app->world();
    w.beginConstruct();
    second = w.create("Second")->add<GSevenSpawner>();
    second->MoveSpeed = 14;
    w.endConstruct();
  }
  spawner->StartMoving();
  frames(1);
  EXPECT_EQ(shared().Speed, 14) << "one value for every spawner: the last to run sets it";
  // Stopping one spawner stops the movers of both, since the permission is shared too.
  second->StopMoving();
  EXPECT_FALSE(shared().AllowMove);
  spawner->StartMoving();
  // The spawners belong to the scene being replaced, so only the shared values are read from here
  // on.
  ASSERT_EQ(app->scenes().loadNow("Sample"), "");
  frames(2);
  EXPECT_TRUE(shared().AllowMove);
  EXPECT_EQ(shared().Speed, 14);
}

// The variant is fixed while the world is built, so each one gets a world of its own. The
// comparison checks both directions: flat (1) must reach Home and stereo (0) must not.
TEST_F(LaneRunner, TheBackKeyLeadsHomeOnlyInTheFlatVariant) {
  for (const int sdk : {0, 1}) {
    SCOPED_TRACE(sdk);
    build(sdk);
    app->input().setKey("escape", true);
    frames(2);
    EXPECT_EQ(app->scenes().activeSceneName() == "Home", sdk == 1);
    app->input().setKey("escape", false);
  }
}

}  // namespace
}  // namespace gz::test
