/*
 * Lets movers meet trigger boxes or solid ground, steps the world in frames of a sixtieth of a
 * second, and compares the event strings gathered by probes on the objects with an exact ordered
 * list. Because whole lists are compared, a missing, repeated or misordered callback fails as
 * surely as a wrong one. Probes go on before the first step that could report a pair, or its enter
 * would be missed. Several tests change activity, enabling, position or layers between steps, and
 * some read the list before stepping again to pin down which events come at once.
 */
#include "physics/physics_fixture.h"

namespace gz::test {
namespace {

// Picks both the components the mover gets and what drives it; StaticCollider has a collider but
// no body, and is moved by setting its position.
enum class Mover { Kinematic, Dynamic, Character, StaticCollider };

struct PassCase {
  const char* name;
  Mover mover;
  bool fires;
};

class TriggerPassTest : public PhysicsTest, public ::testing::WithParamInterface<PassCase> {};

/// A mover crosses a static trigger box at 5 m/s; exactly one enter and one exit reach both
/// sides, unless neither side has a body.
TEST_P(TriggerPassTest, OneEnterAndOneExitOnBothSides) {
  const PassCase pc = GetParam();
  Object* zone = box("Zone", Vec3(0), Vec3(2, 2, 2), true);
  PhysicsProbe* zoneProbe = probe(zone);
  Object* mover = make("Mover", Vec3(-5, 0, 0));
  app.world().beginConstruct();
  CharacterController* cc = nullptr;
  Rigidbody* rb = nullptr;
  if (pc.mover == Mover::Character) {
    cc = mover->add<CharacterController>();
    cc->height = 1;
  } else {
    mover->add<SphereCollider>()->radius = 0.5f;
  }
  if (pc.mover == Mover::Kinematic || pc.mover == Mover::Dynamic) {
    rb = mover->add<Rigidbody>();
    rb->isKinematic = pc.mover == Mover::Kinematic;
    rb->useGravity = false;
  }
  app.world().endConstruct();
  PhysicsProbe* moverProbe = probe(mover);
  // The dynamic body is pushed once and coasts, as gravity is off; the other movers are advanced
  // by hand in each frame.
  if (rb && !rb->isKinematic) rb->setVelocity(Vec3(5, 0, 0));
  // 120 frames of 1/60 s make 2 s, so at 5 m/s the mover goes from x = -5 to about 5. The zone
  // spans -1 to 1, so a sphere of radius 0.5 overlaps it from -1.5 to 1.5 and is well clear by the
  // end.
  for (int i = 0; i < 120; ++i) {
    if (cc)
      cc->move(Vec3(5.0f / 60, 0, 0));
    else if (!rb || rb->isKinematic)
      mover->setPosition(mover->position() + Vec3(5.0f / 60, 0, 0));
    app.frame(1.0f / 60);
  }
  EXPECT_GT(mover->position().x, 4) << "went through";
  if (pc.fires) {
    EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover", "Exit:Mover"}));
    EXPECT_EQ(moverProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone"}));
  } else {
    EXPECT_TRUE(zoneProbe->events.empty());
    EXPECT_TRUE(moverProbe->events.empty());
  }
  EXPECT_EQ(physics().stats().touching, 0);
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerPassTest,
                         ::testing::Values(PassCase{"kinematic", Mover::Kinematic, true},
                                           PassCase{"dynamic", Mover::Dynamic, true},
                                           PassCase{"character", Mover::Character, true},
                                           PassCase{"static", Mover::StaticCollider, false}),
                         [](const ::testing::TestParamInfo<PassCase>& i) {
                           // The returned string becomes part of the test's name, so it must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(i.param.name);
                         });

// Starts each test with a sphere resting at the centre of a trigger and the enter already recorded
// on both probes, so expected lists begin with that enter.
class PhysicsTriggerOverlapTest : public PhysicsTest {
 protected:
  PhysicsTriggerOverlapTest() {
    zone = box("Zone", Vec3(0), Vec3(4, 4, 4), true);
    zoneProbe = probe(zone);
    mover = sphere("Mover", Vec3(0), 0.5f);
    body(mover, true);
    moverProbe = probe(mover);
    run(0.1f);
  }
  Object* zone;
  Object* mover;
  PhysicsProbe* zoneProbe;
  PhysicsProbe* moverProbe;
};

TEST_F(PhysicsTriggerOverlapTest,
       DeactivatingAnOverlappingObjectExitsAtOnceAndReactivatingEntersAgain) {
  ASSERT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover"}));
  mover->setActive(false);
  // No frame runs between the deactivation and this check, so the exit has to be sent from within
  // setActive.
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover", "Exit:Mover"}))
      << "at once, not next step";
  EXPECT_EQ(moverProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone"}));
  run(0.2f);
  // Later steps must not report the same exit a second time.
  EXPECT_EQ(zoneProbe->events.size(), 2u);
  mover->setActive(true);
  run(0.1f);
  EXPECT_EQ(zoneProbe->events,
            (std::vector<std::string>{"Enter:Mover", "Exit:Mover", "Enter:Mover"}));
}

TEST_F(PhysicsTriggerOverlapTest, DisablingEitherColliderExitsAndEnablingEntersAgain) {
  zone->get<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(moverProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone"}));
  zone->get<BoxCollider>()->setEnabled(true);  // re-enabled in place, nothing moved
  run(0.1f);
  // Off and on again with no step between still counts as leaving and entering: the pair may not
  // be quietly kept.
  mover->get<SphereCollider>()->setEnabled(false);
  mover->get<SphereCollider>()->setEnabled(true);
  run(0.1f);
  EXPECT_EQ(moverProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone", "Enter:Zone",
                                                          "Exit:Zone", "Enter:Zone"}));
}

TEST_F(PhysicsTriggerOverlapTest, AMovedTriggerSwitchedOffAndOnElsewhereFindsWhatIsThere) {
  Object* other = sphere("Other", Vec3(20, 0, 0), 0.5f);
  body(other, true);
  PhysicsProbe* otherProbe = probe(other);
  zone->setPosition(Vec3(0.5f, 0, 0));  // a moving collider from now on
  run(0.1f);
  zone->get<BoxCollider>()->setEnabled(false);
  run(0.5f);  // long enough to settle wherever a switched-off collider rests
  zone->setPosition(Vec3(20, 0, 0));
  run(0.1f);
  EXPECT_TRUE(otherProbe->events.empty()) << "switched off";
  // The zone now spans x = 18 to 22 with Other at its centre, so an enter here shows that the
  // position set while it was off was taken up.
  zone->get<BoxCollider>()->setEnabled(true);
  run(0.1f);
  EXPECT_EQ(otherProbe->events, (std::vector<std::string>{"Enter:Zone"}));
  zone->setPosition(Vec3(40, 0, 0));
  run(0.1f);
  EXPECT_EQ(otherProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone"}))
      << "and it follows its object again";
}

TEST_F(PhysicsTriggerOverlapTest, DestroyingAnOverlappingObjectExitsOnce) {
  // The pair could be ended by the destruction and again by the next step; the list allows one
  // exit only.
  app.world().destroy(mover);
  run(0.1f);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover", "Exit:Mover"}));
  EXPECT_EQ(physics().stats().touching, 0);
}

/// Deactivates whatever enters its trigger, from inside the callback.
class Swallow : public Component {
 public:
  // The exit this causes is sent while the enter is still being delivered, so pairs change in the
  // middle of the dispatch.
  void OnTriggerEnter(Collider& other) override { other.object().setActive(false); }
  static void reflect(ClassBuilder<Swallow>&) {}
};

TEST_F(PhysicsTest, ACallbackThatDeactivatesTheOtherSideLeavesNoHalfPair) {
  app.registry().add<Swallow, Component>("Swallow");
  Object* zone = box("Zone", Vec3(0), Vec3(4, 4, 4), true);
  // Added ahead of Swallow, this probe is expected to note Enter:A before the deactivation brings
  // Exit:A.
  PhysicsProbe* zoneProbe = probe(zone);
  zone->add<Swallow>();
  Object* a = sphere("A", Vec3(0), 0.5f);
  body(a, true);
  PhysicsProbe* aProbe = probe(a);
  Object* b = sphere("B", Vec3(1, 0, 0), 0.5f);
  body(b, true);
  run(0.1f);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  // B's pair must still be delivered in full after A's was cut short in the same run.
  EXPECT_EQ(zoneProbe->events,
            (std::vector<std::string>{"Enter:A", "Exit:A", "Enter:B", "Exit:B"}));
  EXPECT_TRUE(aProbe->events.empty()) << "never told of the enter, so not of the exit either";
  EXPECT_EQ(physics().stats().touching, 0);
}

TEST_F(PhysicsTest, EveryComponentOfBothObjectsHearsOfAContact) {
  box("Ground", Vec3(0), Vec3(10, 1, 10));
  Object* ball = sphere("Ball", Vec3(0, 2, 0), 0.5f);
  body(ball);
  PhysicsProbe* first = probe(ball);
  PhysicsProbe* second = probe(ball);
  // The ball's underside falls 1 m, from y = 1.5 to the ground's top at 0.5, and then rests; the
  // single Hit below shows that lasting contact is not reported anew.
  run(1.5f);
  EXPECT_EQ(first->events, (std::vector<std::string>{"Hit:Ground"}));
  EXPECT_EQ(second->events, first->events);
  ball->setPosition(Vec3(0, 5, 0));
  run(0.1f);
  EXPECT_EQ(first->events, (std::vector<std::string>{"Hit:Ground", "Unhit:Ground"}));
}

TEST_F(PhysicsTest, CallbacksComeInCreationOrderEveryRun) {
  Object* zone = box("Zone", Vec3(0), Vec3(20, 2, 2), true);
  PhysicsProbe* zoneProbe = probe(zone);
  // Made in this order, placed in another: the order of creation decides.
  for (const char* name : {"C", "A", "D", "B"}) {
    // The letters give x = -3 for A, -1 for B, 1 for C and 3 for D, so an order by position would
    // be A, B, C, D and not the C, A, D, B expected.
    Object* o = sphere(name, Vec3(float(name[0] - 'A') * 2 - 3, 0, 0), 0.5f);
    body(o, true);
  }
  run(0.1f);
  EXPECT_EQ(zoneProbe->events,
            (std::vector<std::string>{"Enter:C", "Enter:A", "Enter:D", "Enter:B"}));
}

TEST_F(PhysicsTest, LayersThatDoNotCollideNeverTouch) {
  Object* zone = box("Zone", Vec3(0), Vec3(4, 4, 4), true);
  zone->setLayer(4);
  PhysicsProbe* zoneProbe = probe(zone);
  Object* mover = sphere("Mover", Vec3(0), 0.5f);
  mover->setLayer(5);
  body(mover, true);
  physics().setLayerCollision(4, 5, false);
  run(0.1f);
  EXPECT_TRUE(zoneProbe->events.empty());
  // Nothing has moved: allowing the layers to collide must by itself find the standing overlap.
  physics().setLayerCollision(4, 5, true);
  run(0.1f);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover"}));
  // Both objects are now on layer 4, so the 4-5 setting no longer applies to them and the 4-4 one
  // ends the pair.
  mover->setLayer(4);
  physics().setLayerCollision(4, 4, false);
  run(0.1f);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Mover", "Exit:Mover"}));
}

}  // namespace
}  // namespace gz::test
