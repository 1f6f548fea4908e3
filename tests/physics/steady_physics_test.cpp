// Physics in steady play: colliders waiting switched off in pools, and a busy world stepping.
#include "app/bench.h"
#include "physics_fixture.h"

namespace gz::test {
namespace {

// Made switched off, a collider takes its slot as the scene is made: switching it on later
// costs no allocation, and one destroyed without ever being switched on leaves nothing behind.
TEST_F(PhysicsTest, SwitchedOffCollidersWaitInTheWorldAndGoCleanlyIfNeverUsed) {
  box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  auto pooled = [&](const std::string& name, const Vec3& pos) {
    Object* o = make(name, pos);
    o->setActive(false);
    app.world().beginConstruct();
    o->add<BoxCollider>()->size = Vec3(2);
    app.world().endConstruct();
    return o;
  };
  Object* waiting = pooled("Waiting", Vec3(0, 1, 5));
  Object* unused = pooled("Unused", Vec3(0, 1, -5));
  run(0.5f);
  const int before = physics().stats().colliders;
  RaycastHit hit;
  EXPECT_FALSE(physics::raycast(app, Vec3(0, 1, 0), Vec3(0, 0, 1), hit)) << "switched off: not hit";

  const uint64_t allocs = allocCount();
  waiting->setActive(true);
  app.frame(1.0f / 60);
  if (physics::heapReusesBlocks()) {
    EXPECT_EQ(allocCount() - allocs, 0u);
  }
  ASSERT_TRUE(physics::raycast(app, Vec3(0, 1, 0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object(), waiting);
  EXPECT_EQ(physics().stats().colliders, before + 1);

  app.world().destroy(unused);
  run(0.5f);  // steps over the freed slot
  EXPECT_FALSE(physics::raycast(app, Vec3(0, 1, 0), Vec3(0, 0, -1), hit));
  EXPECT_EQ(physics().stats().colliders, before + 1);
  unused = pooled("Unused", Vec3(0, 1, -5));  // the slot is free for the next one
  unused->setActive(true);
  run(0.1f);
  EXPECT_TRUE(physics::raycast(app, Vec3(0, 1, 0), Vec3(0, 0, -1), hit));
  EXPECT_EQ(hit.object(), unused);
}

// Bodies tumbling against each other and a pusher make and drop contacts every step; once the
// physics heap has seen the busiest moment, stepping asks the system for nothing.
TEST_F(PhysicsTest, ACrowdOfBodiesStepsWithoutAllocating) {
  if (!physics::heapReusesBlocks())
    GTEST_SKIP() << "the sanitizer build sends physics blocks to the system";
  box("Floor", Vec3(0, -0.5f, 0), Vec3(30, 1, 30));
  for (int side = -1; side <= 1; side += 2) {  // a pen the balls bounce about in
    box("WallX" + std::to_string(side), Vec3(14.5f * float(side), 1, 0), Vec3(1, 2, 30));
    box("WallZ" + std::to_string(side), Vec3(0, 1, 14.5f * float(side)), Vec3(30, 2, 1));
  }
  for (int i = 0; i < 40; ++i)
    body(sphere("Ball" + std::to_string(i), Vec3(float(i % 8) - 4, 1 + float(i / 8), 0), 0.45f));
  Object* pusher = box("Pusher", Vec3(10, 0.75f, 0), Vec3(1, 1.5f, 6));
  body(pusher, true);
  auto sweep = [&](int frame) {
    pusher->setPosition(Vec3(-10 + 20 * std::fabs(std::fmod(frame / 240.0f, 2.0f) - 1), 0.75f, 0));
    app.frame(1.0f / 60);
  };
  int frame = 0;
  for (; frame < 480; ++frame) sweep(frame);  // two passes to and fro
  const uint64_t allocs = allocCount();
  for (; frame < 960; ++frame) sweep(frame);
  EXPECT_EQ(allocCount() - allocs, 0u);
  int pushed = 0;
  for (int i = 0; i < 40; ++i) {
    const Vec3 p = app.world().find("Ball" + std::to_string(i))->position();
    EXPECT_GT(p.y, 0) << "ball " << i << " stays on the floor";
    pushed += std::fabs(p.x) > 5;
  }
  EXPECT_GT(pushed, 10) << "the pusher swept the balls about";
}

}  // namespace
}  // namespace gz::test
