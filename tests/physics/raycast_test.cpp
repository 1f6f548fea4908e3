/*
 * Casts rays at small scenes and compares the object, distance, point and normal that come back
 * with figures worked out by hand from the shapes. One fixture lines up three boxes along +z for
 * the tests on filtering, moving and starting inside; the remaining tests build round shapes,
 * height grids and a broken mesh in an empty world. Moves and scale changes are followed by a
 * frame before a ray relies on them, while colliders built between beginConstruct and endConstruct
 * are checked straight after it.
 */
#include "physics/physics_fixture.h"

namespace gz::test {
namespace {

// Unit boxes centred on the z axis, so from the origin their front faces lie at 2.5 (Zone, a
// trigger), 4.5 (Near, layer 2) and 9.5 (Far). Moving or resizing one changes the distances the
// tests expect.
class PhysicsRaycastTest : public PhysicsTest {
 protected:
  PhysicsRaycastTest() {
    near_ = box("Near", Vec3(0, 0, 5), Vec3(1));
    near_->setLayer(2);
    far_ = box("Far", Vec3(0, 0, 10), Vec3(1));
    zone = box("Zone", Vec3(0, 0, 3), Vec3(1), true);
  }
  Object* near_;
  Object* far_;
  Object* zone;
};

TEST_F(PhysicsRaycastTest, NearestHitInTheMaskSkippingTriggers) {
  struct Case {
    uint32_t mask;
    float maxDistance;
    QueryTriggers triggers;
    const char* expect;  // null: no hit
    float distance;
  };
  // The layer 0 rows pass through Near and reach Far at 9.5, so a limit of 7 misses and 9.6 just
  // reaches.
  const Case cases[] = {
      {kAllLayers, kRayUnlimited, QueryTriggers::Ignore, "Near", 4.5f},
      {1u << 0, kRayUnlimited, QueryTriggers::Ignore, "Far", 9.5f},
      {1u << 2, kRayUnlimited, QueryTriggers::Ignore, "Near", 4.5f},
      {1u << 7, kRayUnlimited, QueryTriggers::Ignore, nullptr, 0},
      {1u << 0, 7, QueryTriggers::Ignore, nullptr, 0},
      {1u << 0, 9.6f, QueryTriggers::Ignore, "Far", 9.5f},
      {kAllLayers, kRayUnlimited, QueryTriggers::Collide, "Zone", 2.5f},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come back in world units, 4.5
    // for Near and not 2.25.
    const bool got =
        physics().raycast(Vec3(0), Vec3(0, 0, 2), hit, c.maxDistance, c.mask, c.triggers);
    SCOPED_TRACE(std::string("mask ") + std::to_string(c.mask) + " max " +
                 std::to_string(c.maxDistance));
    ASSERT_EQ(got, c.expect != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.object()->name(), c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);
  }
}

TEST_F(PhysicsRaycastTest, FollowsMovedAndSwitchedOffColliders) {
  // Near's front face moves to 8 - 0.5 = 7.5, still ahead of Far's at 9.5.
  near_->setPosition(Vec3(0, 0, 8));
  app.frame(0.02f);  // a fixed step reads the new place
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast(Vec3(0), kForward, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  near_->setActive(false);
  ASSERT_TRUE(physics().raycast(Vec3(0), kForward, hit));
  EXPECT_EQ(hit.object(), far_) << "an inactive object is not hit, without waiting for a step";
  far_->get<BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(physics().raycast(Vec3(0), kForward, hit));
  EXPECT_FALSE(physics().raycast(Vec3(0), Vec3(0), hit)) << "no direction, no hit";
}

TEST_F(PhysicsRaycastTest, ARayStartingInsideAColliderDoesNotHitIt) {
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast(Vec3(0, 0, 5), kForward, hit));
  EXPECT_EQ(hit.object(), far_);
  // From z = 20 looking back, Far's rear face at 10.5 comes first, 9.5 away.
  ASSERT_TRUE(gz::physics::raycast(app, Vec3(0, 0, 20), -kForward, hit));
  EXPECT_EQ(hit.object(), far_);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsTest, RaysHitRoundShapesAndBodiesWithTheirNormals) {
  Object* ball = sphere("Ball", Vec3(3, 0, 0), 1);
  Rigidbody* rb = body(ball, false, false);
  app.world().beginConstruct();
  Object* pole = make("Pole", Vec3(-3, 0, 0));
  auto* cap = pole->add<CapsuleCollider>();
  // Along z the pole spans -5 to 5, so the ray at z = 4 meets it; upright, it would be missed.
  cap->direction = CapsuleCollider::Axis::Z;
  cap->height = 10;
  cap->radius = 0.5f;
  app.world().endConstruct();
  // The doubled radius of 1 puts the pole's near side at x = -3 + 1 = -2.
  pole->setLocalScale(Vec3(2, 2, 1));  // radius doubles
  app.frame(0.02f);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast(Vec3(3, 5, 0), -kUp, hit));
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_NEAR(hit.distance, 4, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  ASSERT_TRUE(physics().raycast(Vec3(0, 0, 4), -kRight, hit));
  EXPECT_EQ(hit.object(), pole);
  EXPECT_NEAR(hit.point.x, -2, 1e-3f);
  EXPECT_NEAR(hit.normal.x, 1, 1e-3f);
}

TEST_F(PhysicsTest, EqualHeightGridsShareOneTreeAndAScaledOrMovedGridHasItsOwn) {
  // A grid finds a kept tree by its heights, columns, cell, centre and scale together: the top
  // a ray finds tells whether a grid took another's. (The cell is this test's own.)
  const std::vector<float> flat(9, 1.0f);
  struct Case {
    Vec3 scale, center;
    float top;
    uint64_t newTrees;
  };
  // Order matters: the second row repeats the first and expects no new tree, which needs the first
  // grid's tree to exist already.
  const Case cases[] = {{Vec3(1), Vec3(0), 1, 1},
                        {Vec3(1), Vec3(0), 1, 0},
                        {Vec3(1, 2, 1), Vec3(0), 2, 1},
                        {Vec3(1), Vec3(0, 0.5f, 0), 1.5f, 1}};
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(x);
    // The count carries over between cases, so only its growth is compared.
    const uint64_t trees = meshTreesBuilt();
    Object* o = make("Grid", Vec3(x, 0, 0));
    o->setLocalScale(c.scale);
    app.world().beginConstruct();
    auto* m = o->add<MeshCollider>();
    m->setHeightGrid(flat, 3, 7.3125f);
    m->center = c.center;
    app.world().endConstruct();
    ASSERT_TRUE(m->inWorld());
    EXPECT_EQ(meshTreesBuilt(), trees + c.newTrees);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(x, 50, 0), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
    // Earlier grids stay in the world, so each new one is placed well clear of their rays.
    x += 100;
  }
}

TEST_F(PhysicsTest, MalformedMeshIsReportedWithObjectAndField) {
  Object* o = make("Terrain", Vec3(0));
  app.world().beginConstruct();
  auto* m = o->add<MeshCollider>();
  m->vertices = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
  // Three vertices allow indices 0 to 2; the 5 is out of range, and the message counts items from
  // zero.
  m->triangles = {0, 2, 5};
  app.world().endConstruct();
  EXPECT_TRUE(logged("MeshCollider on Terrain: field \"triangles\": item 2 (5)"));
  EXPECT_FALSE(m->inWorld());
  run(0.1f);  // and nothing breaks
}

}  // namespace
}  // namespace gz::test
