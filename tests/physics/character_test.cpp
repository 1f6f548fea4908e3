#include <cmath>

#include "physics/physics_fixture.h"

namespace gz::test {
namespace {

class PhysicsCharacterTest : public PhysicsTest {
 protected:
  PhysicsCharacterTest() {
    box("Floor", Vec3(0), Vec3(40, 1, 40));  // top at y = 0.5
    player = make("Player", Vec3(0, 1.55f, 0));
    player->setTag("Player");
    cc = player->add<CharacterController>();
  }
  /// Moves for seconds at velocity, falling at 9.81 m/s like the island players.
  void walk(const Vec3& velocity, float seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) {
      cc->move((velocity + Vec3(0, -9.81f, 0)) / 60.0f);
      app.frame(1.0f / 60);
    }
  }
  Object* player;
  CharacterController* cc;
};

TEST_F(PhysicsCharacterTest, StandsOnTheFloorAndWalks) {
  walk(Vec3(0), 0.5f);
  EXPECT_TRUE(cc->isGrounded());
  const float standing = 1.5f + cc->skinWidth;  // capsule bottom a skin above the floor top
  EXPECT_NEAR(player->position().y, standing, 0.01f);
  walk(Vec3(3, 0, 0), 1);
  EXPECT_NEAR(player->position().x, 3, 0.05f);
  EXPECT_NEAR(player->position().y, standing, 0.01f);
  EXPECT_NEAR(cc->velocity().x, 3, 0.05f);
}

TEST_F(PhysicsCharacterTest, DoesNotTunnelThroughAThinWallAtSpeed) {
  box("Wall", Vec3(0, 2, 3), Vec3(10, 3, 1));  // faces z = 2.5
  walk(Vec3(0, 0, 20), 1);
  EXPECT_LT(player->position().z, 2.0f + 1e-3f);
  EXPECT_GT(player->position().z, 1.9f) << "up against the wall";
  cc->move(Vec3(0, 0, 50));  // one huge step
  EXPECT_LT(player->position().z, 2.0f + 1e-3f);
  EXPECT_TRUE(cc->collisionFlags() & CharacterController::Sides);
}

TEST_F(PhysicsCharacterTest, SlidesAlongAWall) {
  box("Wall", Vec3(0, 2, 3), Vec3(40, 3, 1));
  const float s = 20 / std::sqrt(2.0f);
  walk(Vec3(s, 0, s), 1);
  EXPECT_LT(player->position().z, 2.0f + 1e-3f);
  EXPECT_GT(player->position().x, 0.8f * s) << "the sideways part of the motion is kept";
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsCharacterTest, ClimbsStepsUpToStepOffsetAndSlopesUpToSlopeLimit) {
  struct Case {
    const char* what;
    float riseDeg;  // 0: a ledge of the given height instead of a ramp
    float ledge;
    bool climbs;
  };
  const Case cases[] = {{"low ledge", 0, 0.25f, true},
                        {"high ledge", 0, 0.6f, false},
                        {"gentle ramp", 30, 0, true},
                        {"steep ramp", 60, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object* obstacle;
    if (c.riseDeg == 0) {
      obstacle = box("Ledge", Vec3(0, 0.5f + c.ledge / 2, 5), Vec3(10, c.ledge, 6));
    } else {
      // A long thin board tilted up from the floor at the ramp's start (z = 2).
      const float len = 12, t = 0.2f, a = c.riseDeg * kDeg2Rad;
      obstacle = box("Ramp", Vec3(0, 0.5f + std::sin(a) * len / 2, 2 + std::cos(a) * len / 2),
                     Vec3(10, t, len));
      obstacle->setRotation(euler(-c.riseDeg, 0, 0));
    }
    player->setPosition(Vec3(0, 1.55f, 0));
    walk(Vec3(0), 0.2f);
    walk(Vec3(0, 0, 4), 1.5f);
    const bool rose = player->position().y > 1.5f + 0.2f;
    EXPECT_EQ(rose, c.climbs) << "y " << player->position().y << " z " << player->position().z;
    app.world().destroy(obstacle);
    app.frame(1.0f / 60);
  }
}

TEST_F(PhysicsCharacterTest, SwitchedOffItIgnoresMovesAndCanBePlacedAnywhere) {
  walk(Vec3(0), 0.2f);
  cc->setEnabled(false);
  EXPECT_EQ(cc->move(Vec3(5, 0, 0)), CharacterController::None);
  EXPECT_NEAR(player->position().x, 0, 1e-6f);
  box("Wall", Vec3(5, 2, 0), Vec3(1, 3, 10));
  player->setPosition(Vec3(10, 1.55f, 0));  // beyond the wall, no sweep across it
  cc->setEnabled(true);
  walk(Vec3(0), 0.2f);
  EXPECT_NEAR(player->position().x, 10, 1e-4f);
  EXPECT_TRUE(cc->isGrounded());
  walk(Vec3(-10, 0, 0), 1);
  EXPECT_GT(player->position().x, 5.5f + 0.5f - 1e-3f) << "stopped by the wall from the new side";
}

TEST_F(PhysicsCharacterTest, DynamicBodiesBounceOffIt) {
  walk(Vec3(0), 0.2f);
  Object* ball = sphere("Ball", Vec3(0, 1.5f, -3), 0.3f);
  Rigidbody* rb = body(ball, false, false);
  PhysicsProbe* p = probe(ball);
  rb->setVelocity(Vec3(0, 0, 6));
  run(1);
  EXPECT_LT(ball->position().z, -0.5f) << "did not pass through the player";
  EXPECT_LT(rb->velocity().z, 0.5f);
  ASSERT_FALSE(p->events.empty());
  EXPECT_EQ(p->events[0], "Hit:Player");
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST_F(PhysicsTest, ACharacterWalksOverAHeightGridFollowingTheGround) {
  // A 40 m grid, 2 m apart, one gentle swell along x (at most about 14 degrees).
  std::vector<float> heights;
  const int n = 21;
  auto ground = [](float x) { return 1.5f * std::sin(x * 0.2f); };
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) heights.push_back(ground(float(c) * 2 - 20));
  Object* terrain = make("Terrain", Vec3(0));
  app.world().beginConstruct();
  terrain->add<MeshCollider>()->setHeightGrid(heights, n, 2);
  app.world().endConstruct();
  Object* player = make("Player", Vec3(-15, ground(-15) + 1.2f, 0));
  auto* cc = player->add<CharacterController>();
  int grounded = 0;
  for (int i = 0; i < 360; ++i) {  // 6 s at 5 m/s: to x = 15
    cc->move(Vec3(5, -9.81f, 0) / 60.0f);
    app.frame(1.0f / 60);
    grounded += cc->isGrounded();
    const Vec3 p = player->position();
    // The capsule's lowest point stays on the ground (within the grid's straight-line facets).
    ASSERT_NEAR(p.y - 1, ground(p.x), 0.15f) << "at x " << p.x;
  }
  // Up a slope the walk slides along it, so a little of the distance goes into climbing.
  EXPECT_GT(player->position().x, 14);
  EXPECT_GT(grounded, 330);
}

}  // namespace
}  // namespace gz::test
