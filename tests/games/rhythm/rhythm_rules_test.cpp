// The box rules on the real scene: what one spawn event places for a given black chance, what
// a box that gets past the player costs, what the player's touch does, and the best score.
#include <vector>

#include "games/rhythm/rhythm_fixture.h"

namespace gz::test {
namespace {

// The tests open scene "3.1" and then work on its pooled boxes. Some call Spawn() directly and
// read where the boxes landed; others put a box near the player, step frames and check the score,
// labels, effects and stored values. Placed holds one box as found right after a spawn event, and
// spawnOnce() fills it. References to the spawner and player are taken after the scene is open,
// and AllowMove is set by the tests that let a box travel. The last test times the return of the
// gem.
struct Placed {
  int lane;  // 0 left (red lane), 1 right (blue lane)
  std::string tag, material;
};

class RhythmRules : public RhythmScene {
 protected:
  /// Runs one spawn event on an empty track and returns the boxes it placed.
  std::vector<Placed> spawnOnce() {
    KelmitSpawner& s = spawner();
    // The loop below knows a placed box only by its being active, so a box left over from an
    // earlier event would be counted as part of this one.
    s.Reset();
    s.Spawn();
    std::vector<Placed> out;
    for (const Ref<Object>& r : s.Kelmites) {
      Object* box = r.get();
      if (!box || !box->activeSelf()) continue;
      // The sign of x picks the lane, and the next check then demands that lane's exact spawn
      // point, so a box between the lanes fails instead of being filed under one.
      const int lane = box->position().x < 0 ? 0 : 1;
      EXPECT_TRUE(approxEqual(box->position(), s.SpawnPoints[size_t(lane)]));
      out.push_back({lane, box->tag(), box->get<MeshRenderer>()->material});
    }
    return out;
  }
};

TEST_F(RhythmRules, SpawnEventsFollowTheTableForEveryBlackChance) {
  open("3.1");
  KelmitSpawner& s = spawner();
  s.RampEvery = 0;
  // Slots 0 and 1 line up with the lane numbers and slot 2 is the black look, which lets the check
  // below index by lane for a coloured box.
  const std::string matOf[3] = {s.KelmitMats[0], s.KelmitMats[1], s.KelmitMats[2]};
  for (int chance : {0, 50, 100}) {
    SCOPED_TRACE("BlackChance " + std::to_string(chance));
    s.BlackChance = chance;
    int singles = 0, pairs = 0, blackPairs = 0, blackSingles = 0;
    for (int i = 0; i < 600; ++i) {
      const std::vector<Placed> boxes = spawnOnce();
      ASSERT_TRUE(boxes.size() == 1 || boxes.size() == 2) << boxes.size();
      int blacks = 0;
      for (const Placed& b : boxes) {
        const bool black = b.tag == "enemy";
        blacks += black;
        // A lane's box is its own colour or black, and looks like what its tag says.
        EXPECT_TRUE(black || b.tag == (b.lane == 0 ? "red" : "blue")) << b.tag << " in " << b.lane;
        EXPECT_EQ(b.material, matOf[black ? 2 : b.lane]);
      }
      if (boxes.size() == 1) {
        ++singles;
        blackSingles += blacks;
      } else {
        ++pairs;
        EXPECT_NE(boxes[0].lane, boxes[1].lane) << "a pair fills both lanes";
        EXPECT_LE(blacks, 1) << "a pair never has two black boxes";
        // With at most one black box in a pair, this sum is also the number of pairs that hold
        // one, which is what the check for chance 100 compares with pairs.
        blackPairs += blacks;
      }
    }
    // The expected counts are 240 singles and 360 pairs with a standard deviation of 12, so both
    // bounds lie five deviations away and a chance failure is very unlikely.
    EXPECT_GT(singles, 180);  // 40 % of 600, loosely
    EXPECT_GT(pairs, 300);
    if (chance == 0) {
      EXPECT_EQ(blackSingles + blackPairs, 0);
    } else if (chance == 100) {
      EXPECT_EQ(blackSingles, singles) << "every single box is black";
      EXPECT_EQ(blackPairs, pairs) << "every pair has a black box";
    } else {
      // About half the singles should be black. With 240 singles the count must lie above 60 and
      // below 180.
      EXPECT_GT(blackSingles, singles / 4);
      EXPECT_LT(blackSingles, singles * 3 / 4);
    }
  }
}

TEST_F(RhythmRules, TheRingReusesTheOldestBoxWithoutMakingAny) {
  open("3.1");
  KelmitSpawner& s = spawner();
  const size_t ring = s.Kelmites.size();
  ASSERT_EQ(ring, size_t(s.KelmitCount));
  const size_t objects = world().objectCount();
  s.BlackChance = 0;
  Object* first = s.Kelmites[0].get();
  first->setActive(true);
  first->setPosition(Vec3(0, 1.1f, 5));  // still on its way: reused anyway
  int placed = 0;
  // An event places one or two boxes, so the count can end one above the ring size when the last
  // event is a pair. By then slot 0 has had its turn.
  while (placed < int(ring)) {
    // Hiding the whole pool first means that the boxes active after Spawn() are the ones it just
    // placed.
    for (const Ref<Object>& r : s.Kelmites) r->setActive(false);
    s.Spawn();
    for (const Ref<Object>& r : s.Kelmites) placed += r->activeSelf();
  }
  EXPECT_EQ(world().objectCount(), objects) << "no box is made during play";
  // No frame runs in this test, so nothing moves by itself: only a new placement can take the box
  // from z 5 to 29 or beyond.
  EXPECT_GE(first->position().z, 29.0f) << "the oldest box came round again";
}

TEST_F(RhythmRules, BoxesThatGetPastCostFiveDownToZeroButBlackOnesNothing) {
  open("3.1");
  struct Case {
    const char* tag;
    // A miss takes five points but stops at zero: 7 becomes 2, while 3 would become -2 and ends at
    // 0. The black box and the gem leave 7 as it is.
    int score, after;
  } cases[] = {{"red", 7, 2}, {"blue", 3, 0}, {"enemy", 7, 7}, {"gem", 7, 7}};
  until(0.2);
  shared().AllowMove = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    player().Score = c.score;
    // Beside the player, so it only meets the cutter behind them.
    Object* box = std::string(c.tag) == "gem" ? find("Game/Gem") : spawner().Kelmites[0].get();
    box->setActive(true);
    box->setTag(c.tag);
    box->setPosition(Vec3(0.5f, 1.1f, -3.5f));
    ParticleSystem& minus = *find("Game/Effects/Minus")->get<ParticleSystem>();
    // The cases share one scene, so a particle from the case before would still be counted here.
    minus.clear();
    // Empty labels show whether the score was written at all. For a black box the score stays 7,
    // and a label rewritten with "7" would otherwise look untouched.
    for (const char* view : {"Game/Scores/Left", "Game/Scores/Right"})
      find(view)->get<TextMesh>()->text = "";
    for (int i = 0; i < 40; ++i) app->frame(kDt);  // 4 units on, through the cutter
    EXPECT_EQ(player().Score, c.after);
    const bool costly = std::string(c.tag) == "red" || std::string(c.tag) == "blue";
    EXPECT_EQ(minus.particleCount(), costly ? 1 : 0);
    const std::string shownScore = costly ? std::to_string(c.after) : "";
    EXPECT_EQ(text("Game/Scores/Left"), shownScore);
    EXPECT_EQ(text("Game/Scores/Right"), shownScore);
    // A missed box rides on; only the gem is put away.
    EXPECT_EQ(box->activeSelf(), std::string(c.tag) != "gem");
    box->setActive(false);
  }
}

// The three touches form one run and build on each other: the red box lifts the score from 4 to 5,
// the gem leaves it there, and the black box ends the run with that 5 on the panel.
TEST_F(RhythmRules, TouchingBoxesSlicesScoresOrEndsTheRun) {
  open("3.1");
  until(0.2);
  GThreePlayerController& pc = player();
  pc.Score = 4;
  pc.MoveCommand = true;
  shared().AllowMove = true;
  Object* red = spawner().Kelmites[0].get();
  red->setActive(true);
  red->setTag("red");
  red->setPosition(Vec3(0, 1.1f, 1.5f));
  // At 4 units in 40 frames, 20 frames carry the box 2 units, from z 1.5 past the player at 0.
  for (int i = 0; i < 20; ++i) app->frame(kDt);
  EXPECT_EQ(pc.Score, 5);
  EXPECT_FALSE(red->activeSelf()) << "a sliced box is hidden";
  EXPECT_EQ(pc.BlastEffect->material, pc.BlastMats[0]);
  EXPECT_GT(pc.BlastEffect->particleCount(), 0);
  EXPECT_EQ(find("Game/Sounds/Slice")->get<AudioSource>()->clip, "slice");

  // A gem pays one gem and stays in view.
  const int gems = game().GetGem();
  Object* gem = find("Game/Gem");
  gem->setActive(true);
  gem->setPosition(Vec3(0, 1.2f, 1.0f));
  for (int i = 0; i < 12; ++i) app->frame(kDt);
  EXPECT_EQ(game().GetGem(), gems + 1);
  // The stored number runs 420 above what GetGem() returns, so a count that goes from 0 to 1 is
  // stored as 421.
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420 + gems + 1) << "saved at once";
  EXPECT_TRUE(gem->activeSelf());

