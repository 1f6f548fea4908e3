// The park's routes in the real scene: from the entrance to each viewpoint and from each
// viewpoint to every other, the walking mesh's shortest path is no more than half again the
// straight distance, and the walker, walked there by its agent, heads for the viewpoint on its
// last metres instead of turning away round something in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/scene_manager.h"
#include "games/walk/walk_fixture.h"
#include "support/assets.h"

namespace gz::test {
namespace {

constexpr float kMostDetour = 1.5f;  // route length over straight distance

float pathLength(const std::vector<Vec3>& corners) {
  float sum = 0;
  for (size_t i = 1; i < corners.size(); ++i) sum += length(corners[i] - corners[i - 1]);
  return sum;
}

Vec3 flat(const Vec3& v) {
  return Vec3(v.x, 0, v.z);
}

// The walk fixture's app and walker, here from the shipped scene.
class WalkRoutes : public WalkWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AppOptions o = dir.appOptionsWithShippedAssets();
    app = makeApp(o);
    app->input().attitude = kUpright;
    ASSERT_EQ(app->scenes().loadNow("5.1"), "");
    Object* p = app->world().find("Game/Player");
    ASSERT_NE(p, nullptr);
    pc = p->get<GFivePlayerController>();
    ASSERT_NE(pc, nullptr);
    agent = pc->agent.get();
    ASSERT_NE(agent, nullptr);
    game = app->world().find("Game")->get<GFiveGameController>();
    game->ShowStartTimer = false;  // the walker is driven here, not by its draws
    start = p->position();
    view = app->world().find(std::string("Game/Views/") + GetParam());
    ASSERT_NE(view, nullptr) << GetParam();
  }
  /// Route length over straight distance from a to b on the walking mesh.
  float detour(const Vec3& a, const Vec3& b) {
    std::vector<Vec3> corners;
    EXPECT_TRUE(NavMeshWorld::of(*app).calculatePath(a, b, corners));
    if (corners.size() < 2) return 1e9f;
    EXPECT_LT(length(flat(corners.back() - b)), 0.5f) << "the route reaches the viewpoint";
    return pathLength(corners) / length(corners.back() - corners.front());
  }

  Object* view = nullptr;
  Vec3 start{0};
};

TEST_P(WalkRoutes, RoutesFromTheEntranceAndFromEveryOtherViewpointAreNearlyStraight) {
  EXPECT_LE(detour(start, view->position()), kMostDetour) << "from the entrance";
  for (const Ref<Object>& other : pc->Points) {
    if (other.get() == view) continue;
    EXPECT_LE(detour(other->position(), view->position()), kMostDetour) << "from " << other->name();
  }
}

TEST_P(WalkRoutes, TheWalkerClosesOnTheViewpointToTheEnd) {
  ASSERT_TRUE(agent->setDestination(view->position()));
  const Vec3 goal = flat(view->position());
  float walked = 0, nearest = 1e9f, backAway = 0;
  Vec3 was = flat(agent->object().position());
  for (int f = 0; f < 60 * 90 && agent->remainingDistance() != 0; ++f) {
    app->frame(1.0f / 60);
    const Vec3 at = flat(agent->object().position());
    walked += length(at - was);
    was = at;
    // From 6 m out to the last metre (the agent's braking) the walker never gets farther from
    // the viewpoint than it has been: no swing past it and back round a bench or a rock.
    const float d = length(goal - at);
    if (d < 6 && d > 1) {
      nearest = std::min(nearest, d);
      backAway = std::max(backAway, d - nearest);
    }
  }
  ASSERT_EQ(agent->remainingDistance(), 0) << "arrives within 90 s";
  EXPECT_LT(length(goal - was), 0.5f);
  EXPECT_LE(walked / length(goal - flat(start)), kMostDetour) << "the walk itself";
  EXPECT_LT(backAway, 0.2f) << "metres it walked away from the viewpoint on its last 6 m";
}

INSTANTIATE_TEST_SUITE_P(Viewpoints, WalkRoutes,
                         ::testing::Values("PondShore", "Lookout", "Meadow", "RockGarden",
                                           "Birches", "Jetty"));

}  // namespace
}  // namespace gz::test
