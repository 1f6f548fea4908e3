// A first-time player on every real game scene: it sees what comes, takes a second and a half
// to act on it, then looks or tilts the phone the way a person would (gaze at a target, lean
// towards a free lane), through the same input actions as `gazehub run --input`. Each game
// must let it live through the first half minute of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/input_script.h"
#include "engine/scene/scene_manager.h"
#include "games/rhythm/kelmit.h"
#include "games/runner/spawner.h"
#include "games/shooter/enemies.h"
#include "games/stage/game.h"
#include "games/stage/stage.h"
#include "games/waypoint/enemy.h"
#include "support/assets.h"
#include "support/recorded_input.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr double kReaction = 1.5;  ///< seconds from seeing to acting
constexpr double kGlance = 0.25;   ///< how often the newcomer takes in the scene

/// What the newcomer means to do about what it saw: look at an object, and / or steer its body
/// (the player, the craft) to an x position by tilting the phone.
struct Intent {
  std::string look;  ///< "" keeps the current look
  float toX = NAN;   ///< NAN: hold the phone level
};

struct Game {
  const char* scene;
  const char* start;    ///< the control that starts play ("" when play starts by itself)
  const char* panel;    ///< what opens when the run is lost ("" when it cannot be lost)
  const char* body;     ///< the object a tilt moves ("" when tilting does nothing)
  float gain, maxTilt;  ///< tilt per metre from the wanted x, and the most a hand tilts
  std::function<Intent(App&)> see;
};

Object* find(App& app, const std::string& path) {
  return app.world().find(path);
}
bool shown(App& app, const std::string& path) {
  const Object* o = path.empty() ? nullptr : find(app, path);
  return o && o->activeInHierarchy();
}

/// The nearest active object of list ahead of z (and within range), or null.
template <class List>
const Object* nearestAhead(const List& list, float z, float range) {
  const Object* best = nullptr;
  for (const auto& r : list) {
    const Object* o = r.get();
    if (!o || !o->activeInHierarchy() || o->position().z < z - 0.5f) continue;
    if (o->position().z > z + range) continue;
    if (!best || o->position().z < best->position().z) best = o;
  }
  return best;
}

Intent runner(App& app) {
  const Object* me = find(app, "Game/Player");
  const auto* s = find(app, "Game/Spawner")->get<GSevenSpawner>();
  // Into the other lane than that of the wall that will be next by the time it acts (a wall
  // it sees now will have come the reaction's distance nearer by then, and may have passed).
  const float soon = GSevenSpawner::classWide(app).Speed * float(kReaction);
  const Object* wall = nearestAhead(s->Obstacles, me->position().z + soon - 1.5f, 30);
  return {"", wall ? -wall->position().x : NAN};
}

Intent rhythm(App& app) {
  const Object* me = find(app, "Game/Player");
  const auto* s = find(app, "Game/Spawner")->get<KelmitSpawner>();
  // Boxes come every 1.2 s: a person watches the one it will still have time for, not the one
  // about to arrive.
  const float soon = KelmitSpawner::shared(app).Speed * float(kReaction);
  const Object* box = nearestAhead(s->Kelmites, me->position().z + soon, 30);
  if (!box) return {"", 0};
  const float lane = box->position().x;
  return {"", box->compareTag("enemy") ? -lane : lane};
}

Intent stage(App& app) {
  const Vec3 me = find(app, "Game/Player")->position();
  const auto* gc = find(app, "Game")->get<GSixGameController>();
  const Object* next = nullptr;
  for (const auto* col : {&gc->LeftBlocks, &gc->MiddleBlocks, &gc->RightBlocks})
    for (const auto& cell : *col)
      for (const Ref<Object>& p : cell->Pillers) {
        const Vec3 q = p->position();
        if (q.z < me.z + 5 || q.z > me.z + 80 || std::abs(q.x - me.x) > 6) continue;
        if (!next || q.z < next->position().z) next = p.get();
      }
  if (!next) return {};
  const float px = next->position().x;
  return {"", px + (me.x >= px ? 7.0f : -7.0f)};
}

/// The spawn point nearest to the nearest flying bat (bats share one name; their spawn points
/// do not).
Intent shooter(App& app) {
  const Vec3 me = find(app, "Game/Player")->position();
  const Object* bat = nullptr;
  for (const Object* o : app.world().roots()) {
    const auto* e = o->get<GOneEnemy>();
    if (!e || !o->activeInHierarchy() || !e->SelfActive) continue;
    if (!bat || length(o->position() - me) < length(bat->position() - me)) bat = o;
  }
  if (!bat) return {};
  const Object* points = find(app, "Game/Arena/SpawnPoints");
  const Object* best = nullptr;
  for (const Object* p : points->children())
    if (!best ||
        length(p->position() - bat->position()) < length(best->position() - bat->position()))
      best = p;
  return {best ? "Game/Arena/SpawnPoints/" + best->name() : ""};
}

Intent waypoint(App& app) {
  const Vec3 me = find(app, "Game/Player")->position();
  const Object* spawner = find(app, "Game/Spawner");
  const Object* best = nullptr;
  for (const Object* e : spawner->children()) {
    if (!e->activeInHierarchy() || !e->get<GEightEnemyController>()) continue;
    if (!best || length(e->position() - me) < length(best->position() - me)) best = e;
  }
  return {best ? "Game/Spawner/" + best->name() + "/Model/Head" : ""};
}

