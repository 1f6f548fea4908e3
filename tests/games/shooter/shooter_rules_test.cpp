// The shooter's rules, each driven alone in a small world on the game's real templates.
#include <cmath>

#include "games/shooter/shooter_fixture.h"

namespace gz::test {
namespace {

using Shooter = ShooterWorld;

// Each test sets the difficulty or saved values it needs, triggers one rule by calling Spawn,
// strike, GameOver or a trigger callback, and checks what changed in the objects, counters and
// prefs. Calling Spawn directly skips the spawn delay, so hundreds of spawns take no game time.
// Only the last test lets the spawner and the flyers run by themselves. The pool holds twenty
// enemies, so while it fills, the newest is the last entry; after that, spawns reuse entries from
// the oldest on.
TEST_F(Shooter, AnEnemyDiesOnTheHitThatReachesItsHealth) {
  struct Case {
    float health;
    int killingHit;
  };
  // A hit adds one damage and the enemy dies once the damage reaches its health: with 1.5 the
  // first hit leaves it alive at 1 and the second kills it at 2.
  for (const Case k : {Case{1, 1}, Case{1.5f, 2}, Case{5, 5}}) {
    SCOPED_TRACE(k.health);
    difficulty().EnemyHealth = k.health;
    spawner->Spawn();
    GOneEnemy* e = enemy(spawner->Enemies.size() - 1);
    ASSERT_NE(e, nullptr);
    const int killsBefore = game->Kill;
    for (int hit = 1; hit < k.killingHit; ++hit) {
      strike(*e);
      EXPECT_TRUE(e->SelfActive) << "alive after hit " << hit;
    }
    strike(*e);
    EXPECT_FALSE(e->SelfActive);
    EXPECT_FALSE(e->object().child(0)->activeSelf()) << "body hidden";
    EXPECT_TRUE(e->object().child(1)->activeSelf()) << "death effect shown";
    EXPECT_TRUE(e->SelfCollider->enabled()) << "kept for the rest of the contact callbacks";
    EXPECT_EQ(game->Kill, killsBefore + 1);
    frames(2);  // a physics step
    EXPECT_FALSE(e->SelfCollider->enabled()) << "gone by the next physics step";
    strike(*e);
    EXPECT_EQ(game->Kill, killsBefore + 1) << "a dead enemy scores no more";
  }
  EXPECT_EQ(pc->ScoreLive->text, "3");
}

TEST_F(Shooter, DifficultyStepsEveryTenthCountWithinItsCaps) {
  // EnemyCounter starts at 1, so the first step comes with the ninth spawn.
  for (int i = 0; i < 8; ++i) spawner->Spawn();
  // Eight spawns bring the counter to 9, so nothing has changed yet; the ninth makes it 10 and
  // triggers the step.
  EXPECT_EQ(difficulty().EnemySpeed, 5);
  spawner->Spawn();
  EXPECT_FLOAT_EQ(difficulty().EnemySpeed, 5.5f);
  EXPECT_FLOAT_EQ(difficulty().EnemyHealth, 1.5f);
  EXPECT_FLOAT_EQ(difficulty().SpawnDelay, 2.9f);
  // The counter ends at 410, after 41 steps. Without caps the speed would be 25.5, the health 21.5
  // and the delay below zero, so all three limits are tested.
  for (int i = 0; i < 400; ++i) spawner->Spawn();
  EXPECT_EQ(difficulty().EnemySpeed, 10);
  EXPECT_EQ(difficulty().EnemyHealth, 5);
  EXPECT_FLOAT_EQ(difficulty().SpawnDelay, 0.4f);
  EXPECT_EQ(countLive<GOneEnemy>(), 20) << "never more enemies than the pool holds";
}

TEST_F(Shooter, TheTwentyFirstSpawnReusesTheOldestFlyerAndShowsAGem) {
  for (int i = 0; i < 20; ++i) spawner->Spawn();
  EXPECT_EQ(spawner->CacheCounter, 20);
  EXPECT_EQ(shownGems(), 0) << "no gem while the pool fills";
  GOneEnemy* oldest = enemy(0);
  strike(*oldest);  // dead, and moved along its way
  // Moved off the spawn point, or the position check after the reuse would pass without any move.
  oldest->object().setPosition(Vec3(0, 1.5f, 10));
  Object* second = spawner->Enemies.at(1);
  second->setPosition(Vec3(0, 1.5f, 20));

  spawner->Spawn();
  EXPECT_EQ(spawner->EnemyCounter, 22);
  EXPECT_EQ(countLive<GOneEnemy>(), 20);
  EXPECT_TRUE(oldest->SelfActive) << "revived";
  EXPECT_EQ(oldest->DamageTaken, 0);
  EXPECT_TRUE(oldest->object().child(0)->activeSelf());
  EXPECT_FALSE(oldest->object().child(1)->activeSelf());
  EXPECT_TRUE(oldest->SelfCollider->enabled());
  EXPECT_TRUE(approxEqual(oldest->object().position(), spawnPoint->position()));
  EXPECT_EQ(shownGems(), 1) << "the first reuse always shows a gem";

  // The second flyer was never hit, so this shows that reuse goes by age alone and does not look
  // for a dead one first.
  spawner->Spawn();
  EXPECT_TRUE(approxEqual(second->position(), spawnPoint->position()))
      << "the next one reuses the next oldest, though it is still flying";
}

TEST_F(Shooter, GemsShowOnlyAmongTheThreeAndPayOnceWhenShot) {
  // Twenty spawns fill the pool and 280 are reuses; at nine in a hundred that is about 25 shows
  // for three gems.
  for (int i = 0; i < 300; ++i) spawner->Spawn();
  EXPECT_EQ(shownGems(), 3) << "nine in a hundred reuses show one; a shown one stays one";
  const int before = game->gems;
  Object* bullet = app->scenes().instantiate("GOneBullet");
  ASSERT_NE(bullet, nullptr);
  Object* hit = gems[1]->child(0);
  // The callback sits on the child that carries the collider, while the object that hides is its
  // parent, gems[1].
  hit->get<GOneGem>()->OnTriggerEnter(*bullet->get<Collider>());
  EXPECT_FALSE(gems[1]->activeSelf()) << "the whole gem hides";
  EXPECT_EQ(game->gems, before + 1);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), before + 1);
  // Only bullets collect.
  Object* stranger = app->world().create("Stranger");
  // A bare collider with no tag or bullet component, so the gem has nothing to take for a shot.
  auto* sc = stranger->add<SphereCollider>();
  gems[0]->child(0)->get<GOneGem>()->OnTriggerEnter(*sc);
  EXPECT_TRUE(gems[0]->activeSelf());
  EXPECT_EQ(game->gems, before + 1);
}

