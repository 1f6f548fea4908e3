// The sea: boarding and leaving the boat, the boat's interceptors, enemy boats at war, rocket
// flight and hits, the war trigger, and diamonds.
#include "world/island_fixture.h"

namespace gz::test {
namespace {

// Builds a small sea by hand for the tests below: the boat moored at the origin under its keeper,
// an enemy boat 60 ahead along z, and two rockets for each side. The rockets start switched off,
// so a test sees one in flight only after a launch or a call to hold().
class Sea : public IslandApp {
 protected:
  void SetUp() override {
    IslandApp::SetUp();
    World& w = app->world();
    w.beginConstruct();
    Object* g = w.create("Game");
    game = g->add<WenmoorGameController>();
    Object* eye = w.create("Eye");
    eye->setPosition(Vec3(0, 1, -5));
    eye->add<Camera>();  // looks along +z, over the sea ahead
    player = w.create("Player");
    player->setPosition(Vec3(0, 1, -1));
    walker = player->add<WenmoorPlayerController>();
    // The same 6 as the boat's SaveSpeed, while UpdateSpeed is 9, so the walker's speed alone
    // tells whether the player is aboard or ashore.
    walker->Speed = 6;
    walker->Indicator = w.create("Indicator", player);
    mount = w.create("Mount", player);
    keeper = w.create("Keeper");
    pointer = w.create("Pointer")->add<BoxCollider>();
    pointer->isTrigger = true;
    bounds = w.create("Bounds");
    bounds->setActive(false);
    Object* b = w.create("Boat", keeper);
    b->setPosition(Vec3(0, 0, 0));
    boat = b->add<WenmoorBoat>();
    boat->Player = player;
    boat->_Parent = mount;
    boat->BoatKeeper = keeper;
    // Local to the mount, not a world position: once aboard, the boat hangs 1 below the player's
    // mount and travels with it.
    boat->_Position = Vec3(0, -1, 0);
    boat->Boundary = bounds;
    boat->CancelGravity = true;
    boat->CancelUI = true;
    boat->UiPointer = pointer;
    boat->UpdateSpeed = 9;
    boat->SaveSpeed = 6;
    boat->RocketPoint = w.create("Launcher", b);
    Object* e = w.create("Enemy");
    e->setPosition(Vec3(0, 0, 60));
    enemy = e->add<WenmoorEnemyBoat>();
    enemy->RocketPoint = e;
    for (int i = 0; i < 2; ++i) {
      enemyRockets[i] = rocket("Enemy" + std::to_string(i), false);
      enemyRockets[i]->EnemyBoat = enemy;
      enemyRockets[i]->Target = b;
      // The boat watches the renderer of a rocket's body, not the rocket itself. The interceptor
      // is then aimed at the object that owns that body, which is why the tests expect Target to
      // be the parent.
      boat->EnemyRockets.emplace_back(enemyRockets[i]->object().child(0)->get<MeshRenderer>());
      mine[i] = rocket("Mine" + std::to_string(i), true);
      // The two lists run in step: interceptor i answers entry i of EnemyRockets.
      boat->MyRockets.emplace_back(&mine[i]->object());
    }
    // The enemy launches only this first rocket. The second one flies when a test places it with
    // hold().
    enemy->Rocket = &enemyRockets[0]->object();
    w.endConstruct();
  }
  // Needs boat to be set already, since the rocket keeps that pointer. Body must be created before
  // Boom because the fixture and the tests reach the body's renderer as child(0). Target is left
  // to the caller; for the boat's own rockets it is filled in at launch.
  WenmoorRocket* rocket(const std::string& name, bool players) {
    World& w = app->world();
    Object* o = w.create(name);
    o->setActive(false);
    auto* r = o->add<WenmoorRocket>();
    r->Boat = boat;
    r->Player = players;
    r->Speed = 20;
    Object* body = w.create("Body", o);
    body->add<MeshRenderer>();
    Object* boom = w.create("Boom", o);
    boom->setActive(false);
    r->Explotion = boom;
    return r;
  }
  /// Puts an enemy rocket in flight at p, not moving on its own.
  void hold(WenmoorRocket* r, const Vec3& p) {
    // Placed before it is switched on, so it is never active at its old position.
    r->object().setPosition(p);
    r->object().setActive(true);
    r->Speed = 0;
  }

