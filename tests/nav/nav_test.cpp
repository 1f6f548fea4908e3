/*
 * Builds small worlds from box and height-grid colliders, or loads one from a scene file, and
 * checks path finding and walking on the mesh made from the walkable ones. A destination set on an
 * agent gets its path at once, building the mesh first if there is none, and the app's frames then
 * move the agent along it. Agents and direct path queries share the NavMeshWorld of their App, so
 * settings changed there last until they are set again. Ground and obstacles therefore have to
 * exist before the first destination or explicit build. Unusable ground or settings must end in a
 * false result and a log line.
 */
#include "engine/nav/nav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/bench.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

class NavTest : public ::testing::Test {
 protected:
  NavTest() : app(dir.appOptions()) {}

  // The box is centred on pos and size is its full extent, so the floor at y -0.5 with height 1
  // has its top at 0. A box that is not walkable still blocks the way, which is how the wall is
  // made.
  Object* box(const std::string& name, const Vec3& pos, const Vec3& size, bool walkable) {
    Object* o = app.world().create(name);
    o->setPosition(pos);
    app.world().beginConstruct();
    auto* b = o->add<BoxCollider>();
    b->size = size;
    b->walkable = walkable;
    app.world().endConstruct();
    return o;
  }
  /// A 30 x 30 m floor whose top is at y = 0.
  void floor() { box("Floor", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), true); }
  NavMeshAgent* agent(const Vec3& at) {
    Object* o = app.world().create("Walker");
    o->setPosition(at);
    return o->add<NavMeshAgent>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.frame(1.0f / 60);
  }
  bool logged(const std::string& part) { return test::logged(app, part); }

  // Must stay above app: members are initialised in the order of declaration, and the constructor
  // takes the app's options from dir. It also means the folder outlives the App.
  TempDir dir;
  App app;
};

TEST_F(NavTest, WalksAroundAnObstacleAndArrivesWithNothingLeft) {
  floor();
  box("Wall", Vec3(0, 1.5f, 0), Vec3(1, 3, 12), false);  // x -0.5..0.5, z -6..6
  NavMeshAgent* a = agent(Vec3(-6, 0, 0));
  ASSERT_TRUE(a->setDestination(Vec3(6, 0, 0)));
  EXPECT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavMeshAgent::PathStatus::Complete);
  // Around the wall's end, radius 0.5 off it: about 2 * sqrt(6² + 6.5²) ≈ 17.7 m.
  EXPECT_GT(a->remainingDistance(), 17.0f);
  EXPECT_LT(a->remainingDistance(), 19.0f);
  Object& o = a->object();
  int frame = 0;
  // The frame limit keeps an agent that gets stuck from looping forever. The check after the loop
  // then fails.
  for (; frame < 600 && a->remainingDistance() > 0; ++frame) {
    app.frame(1.0f / 60);
    const Vec3 p = o.position();
    // The agent's centre should stay its radius of 0.5 away from the wall, at 1.0 in x or 6.5 in
    // z. The limits are 0.1 smaller to allow for the coarseness of the mesh.
    ASSERT_FALSE(std::fabs(p.x) < 0.9f && std::fabs(p.z) < 6.4f)
        << "in the wall at " << p.x << ", " << p.z;
  }
  // The distance alone takes about 5.1 s, or 304 frames. The rest is room for speeding up, turning
  // and slowing down.
  EXPECT_LT(frame, 400) << "17.7 m at 3.5 m/s";
  EXPECT_EQ(a->remainingDistance(), 0);
  EXPECT_NEAR(o.position().x, 6, 0.05f);
  EXPECT_NEAR(o.position().z, 0, 0.05f);
  EXPECT_NEAR(o.position().y, 0, 0.25f) << "on the floor, within the mesh's height error";
  EXPECT_EQ(length(a->velocity()), 0);
  EXPECT_GT(o.forward().x, 0.5f) << "turned to where it walked";
  frames(30);
  EXPECT_EQ(a->remainingDistance(), 0) << "and it stays there";
}