TEST_F(Shooter, TheBestKillCountIsKeptUnlessBeaten) {
  struct Case {
    int saved, kills, stored;
  };
  // The cases are a lower count, an equal one, a higher one and a first record with 0 saved. Only
  // the last two change the stored value.
  for (const Case k : {Case{7, 6, 7}, Case{7, 7, 7}, Case{7, 9, 9}, Case{0, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << k.saved << " " << k.kills);
    app->prefs().setInt("G_2_Max_Kill", k.saved);
    game->Kill = k.kills;
    pc->GameOver();
    EXPECT_EQ(app->prefs().getInt("G_2_Max_Kill"), k.stored);
    EXPECT_EQ(pc->Score->text, std::to_string(k.kills));
    EXPECT_EQ(pc->MaxScore->text, std::to_string(k.stored));
  }
  EXPECT_TRUE(gameOver->activeSelf());
  EXPECT_TRUE(pointer->activeSelf());
  EXPECT_FALSE(gun->activeSelf()) << "the gun is put away";
}

TEST_F(Shooter, AFlyerReachingThePlayerEndsTheRunAndClosesEveryEnemy) {
  // Looks along -z while the flyers come from +z, so the gaze ray finds no target and the gun
  // cannot stop them.
  player->lookAt(player->position() - kForward);  // looking away: nothing is shot
  difficulty().AllowSpawn = true;
  difficulty().SpawnDelay = 0.5f;
  // Long enough for two spawns at 0.5 s apart, so that the game over has more than the arriving
  // flyer to close.
  runFor(1.2);
  ASSERT_GE(spawner->Enemies.size(), 2u);
  // The first flyer needs 30 / 5 = 6 s at most, so it arrives within this time even though it
  // started after the run did.
  runFor(7);  // 30 units at 5 a second
  EXPECT_TRUE(logged(*app, "Kill"));
  EXPECT_FALSE(difficulty().AllowSpawn);
  EXPECT_TRUE(gameOver->activeSelf());
  // Covers the flyers still on their way as well as the one that arrived.
  for (size_t i = 0; i < spawner->Enemies.size(); ++i) EXPECT_FALSE(enemy(i)->SelfActive) << i;
  EXPECT_EQ(game->Kill, 0) << "deaths by game over do not score";
}

}  // namespace
}  // namespace gz::test
