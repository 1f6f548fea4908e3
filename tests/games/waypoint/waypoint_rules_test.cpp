// The waypoint shooter's rules on the real flat scene: weak-point kills, waves, the route,
// attacks and health, game over with the best score, and the continue for 10 gems.
#include <gtest/gtest.h>

#include "games/waypoint/waypoint_fixture.h"

namespace gz::test {
namespace {

// Fixture for the flat scene "8.1". The tests call the game's own handlers (bullet collisions,
// trigger entries, clip ends) directly, so each rule is checked without waiting for physics to
// bring it about.
class WaypointRules : public ::testing::Test {
 protected:
  // Builds and starts a new game for each test. The wallet is read from gems here, so a derived
  // fixture has to set gems before calling this.
  void SetUp() override {
    g = std::make_unique<WaypointGame>("8.1", gems);
    ASSERT_EQ(g->error, "");
    g->start();
    pc = g->player();
    sp = g->spawner();
    // Held at the start, so no spawn zone starts a wave of its own.
    pc->agent->setEnabled(false);
  }
  /// Sends the first queued walker from the first zone and returns it.
  GEightEnemyController* sendOne() {
    // Slow enough that the walker stays away from the player during a short test. The target of 5
    // kills keeps one kill from ending the wave, which would reset KillCounter and move the route
    // on.
    sp->Speed = 0.5f;
    pc->TargetKill = 5;
    sp->SpawnEnemy(g->find("Game/Zones/Zone0"), 1);
    // The walker comes out of the queue on a later frame, not inside SpawnEnemy, so one frame has
    // to pass before enemy(0) is a live walker.
    g->frames(1);
    return g->enemy(0);
  }
  /// A bullet striking part, as the physics world reports it.
  void strike(Object* part) {
    // Only the struck object is filled in. The first bullet of the pool is used for every strike,
    // and its handler decides from that object whether the hit counts.
    Collision c;
    c.object = part;
    pc->Bullets.at(0)->get<GEightBulletController>()->OnCollisionEnter(c);
  }
  Collider& playerCollider() { return *g->find("Game/Player")->get<Collider>(); }

