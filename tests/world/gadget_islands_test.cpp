// The island scenes 2 and 4 to 8 played headless from their hub entries: each loads, a walk
// where the head looks reaches its first mission target, and the headset's close button leads
// home. Their demos play through the binary to the hub.
#include <gtest/gtest.h>

#include "engine/input/tap.h"
#include "framework/framework_fixture.h"
#include "hub/home_controller.h"
#include "hub/hub_fixture.h"
#include "shared/fx.h"
#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"
#include "vr/gaze.h"
#include "world/creatures.h"
#include "world/gadgets.h"
#include "world/island.h"

namespace gz::test {
namespace {

// Drives whole apps frame by frame at a fixed step and checks the state of the loaded scene. The
// parameterised test goes through the hub, opening it twice on one store so that the second app
// finds what the first one saved, then steers by setting the look and waits on the game clock
// under time caps. The wiring tests share the same helpers but load a scene directly and invoke
// control events themselves instead of gazing at them. The last test needs no fixture: it runs the
// shipped demos in the real binary and judges them by exit code and output.
constexpr float kDt = 1.0f / 60;

struct IslandCase {
  int number;
  const char* target;  ///< where the first walk leads
  float reach;         ///< how near counts as arrived, m (horizontal)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IslandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const IslandCase& c, std::ostream* os) {
  *os << "Wenmoor" << c.number;
}

const IslandCase kIslands[] = {
    {2, "Game/Hive", 7},
    {4, "Game/Missions/Key3", 1.6f},
    {5, "Game/Missions/Perch", 2},
    {6, "Game/Missions/Key1", 1.6f},
    {7, "Game/Missions/Key1", 1.6f},
    {8, "Game/Missions/Key1", 1.6f},
};

class GadgetIsland : public FrameworkFixture, public ::testing::WithParamInterface<IslandCase> {
 protected:
  // The store belongs to the fixture's directory, not to the app, so saved values carry over from
  // one open to the next within a test. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void open(const std::string& scene, const Date& today = day(2024, 3, 1)) {
    // The old app goes before the new one is made, so that the two never have the same store open
    // together.
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.today = today;
    o.seed = 5;
    app = makeApp(o);
    app->input().attitude = kUpright;
    ASSERT_EQ(app->scenes().loadNow(scene), "");
  }
  // A missing path is recorded as a failure but does not end the test; the null is handed on to
  // the caller.
  Object* find(const std::string& path) {
    Object* o = world().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // Takes an absolute time on the game clock, so relative waits add the current time themselves.
  // The small tolerance stops rounding in the summed steps from costing an extra frame: until(0.5)
  // in a fresh app is about 30 frames.
  void until(double t) {
    while (app->time().time < t - 1e-6) app->frame(kDt);
  }
  /// Turns the head to the object, as the demo's "look" does; the engine keeps it on it.
  void look(const std::string& path) {
    Ref<Object> none;
    Object* head = headOr(*app, none);  // the main camera, wherever the rig mounted it
    Object* o = find(path);
    // Nothing more is reported for a missing object, since find has already recorded the failure.
    if (!head || !o) return;
    app->input().lookOverride = lookRotation(o->position() - head->position(), kUp);
    app->input().lookTarget = path;
  }
  // Height is dropped, so a target hanging above the player or lying at its feet is measured by
  // ground distance alone.
  static float flat(const Vec3& a, const Vec3& b) {
    return distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z));
  }
};