  Object* black = spawner().Kelmites[1].get();
  Object* other = spawner().Kelmites[2].get();
  for (Object* b : {black, other}) b->setActive(true);
  black->setTag("enemy");
  // This box is still about 18 units away when the black one hits, so only the end of the run can
  // have hidden it.
  other->setPosition(Vec3(0.5f, 1.1f, 20));
  black->setPosition(Vec3(0, 1.1f, 1.5f));
  for (int i = 0; i < 20; ++i) app->frame(kDt);
  EXPECT_TRUE(shown("Game/GameOverMenu"));
  EXPECT_FALSE(black->activeSelf());
  EXPECT_FALSE(other->activeSelf()) << "every box is hidden";
  EXPECT_FALSE(shared().AllowMove);
  EXPECT_FALSE(find("Game/Spawner")->activeSelf());
  EXPECT_EQ(text("Game/GameOverMenu/ScoreValue"), "5");
  EXPECT_EQ(text("Game/GameOverMenu/BestValue"), "5");
  EXPECT_EQ(prefs().getInt(GThreePlayerController::HIGH_SCORE), 5);
  // One audio source serves both sounds, so its clip tells which of them was set last.
  EXPECT_EQ(find("Game/Sounds/Slice")->get<AudioSource>()->clip, "explosion");
  EXPECT_EQ(pc.BlastEffect->material, pc.BlastMats[2]);
  EXPECT_TRUE(pc.MoveCommand) << "steering goes on";
}

