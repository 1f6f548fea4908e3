// The shipped islands, played as a person would: the hub's island entry loads the island as a
// stereo scene, a scripted walk looks at the first mission target until the walker gets there,
// and the headset's close button brings back the hub in portrait. And each island's demo.
#include "hub/home_controller.h"
#include "shared/all_master.h"
#include "world/island_fixture.h"

namespace gz::test {
namespace {

struct Island {
  const char* entry;       // the hub's island entry
  const char* scene;       // the scene it names
  const char* target;      // the walker's first mission target
  const char* firstStart;  // the hub's first start, which makes it the island of the day
};

void PrintTo(const Island& i, std::ostream* os) {
  *os << i.scene;
}

class IslandWalk : public IslandScene {
 protected:
  WenmoorPlayerController* walker() { return at<WenmoorPlayerController>("Game/Player"); }
};

class IslandFromHub : public IslandWalk, public ::testing::WithParamInterface<Island> {
 protected:
  /// The walker has got to its first target: a key picked, or aboard the boat.
  bool reached() {
    WenmoorPlayerController* w = walker();
    if (!w || w->Missions.empty() || !w->Missions[0]) return false;
    if (const WenmoorBoat* b = w->Missions[0]->get<WenmoorBoat>()) return b->OnBoat;
    return w->MissionIndex == 1;
  }
};

TEST_P(IslandFromHub, TheEntryLoadsTheIslandAWalkReachesTheFirstTargetAndCloseGoesHome) {
  const Island is = GetParam();
  app->prefs().setInt(saved::OPEN, saved::kFlag);
  app->prefs().setString(saved::FIRST_OPEN, is.firstStart);
  app->prefs().setInt(saved::GEMS, saved::kGemOffset + 10);
  load("Home");
  frames(2);
  load("Home");  // past the start page of the first hub start
  frames(30);
  for (const char* dialog : {"Canvas/DailyBonusDialog", "Canvas/RateDialog"})
    if (Object* d = app->world().find(dialog)) d->setActive(false);
  at<HomeController>("Canvas/Home")->OnNavigation(1);
  frames(1);
  InputAction tap;
  tap.verb = InputAction::Verb::Tap;
  tap.text = std::string("Canvas/HomePage/Panels/Islands/Wenmoors/") + is.entry + "/Play";
  std::string error;
  ASSERT_TRUE(applyInputAction(*app, tap, error)) << error;
  for (int i = 0; i < 300 && app->scenes().activeSceneName() == "Home"; ++i) frames(1);
  ASSERT_EQ(app->scenes().activeSceneName(), is.scene);
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  EXPECT_FALSE(isFlatVariant(*app)) << "islands are stereo scenes";
  ASSERT_NE(app->world().find("Game/Player/Head/Rig/Loader"), nullptr) << "the headset rig";

  frames(1);
  auto* game = at<WenmoorGameController>("Game");
  ASSERT_TRUE(game && walker());
  EXPECT_EQ(game->GetGem(), 10);
  const double t0 = now();
  play({lookAt(t0 + 0.1, is.target)}, t0 + 4.9);
  EXPECT_FALSE(walker()->AllowMove) << "standing through the countdown";
  const Vec3 start = walker()->object().position();
  double got = 0;
  play({}, t0 + 40, [&] {
    if (!got && reached()) got = now() - t0;
    // Keep the head on the target as the body turns, as a person would.
    if (!got) {
      std::string e;
      applyInputAction(*app, lookAt(0, is.target), e);
    }
  });
  ASSERT_GT(got, 5) << "never reached " << is.target;
  EXPECT_GT(distance(walker()->object().position(), start), 5) << "it walked there";

  InputAction close;
  close.verb = InputAction::Verb::Close;
  close.flag = true;
  ASSERT_TRUE(applyInputAction(*app, close, error)) << error;
  for (int i = 0; i < 120 && app->scenes().activeSceneName() != "Home"; ++i) frames(1);
  close.flag = false;
  applyInputAction(*app, close, error);
  ASSERT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  frames(5);
  Object* page = app->world().find("Canvas/HomePage");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->activeInHierarchy()) << "the hub opens on its home page";
}

INSTANTIATE_TEST_SUITE_P(
    Islands, IslandFromHub,
    ::testing::Values(Island{"Island1", "Wenmoor1", "Game/Missions/Key1", "2026/05/14"},
                      Island{"Island3", "Wenmoor3", "Game/Sea/Boat", "2026/05/12"}),
    [](const ::testing::TestParamInfo<Island>& i) { return std::string(i.param.scene); });

// The run/stop control at the feet of a walking player: a full look stops the walk (the
// pointer of a moving player stays in its volume), the stop holds while the player keeps
// looking, and a walk restarted by it goes on while the player keeps looking at it.
class RunStop : public IslandWalk, public ::testing::WithParamInterface<const char*> {
 protected:
  float speed() {
    Object* p = obj("Game/Player");
    if (auto* w = p->get<WenmoorPlayerController>()) return w->Speed;
    return p->get<WenmoorPlayerShooter>()->Speed;
  }
};

TEST_P(RunStop, AFullLookStopsAWalkingPlayerAndAnotherRestartsItForGood) {
  load(GetParam());
  const char* control = "Game/Player/Body/RunStop";
  std::vector<InputAction> script = {gyroUpright(), lookAt(0.1, "Game/Terrain")};
  script.push_back(lookAt(6.0, control));  // walking since the countdown ended
  script.push_back(lookAt(10.0, "Game/Terrain"));
  script.push_back(lookAt(11.0, control));
  script.push_back(lookAt(20.0, "Game/Terrain"));
  float walking = -1, stopped = -1, stillStopped = -1, again = -1, stillWalking = -1;
  play(script, 20, [&] {
    const double t = now();
    if (std::abs(t - 5.9) < 0.01) walking = speed();
    if (std::abs(t - 8.3) < 0.01) stopped = speed();
    if (std::abs(t - 9.9) < 0.01) stillStopped = speed();
    if (std::abs(t - 13.3) < 0.01) again = speed();
    if (std::abs(t - 19.9) < 0.01) stillWalking = speed();
  });
  EXPECT_GT(walking, 0);
  EXPECT_EQ(stopped, 0) << "2 s of gaze stop it";
  EXPECT_EQ(stillStopped, 0);
  EXPECT_GT(again, 0) << "another 2 s walk again";
  EXPECT_GT(stillWalking, 0) << "and it does not stop again by itself";
}

INSTANTIATE_TEST_SUITE_P(Islands, RunStop, ::testing::Values("Wenmoor1", "Wenmoor2", "Wenmoor6"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

// The demos, as the benchmark plays them: Wenmoor1 picks its three keys and the day's chest
// (50 gems), then stops; Wenmoor3 boards, loots diamonds, meets the fleet and is sunk back to
// the pier; both end at home.
using IslandDemo = IslandWalk;

double closeAt(const std::vector<InputAction>& actions) {
  for (const InputAction& a : actions)
    if (a.verb == InputAction::Verb::Close) return a.at;
  return 1e9;
}

TEST_F(IslandDemo, Wenmoor1PicksTheKeysAndTheChestThenGoesHome) {
  load("Wenmoor1");
  const std::vector<InputAction> script = demo("Wenmoor1");
  const std::string chest = saved::chestKey(Date{2026, 5, 14});
  int keysAtChest = -1;
  play(script, closeAt(script), [&] {
    if (keysAtChest < 0 && storedInt(chest) == saved::kFlag) keysAtChest = wenmoorState(*app).Keys;
  });
  EXPECT_EQ(keysAtChest, 3) << "three keys, then the chest";
  EXPECT_EQ(storedInt(saved::GEMS), saved::kGemOffset + 50);
  EXPECT_FLOAT_EQ(walker()->Speed, 0) << "the run/stop control stopped the walk";
  play(script, closeAt(script) + 2);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

TEST_F(IslandDemo, Wenmoor3BoardsLootsMeetsTheFleetAndIsSunkBackToThePier) {
  load("Wenmoor3");
  const std::vector<InputAction> script = demo("Wenmoor3");
  bool boarded = false, war = false, intercepted = false;
  float offPier = -1;  // how far from the pier the walker stood when the boat was sent back
  play(script, closeAt(script), [&] {
    if (Object* b = app->world().find("Game/Player/Body/Boat")) {
      boarded |= b->get<WenmoorBoat>()->OnBoat;
    } else if (boarded && offPier < 0) {
      offPier = distance(walker()->object().position(), obj("Game/Sea/Pier")->position());
    }
    if (Object* f = app->world().find("Game/Sea/Fleet1")) war |= f->get<WenmoorEnemyBoat>()->War;
    for (const char* i : {"Game/Sea/Rockets/I0", "Game/Sea/Rockets/I1"})
      if (Object* r = app->world().find(i)) intercepted |= r->activeSelf() && war;
  });
  EXPECT_TRUE(boarded);
  EXPECT_TRUE(war) << "the fleet declared war";
  EXPECT_TRUE(intercepted) << "the boat defended itself";
  EXPECT_GE(storedInt(saved::GEMS), saved::kGemOffset + 2) << "two diamonds looted";
  EXPECT_FALSE(at<WenmoorBoat>("Game/Sea/Boat")->OnBoat) << "a rocket got through";
  EXPECT_GE(offPier, 0);
  EXPECT_LT(offPier, 1.5f) << "back on the pier, not in the sea";
  play(script, closeAt(script) + 2);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

}  // namespace
}  // namespace gz::test