TEST_P(GadgetIsland, ItsHubEntryLoadsItAWalkReachesTheFirstTargetAndCloseGoesHome) {
  const IslandCase& c = GetParam();
  const std::string name = "Wenmoor" + std::to_string(c.number);
  // The hub offers island n on the (n-1)th day after its first start.
  open("Home");
  until(0.5);
  // Same store, later day: for island 4 the second start falls on 4 March, three days after the
  // first.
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
  // Stays false both when the entry has no Tappable and when its OnTap refuses, so the assertion
  // below covers the two cases. Only the first Tappable found is tapped.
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
  // Counted from now rather than from zero, because the clock has already run through the hub.
  until(app->time().time + 5.5);
  Object* target = find(c.target);
  ASSERT_NE(target, nullptr);
  look(c.target);
  const double walkFrom = app->time().time;
  // Arrived: near enough, or the key there picked (a pad under it may carry the walker off).
  auto* walker = player->get<WenmoorPlayerController>();
  // The walker is null when the player carries no WenmoorPlayerController; then distance alone
  // decides. Otherwise a MissionIndex above 0 also counts, which keeps the test valid if the
  // player has been moved away again before the distance is read.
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

  // Held for exactly one frame and then released, so it acts as a single press and is not still
  // down when the hub loads.
  app->input().closePressed = true;
  app->frame(kDt);
  app->input().closePressed = false;
  const double t1 = app->time().time;
  while (app->scenes().activeSceneName() != "Home" && app->time().time < t1 + 5) app->frame(kDt);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

// Gives the single-scene tests a suite of their own on the same helpers. They are TEST_F, so they
// run once rather than per row of kIslands, and must not call GetParam().
class GadgetIslandWiring : public GadgetIsland {};

TEST_F(GadgetIslandWiring, TheTrapValleysTrapKillsTheCreatureInsideAndItsKeyLiesThere) {
  open("Wenmoor4");
  until(5.5);
  auto* enemy = find("Game/Creatures/Creature1")->get<WenmoorEnemy>();
  Object* trapObj = find("Game/Traps/Trap1");
  ASSERT_TRUE(enemy && trapObj);
  // The creature stands in the trap; the walker's gaze control springs it.
  enemy->Agent->warp(trapObj->position());
  app->frame(kDt);
  // Read after the warp has had a frame and before the trap is sprung, because the creature is
  // moved to another spawn point once it dies. The key and the respawn are both measured from
  // here.
  const Vec3 diedAt = enemy->object().position();
  // Invoking the event directly skips the gaze time the control would otherwise need.
  find("Game/Spring1/Control")->get<VrUiElement>()->OnSelectSuccess.invoke();
  for (int i = 0; i < 6 && enemy->State != WenmoorEnemy::kDead; ++i) app->frame(kDt);
  EXPECT_EQ(enemy->State, WenmoorEnemy::kDead) << "the physics trigger met the creature's body";
  until(app->time().time + 0.6);
  Object* key = find("Game/Missions/Key1");
  EXPECT_TRUE(key->activeSelf());
  EXPECT_LT(flat(key->position(), diedAt), 0.5f);
  EXPECT_EQ(enemy->SpawnIndex, 1);
  EXPECT_GT(flat(enemy->object().position(), diedAt), 5.0f) << "back at its next spawn point";
}

TEST_F(GadgetIslandWiring, ABeeThatReachesTheGunnerSendsItBackToTheStart) {
  open("Wenmoor2");
  until(5.5);
  Object* player = find("Game/Player");
  auto* gunner = player->get<WenmoorPlayerShooter>();
  ASSERT_NE(gunner, nullptr);
  // Kept as a copy from before the walk, to compare with where the gunner ends up.
  const Vec3 start = gunner->StartPoint;
  EXPECT_LT(std::abs(start.y - player->position().y), 0.3f)
      << "the start is where the gunner stood on the ground, not where the file placed it";
  look("Game/Hive");
  while (!find("Game/Hive/Swarm")->activeSelf() && app->time().time < 30) app->frame(kDt);
  ASSERT_TRUE(find("Game/Hive/Swarm")->activeSelf());
  gunner->Speed = 0;  // stands in the meadow, looking at the sky so it shoots nothing
  // The held target has to go first, or the look would be turned back to the hive and the override
  // below would be lost.
  app->input().lookTarget.clear();
  app->input().lookOverride = kUpright * quat(0.38f, 0, 0, 0.92f);
  while (find("Game/Hive/Swarm")->activeSelf() && app->time().time < 50) app->frame(kDt);
  EXPECT_FALSE(find("Game/Hive/Swarm")->activeSelf()) << "a bee got through and the swarm left";
  EXPECT_LT(flat(player->position(), start), 0.5f);
  EXPECT_LT(std::abs(player->position().y - start.y), 0.3f) << "no drop from the sky";
}

TEST_F(GadgetIslandWiring, TheRideKeepsThePlayerOnTheSeatAndTheArrowLeadsOnAfterIt) {
  open("Wenmoor5");
  until(5.5);
  Object* player = find("Game/Player");
  Object* seat = find("Game/Corki/Flyer/Seat");
  auto* walker = player->get<WenmoorPlayerController>();
  ASSERT_TRUE(player && seat && walker);
  find("Game/Ride/Control")->get<VrUiElement>()->OnSelectSuccess.invoke();
  // Checked with no frame in between: the control's event itself puts the player on the seat.
  ASSERT_EQ(player->parent(), seat);
  // Worst values over the ride: the largest gap starts at 0 and the lowest height at a huge
  // number, so the first frame replaces it.
  float offSeat = 0, lowest = 1e9f;
  while (player->parent() == seat && app->time().time < 60) {
    app->frame(kDt);
    // The ride may end inside the frame just run. The player is then at the landing, and measuring
    // it against the seat would spoil offSeat.
    if (player->parent() != seat) break;
    offSeat = std::max(offSeat, distance(player->position(), seat->position()));
    lowest = std::min(lowest, player->position().y);
  }
  EXPECT_LT(offSeat, 0.01f) << "seated for the whole ride";
  EXPECT_GT(lowest, 3.0f) << "never under the terrain";
  EXPECT_EQ(player->parent(), find("Game")) << "back where it was in the scene";
  EXPECT_LT(flat(player->position(), find("Game/Landing")->position()), 0.5f);
  // The mission index is read one frame after the landing, giving the walker an update in which to
  // move on.
  app->frame(kDt);
  EXPECT_EQ(walker->MissionIndex, 1) << "the perch is behind: the first key is next";
  EXPECT_TRUE(walker->Indicator->activeSelf()) << "the arrow shows the way on";
}

INSTANTIATE_TEST_SUITE_P(GadgetIslands, GadgetIsland, ::testing::ValuesIn(kIslands),
                         [](const ::testing::TestParamInfo<IslandCase>& i) {
                           // Names must be unique and made of letters, digits or underscores,
                           // which the island number ensures.
                           return "Wenmoor" + std::to_string(i.param.number);
                         });

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST(GadgetIslandDemos, EachPlaysThroughTheBinaryToTheHubWithoutErrors) {
  TempDir dir;
  // Includes islands 1 and 3, which kIslands leaves out. Each run gets its own store file, so no
  // progress leaks from one demo into the next.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8}) {
    const std::string scene = "Wenmoor" + std::to_string(n);
    const std::string demo = shippedAssets() + "/demo/" + scene + ".json";
    const nlohmann::json script = readJson(demo);
    ASSERT_TRUE(script.is_array() && !script.empty()) << demo;
    // Runs three seconds past the last action, so a demo ending at 57.5 s gets 3630 frames. The
    // assertion above guards back() against an empty script.
    const int frames = int((script.back().value("at", 0.0) + 3) * 60);
    const RunResult r = runGazehub("run " + scene + " --seed 1 --frames " + std::to_string(frames) +
                                   " --prefs " + dir.file(scene + ".sqlite") + " --input " + demo);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scene=Home"), std::string::npos) << scene << ": " << r.output;
    EXPECT_EQ(r.output.find("error"), std::string::npos) << scene << ": " << r.output;
  }
}

}  // namespace
}  // namespace gz::test
