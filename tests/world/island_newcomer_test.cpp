// Every island played by a first-time player (tests/world/island_bot.h) reaches its goal: the
// three keys and the chest, the cleared swarm, the diamonds and back ashore, the gate, the ride
// and its keys, the vault, the arbour, the outpost's keys. The run is the island's demo: it is
// replayed from its script in a fresh app and reaches the goal again, and with
// GAZEHUB_WRITE_ISLAND_DEMO=assets/demo the shipped demos are written again.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"
#include "shared/saved_keys.h"
#include "support/temp_dir.h"
#include "world/gadgets.h"
#include "world/island_bot.h"
#include "world/sea.h"

namespace gz::test {
namespace {

using Want = IslandBot::Want;
using Plan = std::function<Want(IslandBot&)>;
using Goal = std::function<bool(const IslandBot&)>;

struct Island {
  int number;
  Plan plan;
  Goal goal;
  double within;  ///< seconds of game time the newcomer may take
};

void PrintTo(const Island& i, std::ostream* os) {
  *os << "Wenmoor" << i.number;
}

bool chestOpened(const IslandBot& b) {
  App& app = b.app();
  return app.prefs().getInt(saved::chestKey(app.clock().today())) == saved::kFlag;
}

const Island kIslands[] = {
    {1,
     [](IslandBot& b) -> Want {
       if (!chestOpened(b)) return {b.mission()};
       return {"Game/Missions/Chest", IslandBot::kStand};
     },
     [](const IslandBot& b) { return chestOpened(b) && b.keys() == 3 && b.speed() == 0; }, 80},
    {2,
     [](IslandBot& b) -> Want {
       Object* swarm = b.find("Game/Hive/Swarm");
       if (!swarm || !swarm->activeSelf()) return {"Game/Hive"};
       // The nearest bee still flying.
       std::string best;
       float d = 1e9f;
       for (size_t i = 0; i < swarm->childCount(); ++i) {
         Object* bee = swarm->child(i);
         if (!bee->activeSelf()) continue;
         const float di = distance(bee->position(), b.me());
         if (di < d) d = di, best = bee->path();
       }
       return {best, IslandBot::kEither};
     },
     [](const IslandBot& b) {
       const BeeSpawner* s = b.get<BeeSpawner>("Game/Hive");
       return s && s->Cleared > 0;
     },
     90},
    {3,
     // Boards, blasts holders and picks two diamonds, sails at the fleet and watches the
     // interceptors, then turns for home with rockets in the air and is sunk back to the pier.
     [](IslandBot& b) -> Want {
       WenmoorBoat* boat = b.get<WenmoorBoat>(b.active("Game/Sea/Boat") ? "Game/Sea/Boat"
                                                                        : "Game/Player/Body/Boat");
       const WenmoorEnemyBoat* fleet = b.get<WenmoorEnemyBoat>("Game/Sea/Fleet1");
       if (!boat || !fleet) return {""};
       const double now = b.app().time().time;
       if (b.phase == 0) {
         if (boat->OnBoat) b.phase = 1;
         return {"Game/Sea/Boat"};
       }
       if (b.phase == 1 && b.gems() >= 2) b.phase = 2;
       if (b.phase == 1) {
         // A diamond let out of its holder, else the nearest holder for the boat's rockets.
         std::string best;
         float d = 1e9f;
         for (const char* h :
              {"Game/Sea/Diamonds/D1", "Game/Sea/Diamonds/D2", "Game/Sea/Diamonds/D3"}) {
           const std::string loose = std::string(h) + "/Diamond";
           if (b.active(loose)) return {loose};
           if (b.away(h) < d) d = b.away(h), best = h;
         }
         return {best};
       }
       if (b.phase == 2) {
         if (fleet->War) b.phase = 3, b.since = now;
         return {"Game/Sea/Fleet1"};
       }
       if (b.phase == 3) {
         if (now > b.since + 10) b.phase = 4;
         return {"Game/Sea/Fleet1", IslandBot::kStand};
       }
       if (boat->OnBoat) return {"Game/Sea/Bounds/Ashore/Control", IslandBot::kStand};
       return {"Game/Sea/Pier", IslandBot::kStand};
     },
     [](const IslandBot& b) {
       const WenmoorBoat* boat = b.get<WenmoorBoat>("Game/Sea/Boat");
       return b.gems() >= 2 && boat && !boat->OnBoat && b.away("Game/Sea/Pier") < 3;
     },
     180},
    {4,
     [](IslandBot& b) -> Want {
       if (b.active("Game/Missions/Key3")) return {b.mission()};
       for (const char* k : {"Game/Missions/Key1", "Game/Missions/Key2"})
         if (b.active(k)) return {k};
       if (b.keys() >= 3) {
         if (b.away("Game/Gate") < 7) return {"Game/Knock/Control", IslandBot::kEither};
         return {"Game/Missions/Goal"};
       }
       // Stand off the first trap and spring it when a creature walks in.
       if (b.away("Game/Spring1") > 14) return {"Game/Spring1/Post"};
       // Three seconds of gaze: begun as the creature is a few steps off.
       if (b.creatureComingTo("Game/Traps/Trap1", 5))
         return {"Game/Spring1/Control", IslandBot::kStand};
       return {"Game/Traps/Trap1", IslandBot::kStand};
     },
     [](const IslandBot& b) { return b.animState("Game/Gate") == "Open"; }, 240},
    {5,
     [](IslandBot& b) -> Want {
       const WenmoorPlayerController* w = b.walker();
       if (w && w->MissionIndex == 0) return {"Game/Ride/Control"};
       return {b.mission()};
     },
     [](const IslandBot& b) { return b.keys() == 3; }, 120},
    {6, [](IslandBot& b) -> Want { return {b.mission()}; },
     [](const IslandBot& b) { return b.animState("Game/Vault") == "Open"; }, 120},
    {7, [](IslandBot& b) -> Want { return {b.mission()}; },
     [](const IslandBot& b) { return b.animState("Game/Arbour") == "Open"; }, 120},
    {8,
     [](IslandBot& b) -> Want {
       if (b.active("Game/Missions/Key1") || b.active("Game/Missions/Key3")) return {b.mission()};
       if (b.active("Game/Missions/Key2")) return {"Game/Missions/Key2"};
       // The plate springs the trap: step on it as the creature walks in, back off, wait.
       const Object* plate = b.find("Game/Plate/Plate");
       const bool pressed = plate && plate->localPosition().y < 0.2f;
       if (b.phase == 0) {
         if (pressed) b.phase = 1;
         return {"Game/Plate"};
       }
       if (b.phase == 1) {
         if (b.away("Game/Plate") > 12) b.phase = 2;
         return {"Game/Hint"};
       }
       if (b.creatureComingTo("Game/Traps/Trap1")) b.phase = 0;
       return {"Game/Traps/Trap1", IslandBot::kStand};
     },
     [](const IslandBot& b) { return b.keys() == 3; }, 240},
};

class IslandNewcomer : public ::testing::TestWithParam<Island> {
 protected:
  std::unique_ptr<App> open(const std::string& scene) {
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = 1;  // as `gazehub run` and the benchmark play the demo
    std::unique_ptr<App> app = makeApp(o);
    EXPECT_EQ(app->scenes().loadNow(scene), "");
    return app;
  }
  TempDir dir;
};

TEST_P(IslandNewcomer, ReachesTheIslandsGoalAndItsDemoReplaysToItAndHome) {
  const Island& is = GetParam();
  const std::string scene = "Wenmoor" + std::to_string(is.number);
  std::unique_ptr<App> app = open(scene);
  IslandBot bot(*app);
  ASSERT_TRUE(bot.holdPhoneUpright());
  double reached = -1, sunkAt = -1;
  float lastSpeed = 0;
  bool wasAboard = false;
  std::vector<double> unasked, arrowAtTaken;
  std::set<const Object*> seenKeys, takenKeys;
  while (app->time().time < is.within && reached < 0) {
    ASSERT_TRUE(bot.frame(is.plan(bot))) << bot.error;
    if (is.goal(bot)) reached = app->time().time;
    // The arrow never leads back to a key already taken.
    if (WenmoorPlayerController* w = bot.walker()) {
      for (const Ref<Object>& m : w->Missions)
        if (Object* k = m.get(); k && k->compareTag("gem")) {
          if (k->activeSelf())
            seenKeys.insert(k);
          else if (seenKeys.count(k))
            takenKeys.insert(k);
        }
      const Object* target =
          w->Missions.empty() ? nullptr : w->Missions[size_t(w->MissionIndex)].get();
      if (w->Indicator && w->Indicator->activeInHierarchy() && takenKeys.count(target))
        arrowAtTaken.push_back(app->time().time);
    }
    // The walk stops only when the player means it: looking at the run/stop control.
    const float speed = bot.speed();
    if (lastSpeed > 0 && speed == 0 && bot.walker() &&
        app->input().lookTarget != IslandBot::kRunStop)
      unasked.push_back(app->time().time);
    lastSpeed = speed;
    // The war is lost, not won by the interceptors alone: a rocket gets through while the
    // player looks away, and the boat is sent back.
    if (const WenmoorBoat* boat = bot.get<WenmoorBoat>("Game/Sea/Boat"))
      if (wasAboard && !boat->OnBoat && app->input().lookTarget != "Game/Sea/Bounds/Ashore/Control")
        sunkAt = app->time().time;
    wasAboard = bot.active("Game/Player/Body/Boat");
  }
  ASSERT_GT(reached, 0) << scene << ": the goal not reached in " << is.within << " s; keys "
                        << bot.keys() << ", gems " << bot.gems() << ", at " << bot.me().x << ", "
                        << bot.me().y << ", " << bot.me().z;
  EXPECT_TRUE(unasked.empty()) << scene << ": stopped without looking at the control, first at "
                               << (unasked.empty() ? 0 : unasked[0]) << " s";
  EXPECT_TRUE(arrowAtTaken.empty()) << scene << ": the arrow pointed at a key taken, at "
                                    << (arrowAtTaken.empty() ? 0 : arrowAtTaken[0]) << " s";
  if (is.number == 3) {
    EXPECT_GT(sunkAt, 0) << "a rocket the player did not watch got through";
  }
  // A look round, then the headset's close button leads home.
  for (int i = 0; i < 60; ++i) bot.frame({""});
  ASSERT_TRUE(bot.close());
  for (int i = 0; i < 120 && app->scenes().activeSceneName() != "Home"; ++i) bot.frame({""});
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  const std::string script = bot.script();

  // The script alone, in a fresh app, plays to the goal again.
  std::vector<InputAction> actions;
  std::string error;
  ASSERT_TRUE(parseInputScript(script, actions, error)) << error;
  TempDir again;
  AppOptions o = again.appOptionsWithShippedAssets();
  o.seed = 1;
  std::unique_ptr<App> replay = makeApp(o);
  ASSERT_EQ(replay->scenes().loadNow(scene), "");
  IslandBot seen(*replay);
  bool goal = false;
  size_t next = 0;
  while (replay->scenes().activeSceneName() == scene && replay->time().time < reached + 5) {
    const double after = replay->time().time + IslandBot::kDt;
    for (; next < actions.size() && actions[next].at <= after + 1e-9; ++next)
      ASSERT_TRUE(applyInputAction(*replay, actions[next], error)) << error;
    followLook(*replay);
    replay->frame(IslandBot::kDt);
    goal = goal || (replay->scenes().activeSceneName() == scene && is.goal(seen));
  }
  EXPECT_TRUE(goal) << scene << ": the replayed demo falls short of the goal";

  if (const char* out = std::getenv("GAZEHUB_WRITE_ISLAND_DEMO")) {
    std::ofstream f(std::string(out) + "/" + scene + ".json");
    f << script;
  }
}

INSTANTIATE_TEST_SUITE_P(Islands, IslandNewcomer, ::testing::ValuesIn(kIslands),
                         [](const ::testing::TestParamInfo<Island>& i) {
                           return "Wenmoor" + std::to_string(i.param.number);
                         });

}  // namespace
}  // namespace gz::test