  // Gems in the wallet at the start. The prefs hold this number plus 420.
  int gems = 0;
  // Owns the whole app. pc and sp below are borrowed from it and are valid only while it lives.
  std::unique_ptr<WaypointGame> g;
  GEightPlayerController* pc = nullptr;
  GEightEnemySpawner* sp = nullptr;
};

TEST_F(WaypointRules, OnlyAWeakPointHitKillsAndASecondOneChangesNothing) {
  GEightEnemyController* e = sendOne();
  ASSERT_TRUE(e->Alive);
  // A sent walker is taken out of the queue, so with one walker out the queue is one short of the
  // full list.
  ASSERT_EQ(sp->EnemyQueue.size(), sp->Enemies.size() - 1);
  // Six hits rule out damage adding up: the body neither kills nor wears the walker down, and
  // Health stays at 100.
  for (int i = 0; i < 6; ++i) strike(g->find("Game/Spawner/Enemy0/Model/Body"));
  EXPECT_TRUE(e->Alive);
  EXPECT_EQ(e->Health, 100);
  EXPECT_EQ(pc->Score, 0);

  strike(g->find("Game/Spawner/Enemy0/Model/Head"));
  EXPECT_FALSE(e->Alive);
  EXPECT_EQ(e->Health, 0);
  EXPECT_EQ(pc->Score, 1);
  EXPECT_EQ(pc->ScoreViewer->text, "1");
  EXPECT_EQ(sp->EnemyQueue.size(), sp->Enemies.size()) << "handed back to the queue";
  // The queue is first in, first out. A fallen walker goes to the back, so the others are sent
  // before it is used again.
  EXPECT_EQ(sp->EnemyQueue.at(sp->EnemyQueue.size() - 1), &e->object()) << "at its end";
  EXPECT_FALSE(e->agent->enabled());
  g->frames(2);
  EXPECT_EQ(e->Anim->state, "Die");

  // The body can still be hit while it falls, so a second head shot is possible in play. If it
  // counted, the score would rise twice for one walker and the queue would hold it twice, letting
  // one walker be sent while it is already out.
  strike(g->find("Game/Spawner/Enemy0/Model/Head"));
  e->TakeSeriousDamage();
  EXPECT_EQ(pc->Score, 1);
  EXPECT_EQ(pc->KillCounter, 1);
  EXPECT_EQ(sp->EnemyQueue.size(), sp->Enemies.size()) << "queued once";
}

TEST_F(WaypointRules, AFallenBodyLiesWithoutCollidersUntilItIsSentAgain) {
  GEightEnemyController* e = sendOne();
  Collider* head = g->find("Game/Spawner/Enemy0/Model/Head")->get<Collider>();
  e->TakeSeriousDamage();
  // Six frames are a tenth of a second, well inside the death clip.
  g->frames(6);
  EXPECT_TRUE(head->enabled()) << "hittable while it falls";
  g->runFor(1);  // the death clip's end
  EXPECT_FALSE(head->enabled());
  EXPECT_FALSE(g->find("Game/Spawner/Enemy0")->get<Collider>()->enabled());
  EXPECT_TRUE(g->find("Game/Spawner/Enemy0")->activeSelf()) << "the body stays where it fell";
  // w is the cosine of half the turn angle, so |w| below 0.8 means the model is turned by more
  // than about 74 degrees.
  const Quat lying = g->find("Game/Spawner/Enemy0/Model")->localRotation();
  EXPECT_LT(std::abs(lying.w), 0.8f) << "tipped over by its death clip";
  g->runFor(1);
  EXPECT_EQ(g->find("Game/Spawner/Enemy0/Model")->localRotation(), lying) << "and it stays so";
  while (sp->EnemyQueue.size() > 1) sp->EnemyQueue.pop();  // it is next in line
  // Sending it again has to undo everything the death changed: Alive, the head's collider and the
  // walker's own collider.
  sp->SpawnEnemy(g->find("Game/Zones/Zone0"), 1);
  g->frames(1);
  EXPECT_TRUE(e->Alive);
  EXPECT_TRUE(head->enabled());
  EXPECT_TRUE(g->find("Game/Spawner/Enemy0")->get<Collider>()->enabled());
}

TEST_F(WaypointRules, AWaveOfTenSendsExactlyTenAndTheTenthKillWalksOn) {
  sp->Speed = 0.3f;  // slow walkers: none reaches the player meanwhile
  // The target equals the wave size, so the tenth kill is the one that clears the wave.
  pc->TargetKill = 10;
  sp->SpawnEnemy(g->find("Game/Zones/Zone0"), 10);
  g->frames(1);
  EXPECT_EQ(sp->SpawnCount, 1) << "the first comes at once";
  // Long enough for the other nine to come. Exactly ten afterwards shows that the spawner stops by
  // itself.
  g->runFor(20);
  EXPECT_EQ(sp->SpawnCount, 10);
  EXPECT_EQ(g->activeEnemies(), 10);
  EXPECT_EQ(pc->Health, 100);
  // The player was held since SetUp. It is released before the kills because the tenth gives the
  // agent its next destination.
  pc->agent->setEnabled(true);
  for (int k = 1; k <= 10; ++k) {
    // Walkers leave the queue in list order, so the k-th one sent is enemy k - 1. The destination
    // stays 0 up to k = 9 and becomes 1 at k = 10, when KillCounter also starts again from 0.
    g->enemy(size_t(k - 1))->TakeSeriousDamage();
    EXPECT_EQ(pc->CurrentDestination, k < 10 ? 0 : 1) << k;
  }
  EXPECT_EQ(pc->KillCounter, 0);
  EXPECT_LT(distance(pc->agent->destination(), pc->Points[1]), 0.5f);
}

TEST_F(WaypointRules, AfterTheLastWaypointTheRouteStartsAgain) {
  pc->agent->setEnabled(true);
  // With a target of one, a single AddScore clears the wave. From the last index the next
  // destination has to be 0, not Points.size(), which would read past the end.
  pc->TargetKill = 1;
  pc->CurrentDestination = int(pc->Points.size()) - 1;
  pc->AddScore();
  EXPECT_EQ(pc->CurrentDestination, 0);
  EXPECT_LT(distance(pc->agent->destination(), pc->Points[0]), 0.5f);
}

TEST_F(WaypointRules, AnEmptyQueueLosesTheSpawnAttempt) {
  while (sp->EnemyQueue.size() > 0) sp->EnemyQueue.pop();
  // Three are asked for with nobody in the queue. SpawnCount counts walkers really sent, so it
  // stays 0.
  sp->SpawnEnemy(g->find("Game/Zones/Zone0"), 3);
  g->runFor(3);
  EXPECT_EQ(sp->SpawnCount, 0);
  EXPECT_EQ(g->activeEnemies(), 0);
}

TEST_F(WaypointRules, StayingInReachRepeatsTheAttacksButCostsHealthOncePerEntry) {
  GEightEnemyController* e = sendOne();
  e->OnTriggerEnter(playerCollider());
  // One entry costs 5 health: 100 becomes 95, and the second entry below leaves 90.
  EXPECT_EQ(pc->Health, 95);
  EXPECT_TRUE(e->Attack);
  EXPECT_FALSE(e->agent->enabled());
  g->frames(2);
  EXPECT_EQ(e->Anim->state, "Atk1");
  const char* next[] = {"Atk2", "Atk1", "Atk2"};
  for (const char* clip : next) {
    // Called by hand in place of the clip's own end. Each end starts the other attack clip while
    // the player is in reach, and none of these repeats touches Health.
    e->EndofAttackAnimation();
    g->frames(2);
    EXPECT_EQ(e->Anim->state, clip);
    EXPECT_EQ(pc->Health, 95);
  }
  // Leaving comes first, then the running attack ends. With the player out of reach, that end
  // releases the walker instead of starting another clip.
  e->OnTriggerExit(playerCollider());
  e->EndofAttackAnimation();
  EXPECT_FALSE(e->Attack);
  EXPECT_TRUE(e->agent->enabled()) << "the chase resumes";
  e->OnTriggerEnter(playerCollider());
  EXPECT_EQ(pc->Health, 90) << "a new entry costs again";

  e->TakeSeriousDamage();
  // Exit and entry are both sent to the fallen walker, so this is a true new entry and not a
  // repeat of the old one.
  e->OnTriggerExit(playerCollider());
  e->OnTriggerEnter(playerCollider());
  EXPECT_EQ(pc->Health, 90) << "a fallen walker does not attack";
}

TEST_F(WaypointRules, AHitReactionStopsTheWalkerUntilItsClipEnds) {
  GEightEnemyController* e = sendOne();
  // Stops the walker without killing it, so the agent has to come back on when the reaction is
  // over.
  e->Damage();
  EXPECT_FALSE(e->agent->enabled());
  g->runFor(1);  // the clip's own end calls EndDamageAnimation
  EXPECT_TRUE(e->agent->enabled());
  EXPECT_EQ(e->Anim->state, "Run");
}

TEST_F(WaypointRules, AtNoHealthTheGameIsOverAndOnlyABeatenBestIsStored) {
  // A best of 5 is kept against a score of 3 and against an equal 5, and only 6 replaces it.
  struct Case {
    int best, score, stored;
  } cases[] = {{5, 3, 5}, {5, 5, 5}, {5, 6, 6}};
  for (const Case& c : cases) {
    // Each round starts with full health and a score of 0, so the best and the score are set after
    // this call. The player is then held again so that it meets no spawn zone.
    g->game()->StartGameButton();
    pc->agent->setEnabled(false);
    // One walker is out on purpose, so that the check for no active enemies shows the game over
    // clearing the field.
    sendOne();
    pc->HighScore = c.best;
    g->app->prefs().setInt("G_8_High_Score", c.best);
    pc->Score = c.score;
    // Nineteen hits of 5 take 95, leaving 5 and the game still on. The twentieth reaches 0 and
    // ends it.
    for (int i = 0; i < 19; ++i) pc->GetHurt();
    EXPECT_EQ(pc->Health, 5);
    EXPECT_FALSE(g->shown("Game/GameOver"));
    pc->GetHurt();
    EXPECT_EQ(pc->Health, 0);
    EXPECT_EQ(pc->HealthViewer->text, "0");
    EXPECT_TRUE(g->shown("Game/GameOver"));
    EXPECT_EQ(g->activeEnemies(), 0);
    EXPECT_FALSE(sp->AllowSpawn);
    EXPECT_FALSE(pc->agent->enabled());
    EXPECT_LT(distance(pc->object().position(), pc->StartPosition), 1e-4f);
    EXPECT_EQ(g->app->prefs().getInt("G_8_High_Score"), c.stored) << c.score;
    EXPECT_EQ(pc->GameOverHighScore->text, std::to_string(c.stored));
    EXPECT_EQ(pc->GameOverScore->text, std::to_string(c.score));
  }
  pc->GetHurt();
  EXPECT_EQ(pc->Health, 0) << "never below 0";
}

// The same fixture with the parameter as the starting wallet.
class WaypointContinue : public WaypointRules, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which hands gems to the new game.
    gems = GetParam();
    WaypointRules::SetUp();
  }
};