TEST_F(NavTest, ChasesADestinationThatMovesEveryFrame) {
  floor();
  NavMeshAgent* a = agent(Vec3(-10, 0, -10));
  a->speed = 5;
  a->stoppingDistance = 1;
  Object* prey = app.world().create("Prey");
  float t = 0;
  uint64_t allocs = 0;
  for (int i = 0; i < 600; ++i) {
    const uint64_t before = allocCount();
    t += 1.0f / 60;
    // 3 m/s round a circle.
    prey->setPosition(Vec3(6 * std::cos(t * 0.5f), 0, 6 * std::sin(t * 0.5f)));
    ASSERT_TRUE(a->setDestination(prey->position()));
    app.frame(1.0f / 60);
    // The measured span covers moving the prey, finding the new path and the whole frame, so an
    // allocation in any of them counts.
    if (i >= 60) allocs += allocCount() - before;  // the first frames build the mesh
  }
  // The agent is faster than its prey, so after 10 s it should trail by the stopping distance of 1
  // m, with 0.6 m to spare for a target that keeps moving.
  EXPECT_LT(distance(a->object().position(), prey->position()), 1.6f);
  EXPECT_EQ(allocs, 0u) << "chasing allocates nothing";
}

TEST_F(NavTest, StopsOnRequestAndShortOfTheDestinationByTheStoppingDistance) {
  floor();
  NavMeshAgent* a = agent(Vec3(-8, 0, 0));
  a->stoppingDistance = 2;
  ASSERT_TRUE(a->setDestination(Vec3(8, 0, 0)));
  frames(60);
  const float x = a->object().position().x;
  EXPECT_GT(x, -6.5f);
  a->isStopped = true;
  frames(60);
  EXPECT_NEAR(a->object().position().x, x, 1e-4f) << "held still";
  // Stopping only holds the agent in place. The path must remain, because clearing isStopped has
  // to resume the walk without a new destination.
  EXPECT_TRUE(a->hasPath());
  a->isStopped = false;
  frames(400);
  // The remaining distance is measured to the destination itself, not to the stopping point:
  // halting at x = 6 on the way to 8 leaves 2.
  EXPECT_NEAR(a->remainingDistance(), 2, 0.15f);
  EXPECT_NEAR(a->object().position().x, 6, 0.15f);
}

TEST_F(NavTest, SwitchedOffItCanBeMovedAndStartsAgainFromThere) {
  floor();
  NavMeshAgent* a = agent(Vec3(-8, 0, 0));
  ASSERT_TRUE(a->setDestination(Vec3(8, 0, 0)));
  frames(30);
  a->setEnabled(false);
  // Switching off drops the path, so the agent needs a new destination once it is on again.
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->setDestination(Vec3(0)));
  EXPECT_TRUE(logged("NavMeshAgent on Walker: SetDestination while off"));
  a->object().setPosition(Vec3(5, 0, 5));
  frames(10);
  EXPECT_EQ(a->object().position(), Vec3(5, 0, 5))
      << "a switched-off agent does not move its object";
  a->setEnabled(true);
  ASSERT_TRUE(a->setDestination(Vec3(5, 0, -5)));
  EXPECT_NEAR(a->remainingDistance(), 10, 0.1f) << "measured from where it was put";
  // Moved by gameplay while on: it carries on from the new place too.
  a->object().setPosition(Vec3(-5, 0, -5));
  // From (-5, -5) to the unchanged destination (5, -5) is 10 m again. The tolerance is wider than
  // above because this frame may already walk up to 3.5 / 60, about 0.06 m.
  frames(1);
  EXPECT_NEAR(a->remainingDistance(), 10, 0.2f);
}

TEST_F(NavTest, AnUnreachableDestinationGivesAPartialPathToTheClosestPoint) {
  floor();
  box("Island", Vec3(0, -0.5f, 40), Vec3(6, 1, 6), true);  // walkable, but not joined to the floor
  NavMeshAgent* a = agent(Vec3(0, 0, 0));
  ASSERT_TRUE(a->setDestination(Vec3(0, 0, 40)));
  EXPECT_EQ(a->pathStatus(), NavMeshAgent::PathStatus::Partial);
  // destination() gives the point the path really leads to, not the one asked for. The floor ends
  // at z = 15, and the radius of 0.5 moves the last reachable point to 14.5.
  EXPECT_NEAR(a->destination().z, 14.5f, 0.4f)
      << "the floor's edge nearest the island, radius inside";
  std::vector<Vec3> corners;
  ASSERT_TRUE(NavMeshWorld::of(app).calculatePath(Vec3(-10, 0, -10), Vec3(10, 0, 10), corners));
  EXPECT_EQ(corners.size(), 2u) << "open floor: a straight line";
}