// The trigger handler is called directly, without frames or physics, so the score at the moment of
// the touch is exactly the one set here.
TEST_F(RhythmRules, OnlyABetterScoreRewritesTheBest) {
  open("3.1");
  until(0.2);
  GThreePlayerController& pc = player();
  // The stored value differs from what the player read, so a write would show.
  pc.HighScore = 6;
  prefs().setInt(GThreePlayerController::HIGH_SCORE, 99);
  // An equal score (6) and a lower one (3) must both leave the stored value alone.
  for (int score : {6, 3}) {
    pc.Score = score;
    pc.OnTriggerEnter(*spawner().Kelmites[0]->get<Collider>());  // tagged "red" for now
    spawner().Kelmites[0]->setTag("enemy");
    // The red touch has just added a point. Without this line the first round would end the run at
    // 7, which beats 6 and would be saved.
    pc.Score = score;
    pc.OnTriggerEnter(*spawner().Kelmites[0]->get<Collider>());
    EXPECT_EQ(prefs().getInt(GThreePlayerController::HIGH_SCORE), 99) << score;
    EXPECT_EQ(text("Game/GameOverMenu/BestValue"), "6");
    spawner().Kelmites[0]->setTag("red");
  }
  pc.Score = 7;
  spawner().Kelmites[0]->setTag("enemy");
  pc.OnTriggerEnter(*spawner().Kelmites[0]->get<Collider>());
  // The 7 replaces a stored 99 because the comparison is with the player's own HighScore of 6, not
  // with the stored value.
  EXPECT_EQ(prefs().getInt(GThreePlayerController::HIGH_SCORE), 7);
}

