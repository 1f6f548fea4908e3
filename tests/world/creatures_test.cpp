// The island's creatures and gadgets in small worlds built in code: enemies, traps, the bee
// swarm, butterflies, the ride creature, teleporters, switches and key doors.
#include "world/creatures.h"

#include <gtest/gtest.h>

#include "framework/framework_fixture.h"
#include "world/gadgets.h"
#include "world/island.h"

namespace gz::test {
namespace {

// Exercises enemies, traps, bees, butterflies, doors, switches, teleporters and the ride in worlds
// assembled by hand. Time passes only when a test steps frames, counted at 60 to the second, while
// contacts are made by passing a collider straight to a trigger handler, so no overlap has to be
// simulated. What a handler does then shows in state fields, enabled flags and positions. The Bees
// fixture adds a hidden two-bee swarm and the spawner that releases it.
class Creatures : public FrameworkFixture {
 protected:
  void SetUp() override { start(0); }
  Object* obj(const std::string& name, const Vec3& at = Vec3(0), Object* parent = nullptr) {
    Object* o = world().create(name, parent);
    o->setPosition(at);
    return o;
  }
  /// A trigger collider on its own object, tagged.
  BoxCollider* body(const std::string& name, const std::string& tag, Object* parent = nullptr) {
    BoxCollider* c = make<BoxCollider>(
        name, [](BoxCollider& b) { b.isTrigger = true; }, parent);
    c->object().setTag(tag);
    return c;
  }
  /// An enemy with two spawn points of one waypoint each and a key, without an agent.
  WenmoorEnemy* enemy(const std::string& name) {
    // The two spawn points lie 20 m apart, so the enemy's position alone tells which one it came
    // back to. The child object is the waypoint; a spawn point without one is the bare case tested
    // further down.
    Object* a = obj(name + "A", Vec3(0, 0, 0));
    obj("wp", Vec3(5, 0, 0), a);
    Object* b = obj(name + "B", Vec3(20, 0, 0));
    obj("wp", Vec3(25, 0, 0), b);
    Object* key = obj(name + "Key");
    // Starts hidden, so that an active key later can only be a dropped one.
    key->setActive(false);
    WenmoorEnemy* e = make<WenmoorEnemy>(name, [&](WenmoorEnemy& x) {
      x.SpawnPoints = {Ref<Object>(a), Ref<Object>(b)};
      x.Key = key;
    });
    // The body is a child of the enemy, and it is the collider the trap tests hand to the trap in
    // place of a real contact.
    BoxCollider* trigger = body("Body", "enemy", &e->object());
    e->TrapTrigger = trigger;
    return e;
  }
  /// Seconds of frames.
  void run(float seconds) { frames(int(seconds * 60 + 0.5f)); }
};

TEST_F(Creatures, AnEnemyStandsThreeToFiveSecondsAtEachWaypoint) {
  WenmoorEnemy* e = enemy("E");
  frames(1);
  ASSERT_EQ(e->State, WenmoorEnemy::kIdle);
  EXPECT_GE(e->IdleTime, 2.9f);
  EXPECT_LE(e->IdleTime, 5.0f);
  for (int round = 0; round < 4; ++round) {
    int idleFrames = 0;
    while (e->State == WenmoorEnemy::kIdle && idleFrames < 400) frames(1), ++idleFrames;
    // The limits are 178 and 302 frames, two frames of slack on 3 s and 5 s. The cap of 400 in the
    // loop ends a stand that never finishes, and the upper limit then fails.
    EXPECT_GE(idleFrames, 3 * 60 - 2) << round;
    EXPECT_LE(idleFrames, 5 * 60 + 2) << round;
    // Without an agent the waypoint counts as reached at once: back to standing.
    frames(1);
    EXPECT_EQ(e->State, WenmoorEnemy::kIdle) << round;
  }
}

TEST_F(Creatures, AKilledEnemyDropsItsKeyAndComesBackAtTheNextSpawnPoint) {
  WenmoorEnemy* e = enemy("E");
  frames(1);
  // A place that is neither spawn point, so the key's position further down can only come from
  // where the enemy died.
  e->object().setPosition(Vec3(3, 0, 1));
  e->Die();
  EXPECT_EQ(e->State, WenmoorEnemy::kDead);
  EXPECT_FALSE(e->TrapTrigger->enabled());
  e->Die();  // a second trap in the same half second
  run(0.45f);
  EXPECT_EQ(e->State, WenmoorEnemy::kDead) << "dead for half a second";
  // 27 + 6 = 33 frames since the first Die, just past the 30 of half a second.
  run(0.1f);
  EXPECT_EQ(e->State, WenmoorEnemy::kIdle);
  // With two spawn points a second reset would wrap the index from 1 back to 0, so 1 proves that
  // the repeated Die was ignored.
  EXPECT_EQ(e->SpawnIndex, 1) << "one reset only";
  EXPECT_TRUE(e->Key->activeSelf());
  EXPECT_EQ(e->Key->position(), Vec3(3, 0, 1)) << "the key lies where it died";
  EXPECT_EQ(e->object().position(), Vec3(20, 0, 0));
  EXPECT_TRUE(e->TrapTrigger->enabled());
  e->Die();
  run(0.6f);
  EXPECT_EQ(e->SpawnIndex, 0) << "wraps to the first spawn point";
  EXPECT_EQ(e->object().position(), Vec3(0));
}

TEST_F(Creatures, AnEnemyWithABareSpawnPointSwitchesItselfOff) {
  Object* bare = obj("Bare");
  WenmoorEnemy* e = make<WenmoorEnemy>("E", [&](WenmoorEnemy& x) { x.SpawnPoints = {bare}; });
  // Checked before any frame runs: the enemy is already off once it has been made.
  EXPECT_FALSE(e->enabled());
  frames(2);  // and its Update never indexes the empty spawn point
}

TEST_F(Creatures, OneTrapActivationKillsOneEnemyAndASecondSpringWithinItDoesNothing) {
  WenmoorEnemy* first = enemy("E1");
  WenmoorEnemy* second = enemy("E2");
  BoxCollider* volume = body("Volume", "");
  WenmoorTrap* trap = make<WenmoorTrap>("Trap", [&](WenmoorTrap& t) { t.TrapCollider = volume; });
  frames(1);
  EXPECT_FALSE(volume->enabled()) << "disarmed at rest";
  trap->PlayTrap();
  EXPECT_TRUE(volume->enabled());
  run(0.25f);
  trap->PlayTrap();  // sprung again within the half second
  // Both bodies touch the volume in the same activation, so the order of these calls decides that
  // the first enemy is the one killed.
  trap->OnTriggerEnter(*first->TrapTrigger);
  trap->OnTriggerEnter(*second->TrapTrigger);
  EXPECT_EQ(first->State, WenmoorEnemy::kDead);
  EXPECT_NE(second->State, WenmoorEnemy::kDead) << "one activation kills at most one";
  // 15 + 12 = 27 frames after the first spring, still inside its 30.
  run(0.2f);
  EXPECT_TRUE(volume->enabled()) << "the second spring did not restart the time";
  // Now 33 frames after the first spring. A half second restarted at frame 15 would last until
  // frame 45, so a volume that is off here shows the original time was kept.
  run(0.1f);
  EXPECT_FALSE(volume->enabled());
  EXPECT_TRUE(trap->AllowTrap);
  // Something other than an enemy body does not use up an activation.
  BoxCollider* player = body("Player", "Player");
  trap->PlayTrap();
  trap->OnTriggerEnter(*player);
  // The power is still there after the player's touch, which is why the enemy touching next is
  // killed in the same activation.
  EXPECT_TRUE(trap->TrapPower);
  trap->OnTriggerEnter(*second->TrapTrigger);
  EXPECT_EQ(second->State, WenmoorEnemy::kDead);
}

// Sets up two bees side by side at x = 0 and x = 1, with the player 10 m ahead along z. They wait
// 1 s and then fly at 2 m/s, which gives the distances and run times used in the tests.
class Bees : public Creatures {
 protected:
  void SetUp() override {
    Creatures::SetUp();
    player = obj("Player", Vec3(0, 0, 10));
    swarm = obj("Swarm");
    for (int i = 0; i < 2; ++i) {
      Object* b = obj("Bee" + std::to_string(i), Vec3(float(i), 0, 0), swarm);
      bees[i] = make<WenmoorBee>(
          "Wings",
          [&](WenmoorBee& w) {
            w.Player = player;
            w.Speed = 2;
            w.AllowTime = 1;
          },
          b);
      // The bee component sits on the bee object itself.
      bees[i]->object().setParent(nullptr);
      // The component was made on a child of b. Hanging that child directly under the swarm leaves
      // b as an empty holder, which is then switched off without hiding the bee.
      bees[i]->object().setParent(swarm);
      bees[i]->object().setPosition(Vec3(float(i), 0, 0));
      b->setActive(false);
    }
    spawner = make<BeeSpawner>("Hive", [&](BeeSpawner& s) {
      s.BeeKeper = swarm;
      s.Bees = {Ref<Object>(&bees[0]->object()), Ref<Object>(&bees[1]->object())};
    });
    // The swarm starts hidden, and release() is what makes its bees active.
    swarm->setActive(false);
    frames(1);
  }
  // A Player-tagged collider entering the hive stands for someone walking up to it. Every call
  // makes a new walker, so a test can release the swarm repeatedly.
  void release() { spawner->OnTriggerEnter(*body("Walker", "Player")); }
  Object* player = nullptr;
  Object* swarm = nullptr;
  WenmoorBee* bees[2] = {};
  BeeSpawner* spawner = nullptr;
};

TEST_F(Bees, ABeeShotBeforeItsAllowTimeVanishesWithoutMoving) {
  release();
  ASSERT_TRUE(bees[0]->object().activeInHierarchy());
  run(0.5f);
  EXPECT_EQ(bees[0]->object().position(), Vec3(0)) << "waits AllowTime";
  bees[0]->OnTriggerEnter(*body("Bullet", "Fire"));
  EXPECT_FALSE(bees[0]->object().activeSelf());
  run(1.0f);
  EXPECT_EQ(bees[0]->object().position(), Vec3(0));
  EXPECT_TRUE(bees[1]->AllowMove);
  // 1.5 s have passed since the release: 1 s of waiting, then 0.5 s at 2 m/s, about 1 m. The bee
  // starts at x = 1, so its path slants slightly and z falls just short of that.
  EXPECT_NEAR(bees[1]->object().position().z, 1.0f, 0.1f) << "the other one chases at 2 m/s";
}

TEST_F(Bees, AReleasedSwarmStartsFromItsPlacesAndAChasingBeeGoesAtOnce) {
  release();
  run(1.5f);
  ASSERT_TRUE(bees[0]->AllowMove);
  // AllowMove is still set when the swarm is hidden this way, unlike after a bee reaches the
  // player, so the next release skips the wait.
  swarm->setActive(false);
  release();
  EXPECT_EQ(bees[0]->object().position(), Vec3(0)) << "back at its recorded place";
  // One frame at 2 m/s is about 0.03 m, enough to tell chasing from waiting.
  frames(1);
  EXPECT_GT(bees[0]->object().position().z, 0.0f) << "chases without waiting again";
}

TEST_F(Bees, ABeeThatReachesThePlayerPutsTheSwarmAway) {
  release();
  run(6.5f);  // 1 s wait, then 10 m at 2 m/s
  EXPECT_FALSE(swarm->activeSelf());
  EXPECT_FALSE(bees[0]->AllowMove);
}

TEST_F(Bees, ShootingEveryBeeClearsTheSwarmForItsRewardButAStingDoesNot) {
  auto* game = make<WenmoorGameController>("Game");
  Object* sign = obj("Cleared");
  sign->setActive(false);
  spawner->GC = game;
  spawner->Reward = 10;
  spawner->ClearedSign = sign;
  frames(1);
  // Taken as a baseline, so the test does not depend on how many gems the game starts with.
  const int gems = game->GetGem();
  release();
  run(6.5f);  // a bee gets through
  ASSERT_FALSE(swarm->activeSelf());
  // A sting and a full clear both end with the swarm hidden; only the count and the gems tell them
  // apart.
  EXPECT_EQ(spawner->Cleared, 0);
  EXPECT_EQ(game->GetGem(), gems);

  release();
  frames(1);
  bees[0]->OnTriggerEnter(*body("Bullet", "Fire"));
  frames(1);
  EXPECT_EQ(spawner->Cleared, 0) << "one bee still flies";
  bees[1]->OnTriggerEnter(*body("Bullet", "Fire"));
  frames(1);
  EXPECT_EQ(spawner->Cleared, 1);
  EXPECT_EQ(game->GetGem(), gems + 10);
  EXPECT_FALSE(swarm->activeSelf());
  EXPECT_TRUE(sign->activeSelf());
  // Outlasts the sign, and gives a repeated payment some 246 frames in which to show up.
  run(4.1f);
  EXPECT_FALSE(sign->activeSelf());
  EXPECT_EQ(game->GetGem(), gems + 10) << "paid once for the cleared swarm";
}

TEST_F(Creatures, AButterflyNeverLeavesItsBox) {
  // The z bounds are given with the larger one first, 9 then 1, so the box must not rely on their
  // order. It spans x from -4 to 6 and z from 1 to 9.
  Object* bounds[4] = {obj("X0", Vec3(-4, 0, 0)), obj("X1", Vec3(6, 0, 0)),
                       obj("Z0", Vec3(0, 0, 9)), obj("Z1", Vec3(0, 0, 1))};
  wenmoor_butterfly* b = make<wenmoor_butterfly>("Butterfly", [&](wenmoor_butterfly& f) {
    for (Object* o : bounds) f.Boundary.push_back(o);
    f.Height = 2;
  });
  // Has to come before the first frame, after which InitialHeight reads 3. With Height 2 the
  // allowed band is y from 3 to 5.
  b->object().setPosition(Vec3(0, 3, 5));
  frames(1);
  ASSERT_FLOAT_EQ(b->InitialHeight, 3);
  EXPECT_GE(b->Speed, 15);
  EXPECT_LE(b->Speed, 20);
  Vec3 last = b->Target;
  int targets = 0;
  for (int i = 0; i < 60 * 20; ++i) {
    frames(1);
    const Vec3 p = b->object().position();
    ASSERT_GE(p.x, -4 - 1e-3f);
    ASSERT_LE(p.x, 6 + 1e-3f);
    ASSERT_GE(p.z, 1 - 1e-3f);
    ASSERT_LE(p.z, 9 + 1e-3f);
    ASSERT_GE(p.y, 3 - 1e-3f);
    ASSERT_LE(p.y, 5 + 1e-3f);
    // Counts changes of target over 1200 frames, or 20 s; more than 20 means a new point more than
    // once a second on average.
    if (b->Target != last) ++targets, last = b->Target;
  }
  EXPECT_GT(targets, 20) << "it keeps flying to new points";
  const float s = b->object().localScale().x;
  EXPECT_GE(s, 0.5f);
  EXPECT_LE(s, 1.0f);
}

TEST_F(Creatures, AButterflyWithoutFourBoundsSwitchesOff) {
  Object* o = obj("X0");
  wenmoor_butterfly* b = make<wenmoor_butterfly>("Butterfly", [&](wenmoor_butterfly& f) {
    f.Boundary = {o, o, o};
  });
  frames(2);
  EXPECT_FALSE(b->enabled());
}

TEST_F(Creatures, TheDoorAsksForKeysUntilEnoughAreHeld) {
  struct Case {
    int keys;
    const char* state;
  } cases[] = {{0, "Missing"}, {2, "Missing"}, {3, "Open"}, {5, "Open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DoorController* door = make<DoorController>("Door", [](DoorController& d) {
      Animator* a = d.object().add<Animator>();
      a->parameters = {"trigger key", "trigger open"};
      a->states = {"Shut", "Missing", "Open"};
      a->clips = {"", "", ""};
      // Both transitions leave Shut and none leads back, so a door can answer only one attempt.
      // That is why every case builds its own door and destroys it afterwards.
      a->transitions = {"Shut -> Missing: key", "Shut -> Open: open"};
      d.animator = a;
      d.KeyRequired = 3;
    });
    frames(1);
    // The key count belongs to the app's shared state, not to the door, so it outlives the
    // destroyed door and is set anew in every case. Exactly 3 keys already open it.
    wenmoorState(*app).Keys = c.keys;
    door->DoorExecution();
    // The animator gets a frame to act on the trigger before its state is read.
    frames(1);
    EXPECT_EQ(door->animator->state, c.state);
    world().destroy(&door->object());
    frames(1);
  }
}

TEST_F(Creatures, ASwitchSinksWhileAPlayerStandsOnItAndRaisesOnPressed) {
  SwitchController* s = make<SwitchController>("Switch");
  // Added after the switch was made, and no frame runs in this test, so the switch has to find its
  // plate when it is stepped on.
  Object* plate = obj("Plate", Vec3(0), &s->object());
  plate->setLocalPosition(Vec3(0, 0.4f, 0));
  int pressed = 0;
  s->OnPressed.addListener([&] { ++pressed; });
  BoxCollider* enemyBody = body("Enemy", "enemy");
  s->OnTriggerEnter(*enemyBody);
  EXPECT_EQ(pressed, 0);
  BoxCollider* walker = body("Walker", "Player");
  s->OnTriggerEnter(*walker);
  EXPECT_EQ(pressed, 1);
  EXPECT_FLOAT_EQ(plate->localPosition().y, 0.1f);
  s->OnTriggerExit(*walker);
  EXPECT_FLOAT_EQ(plate->localPosition().y, 0.4f);
}

TEST_F(Creatures, TheTeleporterMovesOnlyPlayers) {
  Object* to = obj("To", Vec3(30, 2, -5));
  WenmoorTeleporter* t =
      make<WenmoorTeleporter>("Gate", [&](WenmoorTeleporter& g) { g.Location = to; });
  BoxCollider* walker = body("Walker", "Player");
  BoxCollider* other = body("Rock", "");
  t->OnTriggerEnter(*other);
  EXPECT_EQ(other->object().position(), Vec3(0));
  t->OnTriggerEnter(*walker);
  EXPECT_EQ(walker->object().position(), Vec3(30, 2, -5));
}

TEST_F(Creatures, TheRideSeatsThePlayerAndTheEndOfRideSetsItDown) {
  Object* seat = obj("Seat", Vec3(4, 2, 0));
  Object* landing = obj("Landing", Vec3(-8, 1, 3));
  Object* player = obj("Player", Vec3(1, 1, 1));
  WenmoorCorki* corki = make<WenmoorCorki>("Corki", [&](WenmoorCorki& c) {
    c.Player = player;
    c.PlayerPoint = seat;
    c.PlayerLandingPoint = landing;
  });
  corki_animation* end =
      make<corki_animation>("Ride", [&](corki_animation& a) { a.corki = corki; });
  corki->RideCorki();
  EXPECT_EQ(player->parent(), seat);
  EXPECT_EQ(player->position(), Vec3(4, 2, 0));
  // No frame runs between this move and the check, so the player follows through its parent link,
  // not through a copy made in each update.
  seat->setPosition(Vec3(10, 5, 0));
  EXPECT_EQ(player->position(), Vec3(10, 5, 0)) << "carried by the seat";
  // The ride's end is reported to the animation's component, which reaches the player only through
  // its corki reference.
  end->EndofRide();
  EXPECT_EQ(player->parent(), nullptr);
  EXPECT_EQ(player->position(), Vec3(-8, 1, 3));
  EXPECT_EQ(seat->childCount(), 0u);
}

}  // namespace
}  // namespace gz::test