TEST_F(NavTest, WithoutWalkableGroundItSaysSoOnce) {
  box("Floor", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), false);
  NavMeshAgent* a = agent(Vec3(0));
  // This call already tries to build the mesh and fails. The frames after it must not try again,
  // so the count takes in any line with the mesh prefix, whatever its reason.
  EXPECT_FALSE(a->setDestination(Vec3(5, 0, 0)));
  frames(5);
  EXPECT_TRUE(logged("navigation mesh: no walkable ground"));
  int count = 0;
  for (const std::string& l : app.log().lines())
    count += l.find("navigation mesh:") != std::string::npos;
  EXPECT_EQ(count, 1) << "not retried every frame for the same scene";
}

// A long, narrow strip once left the short side with no cells at all, and the build crashed.
TEST_F(NavTest, LongNarrowStripsBuildOrSayWhyNot) {
  NavMeshWorld& nav = NavMeshWorld::of(app);
  // A radius of 0.2 on each side leaves 0.6 m of the 1 m strip to walk on, while the default
  // radius would leave almost nothing.
  nav.settings.agentRadius = 0.2f;
  Object* strip = box("Strip", Vec3(0, -0.5f, 0), Vec3(1000, 1, 1), true);
  ASSERT_TRUE(nav.build());
  std::vector<Vec3> corners;
  ASSERT_TRUE(nav.calculatePath(Vec3(-490, 0, 0), Vec3(490, 0, 0), corners));
  // The corner's own y is used on both sides, so the mesh's height error does not count towards
  // the distance.
  EXPECT_LT(distance(corners.back(), Vec3(490, corners.back().y, 0)), 0.5f) << "along the strip";

  // Too narrow for the agent, or far too long for one mesh: an error, never a crash.
  for (const Vec3& size : {Vec3(1000, 1, 0.3f), Vec3(1e6f, 1, 0.05f)}) {
    strip->get<BoxCollider>()->size = size;
    nav.settings.agentRadius = 0.5f;
    // With a radius of 0.5 the 0.3 m strip has no width left. The second strip is meant to fail on
    // its proportions, and the two messages below tell the cases apart.
    EXPECT_FALSE(nav.build());
  }
  EXPECT_TRUE(logged("navigation mesh: no walkable ground is large enough"));
  EXPECT_TRUE(logged("too long and narrow"));
}

// Settings and geometry come from scene files: absurd ones are an error, not a cell count that
// overflows an int.
TEST_F(NavTest, AbsurdSettingsOrGeometryAreAnError) {
  NavMeshWorld& nav = NavMeshWorld::of(app);
  Object* ground = box("Floor", Vec3(0, -0.5f, 0), Vec3(30, 1, 30), true);
  // Comparisons with NaN are false, so a check such as climb < 0 would let it through. It needs a
  // test of its own or one written to demand a valid value.
  const float nan = std::nan("");
  struct Case {
    const char* name;
    float cellSize, cellHeight, agentHeight, agentClimb, agentRadius;
  } cases[] = {
      {"tiny cells", 1e-20f, 1e-20f, 2, 0.4f, 0.5f}, {"huge agent", 0.3f, 0.2f, 1e30f, 0.4f, 0.5f},
      {"huge climb", 0.3f, 0.2f, 2, 1e30f, 0.5f},    {"huge radius", 0.3f, 0.2f, 2, 0.4f, 1e30f},
      {"no climb", 0.3f, 0.2f, 2, nan, 0.5f},        {"negative climb", 0.3f, 0.2f, 2, -1, 0.5f},
  };
  for (const Case& c : cases) {
    // The settings stay on the shared NavMeshWorld, so each case starts from the defaults and
    // fails for its own values, not for those of the case before.
    nav.settings = NavMeshBuildSettings{};
    nav.settings.cellSize = c.cellSize;
    nav.settings.cellHeight = c.cellHeight;
    nav.settings.agentHeight = c.agentHeight;
    nav.settings.agentClimb = c.agentClimb;
    nav.settings.agentRadius = c.agentRadius;
    EXPECT_FALSE(nav.build()) << c.name;
  }
  nav.settings = NavMeshBuildSettings{};
  // A refused build must leave nothing behind that blocks a later good one.
  EXPECT_TRUE(nav.build());
  // At 0.3 m cells this is about 33 million cells a side, and their product is far beyond what an
  // int holds.
  ground->get<BoxCollider>()->size = Vec3(1e7f, 1, 1e7f);
  EXPECT_FALSE(nav.build());
  EXPECT_TRUE(logged("spans more than"));
}