  WenmoorGameController* game = nullptr;
  WenmoorPlayerController* walker = nullptr;
  WenmoorBoat* boat = nullptr;
  WenmoorEnemyBoat* enemy = nullptr;
  WenmoorRocket* enemyRockets[2] = {};
  WenmoorRocket* mine[2] = {};
  Object *player = nullptr, *mount = nullptr, *keeper = nullptr, *bounds = nullptr;
  BoxCollider* pointer = nullptr;
};

TEST_F(Sea, BoardingMovesTheBoatUnderTheParentAndLeavingPutsEverythingBack) {
  frames(1);
  boat->object().setPosition(Vec3(3, 0, 2));  // moored here from now on
  // Run again by hand so that the mooring is taken from the new position. Without it, leaving
  // would not bring the boat back to (3, 0, 2).
  boat->Start();
  wenmoorState(*app).ForceStop = true;
  boat->Boat();
  EXPECT_TRUE(boat->OnBoat);
  EXPECT_EQ(boat->object().parent(), mount);
  EXPECT_TRUE(approxEqual(boat->object().localPosition(), Vec3(0, -1, 0)));
  EXPECT_TRUE(bounds->activeSelf());
  EXPECT_FALSE(walker->Gravity);
  EXPECT_FLOAT_EQ(walker->Speed, 9);
  EXPECT_FALSE(pointer->enabled());
  EXPECT_FALSE(wenmoorState(*app).ForceStop) << "boarding lifts the stop";

  // The boat hangs under the player's mount, so this carries it far from its mooring and leaving
  // has a real distance to undo. The indicator is hidden for the same reason: its return must come
  // from leaving.
  player->setPosition(Vec3(20, 1, 20));
  walker->Indicator->setActive(false);
  // The same call boards and leaves, depending on OnBoat.
  boat->Boat();
  EXPECT_FALSE(boat->OnBoat);
  EXPECT_EQ(boat->object().parent(), keeper);
  EXPECT_TRUE(approxEqual(boat->object().position(), Vec3(3, 0, 2)));
  EXPECT_FALSE(bounds->activeSelf());
  EXPECT_TRUE(walker->Gravity);
  EXPECT_FLOAT_EQ(walker->Speed, 6);
  EXPECT_TRUE(pointer->enabled());
  EXPECT_TRUE(walker->Indicator->activeSelf());
}

TEST_F(Sea, AnEnemyRocketDrawsAnInterceptorOnlyWithinRange) {
  // Only the boat is at war here. The enemy is not told, so it launches nothing and the held
  // rocket is the sole target.
  boat->DeclareWar(true);
  hold(enemyRockets[0], Vec3(0, 1, 25));
  frames(2);
  EXPECT_FALSE(mine[0]->object().activeSelf()) << "25 away: out of range";
  enemyRockets[0]->object().setPosition(Vec3(0, 1, 19.5f));
  frames(1);
  ASSERT_TRUE(mine[0]->object().activeSelf());
  EXPECT_EQ(mine[0]->Target.get(), &enemyRockets[0]->object());
  EXPECT_FALSE(mine[1]->object().activeSelf());
}

TEST_F(Sea, TwoRocketsInRangeDrawTwoInterceptorsEachAimedAtItsOwn) {
  boat->DeclareWar(true);
  // Rocket 0 is about 15.3 from the boat and rocket 1 about 12.4, so pairing by nearness would
  // swap the targets. The expected pairing follows the list index.
  hold(enemyRockets[0], Vec3(-3, 1, 15));
  hold(enemyRockets[1], Vec3(3, 1, 12));
  frames(1);
  ASSERT_TRUE(mine[0]->object().activeSelf());
  ASSERT_TRUE(mine[1]->object().activeSelf());
  EXPECT_EQ(mine[0]->Target.get(), &enemyRockets[0]->object());
  EXPECT_EQ(mine[1]->Target.get(), &enemyRockets[1]->object());
  // An enemy rocket out of the camera's view draws nothing.
  mine[0]->object().setActive(false);
  // Still only about 12 from the boat, well within range, so it is the view test alone that rules
  // it out. Interceptor 0 was switched off first so that a new launch would show.
  enemyRockets[0]->object().setPosition(Vec3(0, 1, -12));  // behind the eye
  frames(1);
  EXPECT_FALSE(mine[0]->object().activeSelf());
}

TEST_F(Sea, AnInterceptorExplodesBothAndTheEnemyRelaunchesOnceItIsPutAway) {
  enemy->DeclareWar(true);
  boat->DeclareWar(true);
  frames(1);
  ASSERT_TRUE(enemyRockets[0]->object().activeSelf()) << "at war, the enemy launches";
  // The rocket starts at RocketPoint, here the enemy itself, and has not moved in its launch
  // frame. At 60 away it is too far to draw an interceptor yet.
  EXPECT_TRUE(approxEqual(enemyRockets[0]->object().position(), Vec3(0, 0, 60)));
  enemyRockets[0]->Speed = 0;
  enemyRockets[0]->object().setPosition(Vec3(0, 1, 15));
  mine[0]->Speed = 60;
  // AllowMove turns false at the hit, while the object stays active to show the explosion. The cap
  // of 120 frames, 2 s at 60 a second, makes a miss fail instead of hanging.
  for (int i = 0; i < 120 && enemyRockets[0]->AllowMove; ++i) frames(1);
  ASSERT_FALSE(enemyRockets[0]->AllowMove) << "hit by the interceptor";
  EXPECT_FALSE(mine[0]->AllowMove);
  EXPECT_TRUE(enemyRockets[0]->Explotion->activeSelf());
  EXPECT_FALSE(enemyRockets[0]->object().child(0)->get<MeshRenderer>()->enabled());
  const double hit = now();
  while (enemyRockets[0]->object().activeSelf() && now() < hit + 2) {
    frames(1);
    if (!enemyRockets[0]->object().activeSelf()) break;
  }
  // The tolerance of 0.05 s is three frames at 60 a second.
  EXPECT_NEAR(now() - hit, 1.0, 0.05) << "put away a second later";
  // The same rocket object is launched again, so being put away has to restore its body and hide
  // the explosion. Otherwise the next flight would be invisible or already exploding.
  EXPECT_TRUE(enemyRockets[0]->object().child(0)->get<MeshRenderer>()->enabled());
  EXPECT_FALSE(enemyRockets[0]->Explotion->activeSelf());
  frames(1);
  EXPECT_TRUE(enemyRockets[0]->object().activeSelf()) << "still at war: launched again";
  EXPECT_TRUE(enemyRockets[0]->AllowMove);
}

TEST_F(Sea, AnEnemyHitUndoesTheBoardingEndsTheWarAndLeavesAnEmptyBoatMoored) {
  frames(1);
  boat->Boat();
  boat->DeclareWar(true);
  enemy->DeclareWar(true);
  Object* trigger = app->world().create("WarZone");
  auto* zone = trigger->add<BoxCollider>();
  zone->isTrigger = true;
  // The hit is expected to disable this collider along with ending the war.
  enemyRockets[0]->OtherCollider = zone;
  boat->FireDistance = 0;  // no defence: the rocket gets through
  frames(1);
  ASSERT_TRUE(enemyRockets[0]->object().activeSelf());
  for (int i = 0; i < 60 * 20 && boat->OnBoat; ++i) frames(1);
  ASSERT_FALSE(boat->OnBoat) << "the rocket reached the boat";
  // Shared by both hits, because a hit must leave the same state whether or not anyone was aboard.
  auto expectAshore = [&](const char* when) {
    EXPECT_EQ(boat->object().parent(), keeper) << when;
    EXPECT_TRUE(walker->Gravity) << when;
    EXPECT_FLOAT_EQ(walker->Speed, 6) << when;
    EXPECT_TRUE(pointer->enabled()) << when;
    EXPECT_FALSE(enemy->War) << when;
    EXPECT_FALSE(boat->Fire) << when;
  };
  expectAshore("hit aboard");
  EXPECT_FALSE(zone->enabled());

  // A hit on the empty boat at its mooring takes nobody aboard from ashore.
  runFor(1.1);  // the rocket is put away
  // The first hit ended the war on both sides, so both have to be told again before another rocket
  // is launched.
  boat->DeclareWar(true);
  enemy->DeclareWar(true);
  frames(1);
  ASSERT_TRUE(enemyRockets[0]->object().activeSelf());
  // Waits on War, as OnBoat is already false and cannot signal this hit.
  for (int i = 0; i < 60 * 20 && enemy->War; ++i) frames(1);
  ASSERT_FALSE(enemy->War) << "the second rocket reached the boat";
  // Boat() toggles, so a hit that called it without regard to OnBoat would put the player aboard
  // here.
  EXPECT_FALSE(boat->OnBoat);
  expectAshore("hit ashore");
}

TEST_F(Sea, ARocketArcsAboveItsTargetByAThirdOfTheDistance) {
  // The midpoint of the two points is (15, 0, 0), and a third of the distance of 30 raises it by
  // 10.
  EXPECT_TRUE(approxEqual(WenmoorRocket::arcPoint(Vec3(0), Vec3(30, 0, 0)), Vec3(15, 10, 0)));
  Object* target = app->world().create("Target");
  target->setPosition(Vec3(30, 0, 0));
  WenmoorRocket* r = mine[0];
  r->Target = target;
  r->Speed = 6;
  r->object().setPosition(Vec3(0));
  r->object().setActive(true);
  frames(1);
  // Half of one step of Speed x dt towards (15, 10, 0).
  const Vec3 step = normalizeSafe(Vec3(15, 10, 0)) * (6.0f / 60) * 0.5f;
  EXPECT_LT(distance(r->object().position(), step), 1e-4f);
  EXPECT_GT(dot(r->object().forward(), normalizeSafe(Vec3(15, 10, 0))), 0.999f);
  // It gets there, explodes, and a target that is neither rocket nor diamond is left alone.
  r->Speed = 40;
  for (int i = 0; i < 600 && r->AllowMove; ++i) frames(1);
  EXPECT_FALSE(r->AllowMove);
  EXPECT_LT(distance(r->object().position(), target->position()), 0.5f);
  EXPECT_TRUE(target->activeSelf());
}

TEST_F(Sea, ForceStopSwitchesFlyingRocketsOff) {
  hold(enemyRockets[1], Vec3(0, 1, 30));
  frames(1);
  // Called on rocket 0, which is not flying, yet rocket 1 goes out: the stop is state shared
  // through wenmoorState, not a setting of one rocket.
  enemyRockets[0]->NonStop(true);
  frames(1);
  EXPECT_FALSE(enemyRockets[1]->object().activeSelf());
  enemyRockets[0]->NonStop(false);
  EXPECT_FALSE(wenmoorState(*app).ForceStop);
}

// The handlers are called directly, with no physics step. The boat is never boarded in this test,
// so being aboard is judged here by the player's distance from the boat and not by OnBoat.
TEST_F(Sea, TheWarTriggerSeesOnlyThePlayerAboard) {
  World& w = app->world();
  w.beginConstruct();
  Object* z = w.create("Zone");
  auto* t = z->add<WenmoorEnemyTrigger>();
  t->Player = player;
  t->Boat = &boat->object();
  w.endConstruct();
  int enters = 0, exits = 0;
  t->OnEnter.addListener([&] { ++enters; });
  t->OnExit.addListener([&] { ++exits; });
  Object* other = w.create("Other");
  auto* c = other->add<SphereCollider>();
  player->setTag("Player");
  auto* pc = player->add<SphereCollider>();
  t->OnTriggerEnter(*c);
  EXPECT_EQ(enters, 0) << "not the player";
  player->setPosition(boat->object().position() + Vec3(0, 0, 3.5f));
  t->OnTriggerEnter(*pc);
  EXPECT_EQ(enters, 0) << "3.5 from the boat: ashore";
  // About 1.4 from the boat, against 3.5 before; the limit for being aboard lies between the two.
  player->setPosition(boat->object().position() + Vec3(0, 1, 1));
  t->OnTriggerEnter(*pc);
  EXPECT_EQ(enters, 1);
  t->OnTriggerExit(*c);
  t->OnTriggerExit(*pc);
  // Two exits were reported but one counted, since the first came from the other object's
  // collider.
  EXPECT_EQ(exits, 1);
}

TEST_F(Sea, ABlastedDiamondIsLootedForOneGemAndItsHolderMoves) {
  World& w = app->world();
  w.beginConstruct();
  Object* h = w.create("Holder");
  h->setPosition(Vec3(0, 0, 12));
  auto* d = h->add<WenmoorDiamond>();
  d->GC = game;
  d->Diamond = w.create("Diamond", h);
  d->Diamond->setTag("Diamond");
  d->Diamond->add<SphereCollider>()->isTrigger = true;
  d->Diamond->setActive(false);
  d->Keeper = w.create("Keeper", h);
  Object* glow = w.create("Glow", h);
  glow->add<MeshRenderer>();
  d->Glow = glow;
  // The second spot is where the holder already stands, so a move may leave it in place. The last
  // check therefore accepts either spot.
  const Vec3 spots[2] = {Vec3(40, 0, 0), Vec3(0, 0, 12)};
  for (const Vec3& s : spots) {
    Object* o = w.create("Spot");
    o->setPosition(s);
    d->SpawnPoints.emplace_back(o);
  }
  w.endConstruct();
  boat->EnemyRockets[1] = glow->get<MeshRenderer>();  // the holder's glow draws interceptor 1
  boat->DeclareWar(true);
  mine[1]->Speed = 60;
  frames(1);
  ASSERT_TRUE(mine[1]->object().activeSelf());
  // The target is the holder, the parent of the glow whose renderer is in the list, just as a
  // rocket is the parent of its body.
  EXPECT_EQ(mine[1]->Target.get(), h);
  for (int i = 0; i < 120 && !d->Diamond->activeSelf(); ++i) frames(1);
  ASSERT_TRUE(d->Diamond->activeSelf()) << "the player's rocket broke the holder";
  EXPECT_FALSE(d->Keeper->activeSelf());
  EXPECT_FALSE(glow->activeSelf());

  frames(1);
  const int gems = game->GetGem();
  // The pickup is handled by the walker, so its trigger handler is called with the diamond's
  // collider. Looting also puts the keeper and glow back, which readies the holder to be broken
  // again.
  walker->OnTriggerEnter(*d->Diamond->get<SphereCollider>());
  EXPECT_EQ(game->GetGem(), gems + 1);
  EXPECT_FALSE(d->Diamond->activeSelf());
  EXPECT_TRUE(d->Keeper->activeSelf());
  EXPECT_TRUE(glow->activeSelf());
  const Vec3 p = h->position();
  EXPECT_TRUE(approxEqual(p, spots[0]) || approxEqual(p, spots[1])) << p.x << " " << p.z;
}

}  // namespace
}  // namespace gz::test