TEST_P(WaypointContinue, ACostsTenGemsAndKeepsTheScore) {
  pc->Score = 7;
  pc->CurrentDestination = 2;
  for (int i = 0; i < 20; ++i) pc->GetHurt();
  ASSERT_TRUE(g->shown("Game/GameOver"));
  g->game()->ResumeGame();
  // With 9 gems the continue is refused and the wallet is left alone. 10 is just enough.
  if (gems < 10) {
    EXPECT_TRUE(g->shown("Game/GameOver")) << "too few gems: nothing happens";
    EXPECT_EQ(g->game()->GetGem(), gems);
    return;
  }
  EXPECT_FALSE(g->shown("Game/GameOver"));
  EXPECT_EQ(g->game()->GetGem(), gems - 10);
  // The stored form keeps its offset of 420: 10 gems leave 420 in the prefs, 25 leave 435.
  EXPECT_EQ(g->app->prefs().getInt("G_2_GMS"), 420 + gems - 10);
  EXPECT_EQ(pc->Score, 7);
  EXPECT_EQ(pc->Health, 100);
  // A continue keeps the score but not the place: the route starts again at the first waypoint,
  // with full health and all walkers back in the queue.
  EXPECT_EQ(pc->CurrentDestination, 0);
  EXPECT_TRUE(pc->agent->enabled());
  EXPECT_EQ(sp->EnemyQueue.size(), sp->Enemies.size());
  g->game()->StartGameButton();
  EXPECT_EQ(pc->Score, 0) << "a restart starts the score again";
}

INSTANTIATE_TEST_SUITE_P(Wallets, WaypointContinue, ::testing::Values(9, 10, 25));

}  // namespace
}  // namespace gz::test
