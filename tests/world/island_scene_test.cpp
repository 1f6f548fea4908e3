// The island scenes 2 and 4 to 8 played headless from their hub entries: each loads, a walk
// where the head looks reaches its first mission target, and the headset's close button leads
// home. Their demos play through the binary to the hub.
#include <gtest/gtest.h>

#include "engine/input/tap.h"
#include "framework/framework_fixture.h"
#include "games/shooter/fx.h"
#include "hub/home_controller.h"
#include "hub/hub_fixture.h"
#include "support/run_binary.h"
#include "world/creatures.h"
#include "world/gadgets.h"
#include "world/island.h"

namespace gz::test {
namespace {

constexpr float kDt = 1.0f / 60;

struct IslandCase {
  int number;
  const char* target;  ///< where the first walk leads
  float reach;         ///< how near counts as arrived, m (horizontal)
};

const IslandCase kIslands[] = {
    {2, "Game/Hive", 7},
    {4, "Game/Missions/Key3", 1.6f},
    {5, "Game/Missions/Perch", 2},
    {6, "Game/Missions/Key1", 1.6f},
    {7, "Game/Missions/Key1", 1.6f},
    {8, "Game/Missions/Key1", 1.6f},
};

class IslandScene : public FrameworkFixture, public ::testing::WithParamInterface<IslandCase> {
 protected:
  void open(const std::string& scene, const Date& today = day(2024, 3, 1)) {
    app.reset();
    AppOptions o = dir.appOptions();
    o.today = today;
    o.assetDir = repoAssets();
    o.seed = 5;
    app = makeApp(o);
    app->input().attitude = quat(0.70710678f, 0, 0, 0.70710678f);  // held upright
    ASSERT_EQ(app->scenes().loadNow(scene), "");
  }
  Object* find(const std::string& path) {
    Object* o = world().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  void until(double t) {
    while (app->time().time < t - 1e-6) app->frame(kDt);
  }
  /// Turns the head to the object, as the demo's "look" does; the engine keeps it on it.
  void look(const std::string& path) {
    Ref<Object> none;
    Object* head = headOr(*app, none);  // the main camera, wherever the rig mounted it
    Object* o = find(path);
    if (!head || !o) return;
    app->input().lookOverride = lookRotation(o->position() - head->position(), kUp);
    app->input().lookTarget = path;
  }
  static float flat(const Vec3& a, const Vec3& b) {
    return distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z));
  }
};

TEST_P(IslandScene, ItsHubEntryLoadsItAWalkReachesTheFirstTargetAndCloseGoesHome) {
  const IslandCase& c = GetParam();
  const std::string name = "Wenmoor" + std::to_string(c.number);
  // The hub offers island n on the (n-1)th day after its first start.
  open("Home");
  until(0.5);
  open("Home", addDays(day(2024, 3, 1), c.number - 1));
  until(0.2);
  find("Canvas/DailyBonusDialog")->setActive(false);
  find("Canvas/StartPage")->setActive(false);
  find("Canvas/HomePage")->setActive(true);  // a first start shows the start page instead
  find("Canvas/Home")->get<HomeController>()->OnNavigation(1);
  app->frame(kDt);
  Object* play =
      find("Canvas/HomePage/Panels/Islands/Wenmoors/Island" + std::to_string(c.number) + "/Play");
  ASSERT_NE(play, nullptr);
  bool tapped = false;
  for (auto& comp : play->components())
    if (auto* t = dynamic_cast<Tappable*>(comp.get())) {
      tapped = t->OnTap();
      break;
    }
  ASSERT_TRUE(tapped) << "the entry is today's";
  const double t0 = app->time().time;
  while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5) app->frame(kDt);
  ASSERT_EQ(app->scenes().activeSceneName(), name);
  EXPECT_EQ(AllMaster::master(*app)->SDK, 0) << "islands are stereo scenes";

  // The countdown holds the player; then it walks where the head looks.
  Object* player = find("Game/Player");
  ASSERT_NE(player, nullptr);
  const Vec3 start = player->position();
  until(app->time().time + 5.5);
  Object* target = find(c.target);
  ASSERT_NE(target, nullptr);
  look(c.target);
  const double walkFrom = app->time().time;
  // Arrived: near enough, or the key there picked (a pad under it may carry the walker off).
  auto* walker = player->get<WenmoorPlayerController>();
  auto arrived = [&] {
    return flat(player->position(), target->position()) <= c.reach ||
           (walker && walker->MissionIndex > 0);
  };
  while (app->time().time < walkFrom + 30 && !arrived()) app->frame(kDt);
  EXPECT_TRUE(arrived()) << name << ": " << flat(player->position(), target->position())
                         << " m short, from " << flat(start, target->position()) << " m away";
  EXPECT_GT(player->position().y, 3.0f) << "on land, above the water";
  if (c.number == 2) {
    EXPECT_TRUE(find("Game/Hive/Swarm")->activeSelf()) << "walking in released the swarm";
  }

  app->input().closePressed = true;
  app->frame(kDt);
  app->input().closePressed = false;
  const double t1 = app->time().time;
  while (app->scenes().activeSceneName() != "Home" && app->time().time < t1 + 5) app->frame(kDt);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

INSTANTIATE_TEST_SUITE_P(Islands, IslandScene, ::testing::ValuesIn(kIslands),
                         [](const ::testing::TestParamInfo<IslandCase>& i) {
                           return "Wenmoor" + std::to_string(i.param.number);
                         });

}  // namespace
}  // namespace gz::test
