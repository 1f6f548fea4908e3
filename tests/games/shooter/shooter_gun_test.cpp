// The gunner: the gaze ray three times a second, the gun turned on the hit, five muzzles and
// the pool of twenty bullets; and the bullet on its own.
#include "games/shooter/shooter_fixture.h"

namespace gz::test {
namespace {

using Gunner = ShooterWorld;

TEST_F(Gunner, TheGazeRayFindsATargetAtMostAThirdOfASecondLateAndTurnsTheGun) {
  gems[2]->setActive(true);  // up and to the right, at (4, 4, 15)
  player->lookAt(gems[2]->position());
  runFor(0.2);
  EXPECT_FALSE(pc->shoot) << "the ray is not cast on every physics step";
  runFor(0.2);
  ASSERT_TRUE(pc->shoot);
  // The gun looks at the hit point, rolled by the world forward axis as the up hint.
  const Vec3 toGem = normalizeSafe(gems[2]->position() - gun->position());
  EXPECT_GT(dot(gun->forward(), toGem), 0.99f);
  EXPECT_GT(dot(gun->up(), kForward), 0.0f);
  EXPECT_LT(std::abs(dot(gun->right(), kForward)), 1e-3f);

  player->lookAt(player->position() + Vec3(0, 0, -1));
  runFor(0.4);
  EXPECT_FALSE(pc->shoot) << "nothing behind the player";
}

TEST_F(Gunner, TwentyBulletsAtMostAndTheTwentyFirstShotReusesTheOldest) {
  pc->RateOfFire = 20;
  pc->shoot = true;  // held on: nothing on the ray resets it between casts
  player->lookAt(player->position() + Vec3(0, 0, -1));
  pc->raytimer = -100;
  frames(1);
  ASSERT_EQ(pc->Bullets.size(), 20u) << "made up front, so that play never instantiates";
  EXPECT_EQ(countLive<GOneBulletController>(), 20);
  auto fired = [&] {
    size_t n = 0;
    while (n < pc->Bullets.size() && pc->Bullets.at(n)->activeSelf()) ++n;
    return n;
  };
  while (fired() == 0) frames(1);
  frames(2);
  const Object* first = pc->Bullets.at(0);
  EXPECT_GT(dot(normalizeSafe(first->get<Rigidbody>()->velocity()), first->forward()), 0.999f)
      << "a bullet fires along its muzzle, once the gun has placed it";
  for (int i = 0; i < 120 && fired() < 20; ++i) frames(1);
  ASSERT_EQ(fired(), 20u);
  // Both stopped far away, so only a shot can move them.
  Object* oldest = pc->Bullets.at(0);
  oldest->get<GOneBulletController>()->Die();
  oldest->setPosition(Vec3(50, 50, 50));
  Object* second = pc->Bullets.at(1);
  second->get<GOneBulletController>()->Die();
  second->setPosition(Vec3(60, 60, 60));
  for (int i = 0; i < 10 && distance(oldest->position(), Vec3(50, 50, 50)) < 1; ++i) frames(1);
  bool atMuzzle = false;
  for (const Ref<Object>& m : pc->BulletPoints)
    atMuzzle |= distance(oldest->position(), m->position()) < 1.5f;
  EXPECT_TRUE(atMuzzle) << "the twenty-first shot took the oldest bullet back to a muzzle";
  EXPECT_TRUE(approxEqual(second->position(), Vec3(60, 60, 60))) << "the next oldest waits";
  frames(600);
  EXPECT_EQ(countLive<GOneBulletController>(), 20);
}

TEST_F(Gunner, ABulletFliesForwardForASecondThenStopsWithItsEffect) {
  Object* b = app->scenes().instantiate("GOneBullet");
  ASSERT_NE(b, nullptr);
  b->setPosition(Vec3(0, 10, 0));
  auto* bullet = b->get<GOneBulletController>();
  frames(1);
  b->setActive(false);
  b->setRotation(lookRotation(Vec3(1, 0, 0)));
  b->setActive(true);  // a pooled bullet fires as it is switched on
  runFor(0.5);
  EXPECT_GT(b->position().x, 10) << "fired along its forward axis";
  EXPECT_NEAR(b->position().y, 10, 0.01f) << "no gravity";
  EXPECT_TRUE(bullet->collider->enabled());
  EXPECT_FALSE(bullet->Effect->activeSelf());
  runFor(0.6);
  EXPECT_FALSE(bullet->collider->enabled());
  EXPECT_TRUE(bullet->Effect->activeSelf());
  EXPECT_LT(length(bullet->BulletBody->velocity()), 1e-3f);
}

TEST_F(Gunner, LookingAtAnApproachingFlyerKillsItWithRealBullets) {
  pc->RateOfFire = 10;
  difficulty().EnemyHealth = 2;
  // Straight ahead, far to the left, and high up on the right.
  for (const Vec3 from : {Vec3(0, 1.5f, 30), Vec3(-32, 4.5f, 11.6f), Vec3(14, 12, 25)}) {
    SCOPED_TRACE(testing::Message() << from.x << " " << from.y << " " << from.z);
    spawnPoint->setPosition(from);
    const int kills = game->Kill;
    spawner->Spawn();
    GOneEnemy* e = enemy(spawner->Enemies.size() - 1);
    player->lookAt(from);
    runFor(3);
    EXPECT_EQ(game->Kill, kills + 1);
    EXPECT_FALSE(e->SelfActive);
    EXPECT_GT(distance(player->position(), e->object().position()), 5) << "shot well away";
  }
  EXPECT_FALSE(gameOver->activeSelf());
}

}  // namespace
}  // namespace gz::test
