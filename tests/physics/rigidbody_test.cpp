/*
 * Steps small scenes through whole frames and compares bodies with hand-computed motion: free
 * fall, resting heights, forces, kinematic pushing, teleports and interpolation. Frames are mostly
 * 1/60 s while physics advances in fixed steps of 0.02 s, so a frame may run one step or none, and
 * tolerances leave room for a step's worth of lag. Tests that need exactly one step pass 0.02 to
 * frame() directly. The later tests compare two complete runs for equality and load a scene file
 * to see that its fields reach the simulation.
 */
#include <cmath>

#include "engine/scene/scene_manager.h"
#include "physics/physics_fixture.h"

namespace gz::test {
namespace {

TEST_F(PhysicsTest, SphereFallsUnderGravityAndRestsOnABox) {
  Object* ground = box("Ground", Vec3(0), Vec3(10, 1, 10));
  ground->setTag("ground");
  Object* ball = sphere("Ball", Vec3(0, 5, 0), 0.5f);
  Rigidbody* rb = body(ball);
  PhysicsProbe* ballProbe = probe(ball);
  PhysicsProbe* groundProbe = probe(ground);

  run(0.5f);  // 25 steps of free fall
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 1e-3f);
  // The exact fall is 1.226 m. Steps that update velocity before position would give 9.81 * 0.0004
  // * 325 = 1.275 m, and the tolerance of 0.06 covers that difference.
  EXPECT_NEAR(ball->position().y, 5 - 0.5f * 9.81f * 0.25f, 0.06f);
  EXPECT_TRUE(ballProbe->events.empty());