TEST_F(RhythmRules, SteeringFollowsTheTiltWithinMoveRange) {
  open("3.1");
  until(0.2);
  GThreePlayerController& pc = player();
  pc.MoveCommand = true;
  app->input().acceleration = Vec3(0.5f, 0, -0.85f);
  for (int i = 0; i < 12; ++i) app->frame(kDt);  // 0.2 s at 2.5 units/s
  // The tolerance is smaller than one frame's step of about 0.042, so a single frame too many or
  // too few shows.
  EXPECT_NEAR(pc.object().position().x, 0.5f, 0.03f);
  for (int i = 0; i < 120; ++i) app->frame(kDt);
  EXPECT_FLOAT_EQ(pc.object().position().x, pc.MoveRange.y);
  app->input().acceleration = Vec3(-1, 0, 0);
  for (int i = 0; i < 120; ++i) app->frame(kDt);
  EXPECT_FLOAT_EQ(pc.object().position().x, pc.MoveRange.x);
  EXPECT_FLOAT_EQ(pc.object().position().z, 0);
  pc.MoveCommand = false;
  // The player rests at the left edge and the tilt now points right, so any steering still active
  // would move it off that edge.
  app->input().acceleration = Vec3(1, 0, 0);
  for (int i = 0; i < 30; ++i) app->frame(kDt);
  EXPECT_FLOAT_EQ(pc.object().position().x, pc.MoveRange.x) << "no steering when off";
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST_F(RhythmScene, TheGemComesBackEveryThirtyToAHundredSeconds) {
  open("3.1");
  until(0.1);
  GThreeGemSpawner& g = *find("Game/GemSpawner")->get<GThreeGemSpawner>();
  Object* gem = find("Game/Gem");
  EXPECT_TRUE(approxEqual(g.GemPosition, Vec3(0, 1.2f, 30)));
  std::vector<float> gaps;
  for (int round = 0; round < 4; ++round) {
    // The gap is read again at the start of every round, because the spawner draws a new one when
    // the gem comes back.
    const float gap = g.SpawnGap;
    EXPECT_GE(gap, GThreeGemSpawner::kMinGap);
    EXPECT_LE(gap, GThreeGemSpawner::kMaxGap);
    gaps.push_back(gap);
    // Moved off and hidden, as a pickup that got past would leave it.
    gem->setActive(false);
    gem->setPosition(Vec3(0, 1.2f, -20));
    // What remains is the gap less the time already counted. With a gap of 40 and a timer at 0.1,
    // this waits 39.8 s, and the 0.2 s below then cross the due moment.
    until(app->time().time + (gap - g.Timer) - 0.1);
    EXPECT_FALSE(gem->activeSelf()) << "not before its time";
    until(app->time().time + 0.2);
    EXPECT_TRUE(gem->activeSelf());
    EXPECT_TRUE(approxEqual(gem->position(), g.GemPosition));
    EXPECT_LT(g.Timer, 0.2f);
  }
  EXPECT_NE(gaps[0], gaps[1]) << "a new gap is drawn each time";
}

}  // namespace
}  // namespace gz::test
