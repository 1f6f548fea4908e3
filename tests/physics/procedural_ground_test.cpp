// Procedural meshes as ground: the MeshCollider next to a ProceduralMesh takes the surface that
// is drawn, so falling bodies stop on it, rays hit it and navigation walks on it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/nav/nav.h"
#include "engine/render/procedural.h"
#include "engine/render/render.h"
#include "physics/physics_fixture.h"

namespace gz::test {
namespace {

class ProceduralGround : public PhysicsTest {
 protected:
  /// A shape with its collider listed before it: the collider must still get the surface.
  Object* shape(const ProceduralParams& p, const Vec3& pos, bool walkable = true) {
    Object* o = make("Ground", pos);
    app.world().beginConstruct();
    o->add<MeshCollider>()->walkable = walkable;
    auto* pm = o->add<ProceduralMesh>();
    pm->shape = p.shape;
    pm->size = p.size;
    pm->seed = p.seed;
    pm->segments = p.segments;
    pm->frequency = p.frequency;
    pm->heightmap = p.heightmap;
    pm->radius = p.radius;
    pm->thickness = p.thickness;
    o->add<MeshRenderer>();
    app.world().endConstruct();
    return o;
  }
  /// Height of the drawn triangles under world (x, z), read from the render mesh itself.
  static std::optional<float> drawnHeight(Object& o, float x, float z) {
    const MeshData& m = o.get<ProceduralMesh>()->mesh();
    const Vec3 local = o.inverseTransformPoint(Vec3(x, 0, z));
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const MeshVertex &A = m.vertices[m.indices[t]], &B = m.vertices[m.indices[t + 1]],
                       &C = m.vertices[m.indices[t + 2]];
      const float d = (B.pz - C.pz) * (A.px - C.px) + (C.px - B.px) * (A.pz - C.pz);
      if (std::fabs(d) < 1e-9f) continue;
      const float a = ((B.pz - C.pz) * (local.x - C.px) + (C.px - B.px) * (local.z - C.pz)) / d;
      const float b = ((C.pz - A.pz) * (local.x - C.px) + (A.px - C.px) * (local.z - C.pz)) / d;
      const float c = 1 - a - b;
      if (a < -1e-5f || b < -1e-5f || c < -1e-5f) continue;
      return o.transformPoint(Vec3(local.x, a * A.py + b * B.py + c * C.py, local.z)).y;
    }
    return std::nullopt;
  }
};

ProceduralParams terrain(const std::string& heightmap = "") {
  ProceduralParams p;
  p.shape = ProceduralParams::Shape::Terrain;
  p.size = Vec3(30, 4, 30);
  p.segments = 24;
  p.seed = 5;
  p.frequency = 2.5f;
  p.heightmap = heightmap;
  return p;
}

TEST_F(ProceduralGround, TerrainStopsFallingSpheresAtTheDrawnHeight) {
  const std::string map = std::string(GAZEHUB_TEST_DATA) + "/render/heights.png";
  for (const std::string& heightmap : {std::string(), map}) {
    SCOPED_TRACE(heightmap.empty() ? "noise" : "heightmap");
    Object* ground = shape(terrain(heightmap), Vec3(2, -1, 3));
    std::vector<Object*> balls;
    const Vec3 drops[] = {{0, 5, 0}, {-7, 5, 5}, {6, 5, -4}, {9.5f, 5, 9}, {-3, 5, -10}};
    for (const Vec3& d : drops) {
      Object* b = sphere("Ball", d, 0.25f);
      Rigidbody* rb = body(b);
      rb->freezeRotation = true;
      rb->drag = 2;  // settles instead of rolling far down the slopes
      balls.push_back(b);
    }
    run(1.5f);
    for (Object* b : balls) {
      const Vec3 p = b->position();
      const std::optional<float> h = drawnHeight(*ground, p.x, p.z);
      ASSERT_TRUE(h.has_value()) << "fell off at " << p.x << ", " << p.z;
      EXPECT_NEAR(p.y - 0.25f, *h, 0.05f) << "at " << p.x << ", " << p.z;
    }
    for (Object* b : balls) app.world().destroy(b);
    app.world().destroy(ground);
    run(0.1f);
  }
  EXPECT_FALSE(logged("ProceduralMesh"));
}

TEST_F(ProceduralGround, UnreadableHeightmapIsAnErrorNamingIt) {
  shape(terrain("nowhere/heights.png"), Vec3(0));
  run(0.1f);
  EXPECT_TRUE(logged("heightmap \"nowhere/heights.png\""));
}

TEST_F(ProceduralGround, TerrainPastItsBoundsIsAnErrorAndAFlatPatch) {
  // Columns follow segments; rows follow the depth, so a deep narrow terrain asked for
  // millions of them. A heightmap says its size in its header: refused before decoding.
  ProceduralParams deep = terrain();
  deep.size = Vec3(1, 4, 100000);
  ProceduralParams huge = terrain(std::string(GAZEHUB_TEST_DATA) + "/render/huge_heights.png");
  struct Case {
    ProceduralParams params;
    const char* error;
  } cases[] = {{deep, "needs more than 513 rows"}, {huge, "16000x16000 pixels, past the 2048"}};
  for (const Case& c : cases) {
    HeightGrid g;
    std::string e;
    const MeshData m = buildProcedural(c.params, "", &g, e);
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_LE(size_t(g.columns) * size_t(g.rows), size_t(513 * 513));
    EXPECT_LE(m.vertices.size(), size_t(6 * 512 * 512));
  }
}

TEST_F(ProceduralGround, TorusColliderHasAHoleToFlyThrough) {
  ProceduralParams p;
  p.shape = ProceduralParams::Shape::Torus;
  p.radius = 2;
  p.thickness = 0.3f;
  shape(p, Vec3(0, 5, 0), false);
  run(0.05f);
  EXPECT_FALSE(physics().raycast(Vec3(0, 5, -5), Vec3(0, 0, 1), 10));  // through the middle
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast(Vec3(0, 7, -5), Vec3(0, 0, 1), hit, 10));  // into the tube
  EXPECT_NEAR(hit.distance, 5 - 0.3f, 0.05f);
}

TEST_F(ProceduralGround, NavigationWalksOnTheDrawnTerrain) {
  ProceduralParams p = terrain();
  p.size.y = 1.5f;  // gentle enough to walk everywhere
  Object* ground = shape(p, Vec3(0));
  run(0.05f);
  NavMeshWorld& nav = NavMeshWorld::of(app);
  ASSERT_TRUE(nav.ensureBuilt());
  for (const Vec3& at : {Vec3(0, 0, 0), Vec3(-8, 0, 6), Vec3(7, 0, -9)}) {
    Vec3 on;
    ASSERT_TRUE(nav.samplePosition(at + Vec3(0, 3, 0), 5, on));
    // The navigation mesh follows the ground to within its voxels' height.
    EXPECT_NEAR(on.y, *drawnHeight(*ground, on.x, on.z), 0.5f) << at.x << ", " << at.z;
  }
}

}  // namespace
}  // namespace gz::test