  run(2.5f);
  EXPECT_NEAR(ball->position().y, 1.0f, 0.02f) << "resting on the box top (0.5) by its radius";
  EXPECT_NEAR(ball->position().x, 0, 1e-3f);
  EXPECT_LT(length(rb->velocity()), 0.05f);
  // Comparing the whole list also proves that resting contact neither repeats the Hit nor flickers
  // through Unhit.
  EXPECT_EQ(ballProbe->events, (std::vector<std::string>{"Hit:Ground"}));
  EXPECT_EQ(groundProbe->events, (std::vector<std::string>{"Hit:Ball"}));
  EXPECT_NEAR(ballProbe->lastHit.normal.y, 1, 1e-3f) << "normal points from the ground to the ball";
  EXPECT_NEAR(groundProbe->lastHit.normal.y, -1, 1e-3f);
  // The centre drops 4 m, from 5 to 1, and sqrt(2 * 9.81 * 4) is about 8.9. The callback must
  // carry the speed before the impact was resolved, since afterwards it is close to zero.
  EXPECT_LT(ballProbe->lastHit.relativeVelocity.y, -5) << "the ball was falling at about 8.9 m/s";
  // Each side is given the other's body: the ground has none, so the ball sees null, while the
  // ground sees the ball's.
  EXPECT_EQ(ballProbe->lastHit.rigidbody, nullptr);
  EXPECT_EQ(groundProbe->lastHit.rigidbody, rb);
  EXPECT_TRUE(ballProbe->lastHit.object->compareTag("ground"));
  EXPECT_NEAR(ballProbe->lastHit.point.y, 0.5f, 0.1f)
      << "where it struck, sunk in by the last step";
}

struct ForceCase {
  ForceMode mode;
  float before;  // velocity right after AddForce, before any step
  float after;   // after one step of 0.02 s
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, MeansWhatItSays) {
  // mass 2 kg, push 10 along x: Force 10 N for one step, Acceleration 10 m/s² for one step,
  // Impulse 10 N·s at once, VelocityChange 10 m/s at once.
  const ForceCase fc = GetParam();
  for (bool early : {false, true}) {
    // The two spheres stand 20 units apart, so the one left over from the first pass cannot touch
    // the second.
    Object* o = sphere(early ? "Early" : "Late", Vec3(early ? 10.0f : -10.0f, 0, 0), 0.5f);
    app.world().beginConstruct();
    Rigidbody* rb = o->add<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    // A push given while construction is open has to be kept and applied later, with the same
    // velocities as one given to a finished body.
    if (early) rb->addForce(Vec3(10, 0, 0), fc.mode);  // before the body exists
    app.world().endConstruct();
    if (!early) rb->addForce(Vec3(10, 0, 0), fc.mode);
    EXPECT_NEAR(rb->velocity().x, fc.before, 1e-4f) << (early ? "early" : "late");
    // One frame of 0.02 s is exactly one fixed step, which the expected values after it rely on.
    app.frame(0.02f);
    EXPECT_NEAR(rb->velocity().x, fc.after, 1e-4f) << (early ? "early" : "late");
    app.frame(0.02f);
    EXPECT_NEAR(rb->velocity().x, fc.after, 1e-4f) << "a force acts for one step only";
  }
}

// With mass 2 and push 10: Force gives 10 / 2 * 0.02 = 0.1, Acceleration 10 * 0.02 = 0.2, Impulse
// 10 / 2 = 5 and VelocityChange 10. The last two show before any step and must not grow during
// one.
INSTANTIATE_TEST_SUITE_P(Physics, ForceModeTest,
                         ::testing::Values(ForceCase{ForceMode::Force, 0, 0.1f},
                                           ForceCase{ForceMode::Acceleration, 0, 0.2f},
                                           ForceCase{ForceMode::Impulse, 5, 5},
                                           ForceCase{ForceMode::VelocityChange, 10, 10}));

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  box("Ground", Vec3(0), Vec3(40, 1, 40));
  Object* pusher = box("Pusher", Vec3(-3, 1.5f, 0), Vec3(1, 2, 4));
  Rigidbody* kin = body(pusher, true);
  Object* crate = box("Crate", Vec3(0, 1.0f, 0), Vec3(1, 1, 1));
  Rigidbody* rb = body(crate);
  // A dynamic body would shoot upwards from this; the height check below shows that a kinematic
  // one ignores it.
  kin->addForce(Vec3(0, 100, 0), ForceMode::VelocityChange);
  run(0.5f);
  EXPECT_NEAR(pusher->position().y, 1.5f, 1e-5f) << "no gravity, no forces on a kinematic body";
  Vec3 target = pusher->position();
  // 90 frames of 0.05 m carry the pusher 4.5 m, from -3 to 1.5, at 3 m/s. The final target may
  // still be waiting for its step, so the check allows 0.06, just over one frame's travel.
  for (int i = 0; i < 90; ++i) {
    target.x += 3.0f / 60;
    kin->movePosition(target);  // taken at the next fixed step
    app.frame(1.0f / 60);
  }
  EXPECT_NEAR(pusher->position().x, 1.5f, 0.06f);
  EXPECT_GT(crate->position().x, 1.5f) << "pushed ahead of the kinematic box";
  EXPECT_GT(rb->velocity().x, 0.5f);
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
  Object* ball = sphere("Ball", Vec3(0), 0.5f);
  Rigidbody* rb = body(ball, false, false);
  rb->setVelocity(Vec3(1, 0, 0));
  run(0.5f);
  EXPECT_NEAR(ball->position().x, 0.5f, 0.02f);
  // Written to the transform, not through the body. The next half second at 1 m/s must start from
  // the new place, giving 10.5.
  ball->setPosition(Vec3(10, 2, 0));
  run(0.5f);
  EXPECT_NEAR(ball->position().x, 10.5f, 0.02f);
  EXPECT_NEAR(ball->position().y, 2, 1e-5f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
  rb->setVelocity(Vec3(0));
  rb->useGravity = true;  // fields are read every step
  run(0.5f);
  EXPECT_LT(ball->position().y, 1.0f);
}

TEST_F(PhysicsTest, ShapeFieldsScaleAndKinematicAreReadEveryStep) {
  box("Ground", Vec3(0), Vec3(10, 1, 10));
  Object* ball = sphere("Ball", Vec3(0, 3, 0), 0.5f);
  Rigidbody* rb = body(ball);
  // Switched before the first step has run, so the ball never gets a chance to fall.
  rb->isKinematic = true;
  run(0.5f);
  EXPECT_NEAR(ball->position().y, 3, 1e-5f) << "held while kinematic";
  rb->isKinematic = false;
  run(2);
  EXPECT_NEAR(ball->position().y, 1.0f, 0.02f);
  // Growing in place leaves the sphere 0.5 deep in the ground, and the solver has to push it out
  // to 0.5 + 1 = 1.5.
  ball->get<SphereCollider>()->radius = 1;
  run(1);
  EXPECT_NEAR(ball->position().y, 1.5f, 0.02f) << "a bigger sphere rests higher";
  // Scale multiplies the radius field: 1 * 2 gives a rest height of 0.5 + 2 = 2.5.
  ball->setLocalScale(Vec3(2));
  run(1);
  EXPECT_NEAR(ball->position().y, 2.5f, 0.02f) << "and scaled twice, higher again";
}

TEST_F(PhysicsTest, InterpolatedPoseBlendsTheLastTwoSteps) {
  Object* ball = sphere("Ball", Vec3(0), 0.5f);
  Rigidbody* rb = body(ball, false, false);
  rb->setVelocity(Vec3(3, 0, 0));
  // 60 fps frames over 50 Hz steps leave a fraction of a step over on most frames.
  app.frame(1.0f / 60);
  app.frame(1.0f / 60);  // two steps done: there is a last pair to blend
  for (int i = 0; i < 20; ++i) {
    app.frame(1.0f / 60);
    const float alpha = app.world().frameTimer().alpha();
    // position() is the result of the latest step, and the blended pose trails it by the part of a
    // step not yet reached. At alpha 0.25 that is 0.75 * 3 * 0.02 = 0.045 behind.
    const float expected = ball->position().x - (1 - alpha) * 3 * 0.02f;
    EXPECT_NEAR(rb->interpolatedPosition().x, expected, 1e-4f) << "frame " << i;
  }
}

TEST_F(PhysicsTest, BadMassIsReportedOnceAndReplaced) {
  Object* o = sphere("Feather", Vec3(0), 0.5f);
  app.world().beginConstruct();
  Rigidbody* rb = o->add<Rigidbody>();
  // Set before endConstruct, so the body is created with the bad value already in place. A usable
  // replacement lets it fall about 0.2 m in the 0.2 s that follow.
  rb->mass = 0;
  app.world().endConstruct();
  run(0.2f);
  EXPECT_TRUE(logged("Rigidbody on Feather: field \"mass\""));
  EXPECT_LT(o->position().y, 0) << "still simulated";
}

/// Ten balls dropped on a tilted box roll into each other; two runs must match exactly.
std::vector<Vec3> tumble() {
  // Each run gets its own directory and app, so the second cannot inherit world state from the
  // first.
  TempDir dir;
  App app(dir.appOptions());
  World& w = app.world();
  Object* ground = w.create("Ground");
  ground->setRotation(euler(0, 0, 8));
  w.beginConstruct();
  ground->add<BoxCollider>()->size = Vec3(20, 1, 20);
  w.endConstruct();
  std::vector<Object*> balls;
  for (int i = 0; i < 10; ++i) {
    Object* b = w.create("Ball" + std::to_string(i));
    // The vertical spacing of 1.1 exceeds the diameter of 1, so no two balls overlap at the start.
    // The small x and z offsets keep them from forming a straight stack.
    b->setPosition(Vec3(0.3f * float(i % 3), 2 + 1.1f * float(i), 0.2f * float(i % 2)));
    w.beginConstruct();
    b->add<SphereCollider>()->radius = 0.5f;
    b->add<Rigidbody>();
    w.endConstruct();
    balls.push_back(b);
  }
  for (int i = 0; i < 180; ++i) app.frame(1.0f / 60);
  std::vector<Vec3> out;
  // Positions are copied out as values because the objects belong to an app that ends with this
  // function.
  for (Object* b : balls) out.push_back(b->position());
  return out;
}

TEST(PhysicsDeterminism, TwoRunsOfTheSameSceneMatchExactly) {
  const std::vector<Vec3> a = tumble(), b = tumble();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Exact equality is intended: a tolerance would hide small differences in ordering or leftover
    // state, which contacts amplify over time.
    EXPECT_EQ(a[i].x, b[i].x) << i;
    EXPECT_EQ(a[i].y, b[i].y) << i;
    EXPECT_EQ(a[i].z, b[i].z) << i;
  }
}

