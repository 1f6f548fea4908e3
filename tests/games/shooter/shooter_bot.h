// A player for the real shooter scenes: it looks as a person would (the start button, then
// the flyer nearest to it, along the line from its portal, and the gems when no flyer is
// close), gets distracted on cue, and picks the game-over buttons. Every turn of its head is
// recorded input (support/recorded_input.h), so that a run of the bot is also a demo script
// for that scene.
#pragma once

#include <cmath>
#include <string>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "games/shooter/enemies.h"
#include "games/shooter/game.h"
#include "support/recorded_input.h"

namespace gz::test {

class ShooterBot {
 public:
  static constexpr int kSpawnPoints = 7;
  static constexpr const char* kAway = "Game/Arena/Rocks/Rock11";  // behind the player

  explicit ShooterBot(App& app, float dt = 1.0f / 60) : app_(app), input_(app, dt) {}

  bool holdPhoneUpright() { return input_.holdPhoneUpright(); }
  /// Turns the head to path, unless it looks there already.
  bool look(const std::string& path) { return input_.look(path); }
  /// Where a player hunting flyers looks now: the portal of the nearest living flyer, or a
  /// shown gem when no flyer is within reach; empty when there is nothing to look at.
  std::string hunt() {
    GOneEnemySpawner* s = spawner();
    if (!s) return "";
    const Object* player = s->Player.get();
    const GOneEnemy* nearest = nullptr;
    float best = 1e9f;
    for (size_t i = 0; i < s->Enemies.size(); ++i) {
      const Object* o = s->Enemies.at(i);
      const GOneEnemy* e = o ? o->get<GOneEnemy>() : nullptr;
      if (!e || !e->SelfActive || !o->activeInHierarchy()) continue;
      const float d = distance(o->position(), player->position());
      if (d < best) best = d, nearest = e;
    }
    if (nearest && best < 24) return portalOf(*nearest, *s);
    for (size_t g = 0; g < s->Gems.size(); ++g)
      if (const Object* gem = s->Gems[g].get(); gem && gem->activeSelf())
        return "Game/Gems/Gem" + std::to_string(g);
    return nearest ? portalOf(*nearest, *s) : "";
  }

  GOneGameController* game() {
    Object* o = app_.world().find("Game");
    return o ? o->get<GOneGameController>() : nullptr;
  }
  GOneEnemySpawner* spawner() {
    Object* o = app_.world().find("Game/Spawner");
    return o ? o->get<GOneEnemySpawner>() : nullptr;
  }
  bool shown(const char* path) {
    Object* o = app_.world().find(path);
    return o && o->activeInHierarchy();
  }

  /// The recorded actions as an input file.
  std::string script() const { return input_.script(); }
  const std::string& error() const { return input_.error; }

 private:
  static std::string portalOf(const GOneEnemy& e, const GOneEnemySpawner& s) {
    // A flyer keeps to the line from its portal to the player: look along it.
    const Vec3 p = s.Player->position();
    const Vec3 dir = normalizeSafe(e.object().position() - p);
    size_t best = 0;
    float bestDot = -2;
    for (size_t i = 0; i < s.SpawnPoints.size(); ++i) {
      const float d = dot(dir, normalizeSafe(s.SpawnPoints[i]->position() - p));
      if (d > bestDot) bestDot = d, best = i;
    }
    return "Game/Arena/SpawnPoints/P" + std::to_string(best);
  }

  App& app_;
  RecordedInput input_;
};

}  // namespace gz::test