Intent bee(App& app) {
  const Vec3 me = find(app, "Bees/Player")->position();
  const Object* best = nullptr;
  for (const Object* b : find(app, "Bees/Swarm")->children())
    if (!best || length(b->position() - me) < length(best->position() - me)) best = b;
  return {best ? "Bees/Swarm/" + best->name() : ""};
}

Intent pathRunner(App&) {
  return {"Vantor/LookAhead"};
}
Intent nothing(App&) {
  return {};
}

class Newcomer : public ::testing::TestWithParam<Game> {};

TEST_P(Newcomer, LivesThroughTheFirstHalfMinute) {
  const Game& g = GetParam();
  TempDir dir;
  std::unique_ptr<App> app = makeApp(dir.appOptionsWithShippedAssets());
  ASSERT_EQ(app->scenes().loadNow(g.scene), "");
  RecordedInput input(*app, kDt);
  const bool flat = std::string(g.scene).find('.') != std::string::npos;
  if (flat) {
    ASSERT_TRUE(input.holdPhoneUpright()) << input.error;
  }
  auto frame = [&] {
    followLook(*app);
    app->frame(kDt);
  };
  // The countdown, then (where there is one) three seconds of gaze on the start control.
  double started = -1;
  bool menu = false;
  for (int i = 0; i < 30 * 60 && started < 0; ++i) {
    if (!*g.start) {
      if (app->time().time > 5.5) started = app->time().time;
    } else if (app->time().time < 1) {
      // Panels wake with the scene and are put away in its first frames.
    } else if (shown(*app, g.start)) {
      menu = true;
      ASSERT_TRUE(input.look(g.start)) << input.error;
    } else if (menu) {
      ASSERT_TRUE(input.look("")) << input.error;
      started = app->time().time;
    }
    frame();
  }
  ASSERT_GT(started, 0) << "play began";

  std::deque<std::pair<double, Intent>> seen;  // what it saw, and when it will act on it
  Intent acting;
  double nextGlance = 0;
  while (app->time().time < started + 30) {
    const double t = app->time().time;
    if (t >= nextGlance) {
      seen.emplace_back(t + kReaction, g.see(*app));
      nextGlance = t + kGlance;
    }
    while (!seen.empty() && seen.front().first <= t) {
      acting = seen.front().second;
      seen.pop_front();
      if (!acting.look.empty()) {
        ASSERT_TRUE(input.look(acting.look)) << input.error;
      }
    }
    if (*g.body) {
      const float x = find(*app, g.body)->position().x;
      const float tilt =
          std::isnan(acting.toX) ? 0 : std::clamp((acting.toX - x) * g.gain, -g.maxTilt, g.maxTilt);
      ASSERT_TRUE(input.tilt(std::round(tilt * 10) / 10)) << input.error;
    }
    frame();
    ASSERT_FALSE(shown(*app, g.panel)) << "lost after " << app->time().time - started << " s";
    ASSERT_EQ(app->scenes().activeSceneName(), g.scene) << "left the game";
  }
}

// clang-format off
const Game kGames[] = {
    {"1", "Game/Menu/Start", "Game/GameOver", "", 0, 0, shooter},
    {"1.1", "Game/Menu/Start", "Game/GameOver", "", 0, 0, shooter},
    {"2", "", "Vantor/GameOverUI", "", 0, 0, pathRunner},
    {"2.1", "", "Vantor/GameOverUI", "", 0, 0, pathRunner},
    {"3", "Game/MainMenu/Start", "Game/GameOverMenu", "Game/Player", 2, 0.6f, rhythm},
    {"3.1", "Game/MainMenu/Start", "Game/GameOverMenu", "Game/Player", 2, 0.6f, rhythm},
    {"4", "", "", "", 0, 0, nothing},
    {"4.1", "", "", "", 0, 0, nothing},
    {"5", "", "", "", 0, 0, nothing},
    {"5.1", "", "", "", 0, 0, nothing},
    {"6", "Game/Lobby/Menu/Start", "Game/Lobby/GameOver", "Game/Player", 0.3f, 0.5f, stage},
    {"6.1", "Game/Lobby/Menu/Start", "Game/Lobby/GameOver", "Game/Player", 0.3f, 0.5f, stage},
    {"7", "Game/MainMenu/Start", "Game/Player/GameOver", "Game/Player", 1.5f, 0.6f, runner},
    {"7.1", "Game/MainMenu/Start", "Game/Player/GameOver", "Game/Player", 1.5f, 0.6f, runner},
    {"8", "Game/Menu/Start", "Game/GameOver", "", 0, 0, waypoint},
    {"8.1", "Game/Menu/Start", "Game/GameOver", "", 0, 0, waypoint},
    {"10", "", "Bees/GameOverMenu", "", 0, 0, bee},
    {"10.1", "", "Bees/GameOverMenu", "", 0, 0, bee},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryGame, Newcomer, ::testing::ValuesIn(kGames), [](const auto& info) {
  std::string n = std::string("Scene") + info.param.scene;
  std::replace(n.begin(), n.end(), '.', '_');
  return n;
});

}  // namespace
}  // namespace gz::test