class NavSceneTest : public ::testing::Test {
 protected:
  NavSceneTest() : app(dir.appOptionsWithData("physics")) {}
  TempDir dir;
  App app;
};

TEST_F(NavSceneTest, SceneAgentsWalkAndANewSceneGetsItsOwnMesh) {
  ASSERT_EQ(app.scenes().loadNow("NavWalk"), "");
  NavMeshAgent* a = app.world().find("Walker")->get<NavMeshAgent>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->speed, 6);
  EXPECT_EQ(a->stoppingDistance, 0.5f);
  ASSERT_TRUE(a->setDestination(Vec3(8, 0, 0)));
  for (int i = 0; i < 300; ++i) app.frame(1.0f / 60);
  EXPECT_NEAR(a->remainingDistance(), 0.5f, 0.1f);
  NavMeshWorld& nav = NavMeshWorld::of(app);
  const int firstPolys = nav.polygonCount();
  // The same scene again is a new set of walkable colliders: the mesh is made anew.
  ASSERT_EQ(app.scenes().loadNow("NavWalk"), "");
  // The earlier pointer belonged to the scene that was just replaced, so the walker has to be
  // looked up again.
  a = app.world().find("Walker")->get<NavMeshAgent>();
  ASSERT_TRUE(a->setDestination(Vec3(-8, 0, 0)));
  EXPECT_TRUE(nav.built());
  // The same count shows that the colliders of the replaced scene did not go into the new mesh as
  // well.
  EXPECT_EQ(nav.polygonCount(), firstPolys);
  // The new walker starts afresh, 8 m from this destination. The old one had stopped close to x =
  // 7.5, which would give about 15.5.
  EXPECT_NEAR(a->remainingDistance(), 8, 0.1f);
}

/// A 200 x 200 m island: rolling height grid every 2 m, sea floor around, 60 rocks.
void makeIsland(App& app) {
  World& w = app.world();
  std::vector<float> heights;
  // 101 points make 100 steps of 2 m, so x and z run from -100 to 100. Rows go along z and columns
  // along x.
  const int n = 101;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const float x = float(c) * 2 - 100, z = float(r) * 2 - 100;
      heights.push_back(2 * std::sin(x * 0.05f) * std::cos(z * 0.04f) +
                        std::sin(x * 0.13f + z * 0.07f));
    }
  Object* terrain = w.create("Terrain");
  w.beginConstruct();
  auto* m = terrain->add<MeshCollider>();
  m->setHeightGrid(heights, n, 2);
  m->walkable = true;
  w.endConstruct();
  for (int i = 0; i < 60; ++i) {
    Object* rock = w.create("Rock" + std::to_string(i));
    // The steps of 37 and 53 share no factor with 180, so no two rocks have the same x or the same
    // z, and the layout is the same on every run.
    rock->setPosition(Vec3(float((i * 37) % 180) - 90, 1, float((i * 53) % 180) - 90));
    w.beginConstruct();
    rock->add<BoxCollider>()->size = Vec3(2, 4, 2);
    w.endConstruct();
  }
}

TEST(NavIsland, BuildsTheMeshOfA200MetreIslandAndReportsTheTime) {
  TempDir dir;
  App app(dir.appOptions());
  makeIsland(app);
  NavMeshWorld& nav = NavMeshWorld::of(app);
  ASSERT_TRUE(nav.build());
  // The build time is printed but not checked, so a slow machine cannot fail the test.
  std::printf("island navmesh: %d polygons in %.1f ms\n", nav.polygonCount(), nav.lastBuildMs());
  EXPECT_GT(nav.polygonCount(), 100);
  std::vector<Vec3> corners;
  ASSERT_TRUE(nav.calculatePath(Vec3(-95, 0, -95), Vec3(95, 0, 95), corners));
  EXPECT_LT(distance(corners.back(), Vec3(95, corners.back().y, 95)), 1.0f)
      << "across the whole island";
}

}  // namespace
}  // namespace gz::test