class PhysicsSceneTest : public ::testing::Test {
 protected:
  PhysicsSceneTest() : app(dir.appOptionsWithData("physics")) {}
  TempDir dir;
  App app;
};

TEST_F(PhysicsSceneTest, SceneFileFieldsReachTheBodies) {
  ASSERT_EQ(app.scenes().loadNow("PhysicsDrop"), "");
  World& w = app.world();
  Object* ball = w.find("Ball");
  Object* crate = w.find("Crate");
  ASSERT_TRUE(ball && crate);
  // Read before any frame runs, so these are the values as loaded from the file.
  EXPECT_EQ(ball->get<Rigidbody>()->mass, 3);
  EXPECT_EQ(ball->get<SphereCollider>()->radius, 0.25f);
  EXPECT_TRUE(crate->get<BoxCollider>()->isTrigger);
  EXPECT_TRUE(w.find("Ground")->get<BoxCollider>()->walkable);
  for (int i = 0; i < 180; ++i) app.frame(1.0f / 60);
  EXPECT_NEAR(ball->position().y, 0.75f, 0.02f) << "radius 0.25 on a box whose top is at 0.5";
  EXPECT_NEAR(crate->position().y, 1, 1e-5f) << "kinematic, no gravity";
  PhysicsWorld& pw = PhysicsWorld::of(app);
  RaycastHit hit;
  ASSERT_TRUE(pw.raycast(Vec3(-3, 2, -5), kForward, hit, kRayUnlimited, 1u << 3));
  EXPECT_EQ(hit.object()->name(), "Pole");
  EXPECT_NEAR(hit.distance, 4.7f, 0.01f) << "capsule of radius 0.3 at z = 0";
  ASSERT_TRUE(pw.raycast(Vec3(0, 10, 14), -kUp, hit));
  EXPECT_EQ(hit.object()->name(), "Hill");
  EXPECT_NEAR(hit.point.y, 1, 1e-3f) << "the middle sample of the height grid";
  // Relative to the middle sample this is x = 1, z = 0.5. The plane through the three samples is y
  // = 1 - x / 2 - z / 2, so the height is 1 - 0.5 - 0.25 = 0.25.
  ASSERT_TRUE(pw.raycast(Vec3(1, 10, 14.5f), -kUp, hit));
  // Inside the triangle of samples (0, 1, 0), (2, 0, 0), (0, 0, 2) around the middle one.
  EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
  // That plane's normal is (1, 2, 1) / sqrt(6), the same everywhere on the triangle.
  EXPECT_NEAR(hit.normal.x, 0.408f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 0.816f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, 0.408f, 1e-3f);
}

}  // namespace
}  // namespace gz::test
