// The real waypoint scenes loaded headless, with handles on their parts, and a player that
// looks as a person would: the start button, then the head of the nearest walker, and the
// game-over buttons. Every turn of its head is an input-file "look" action, applied through
// the same code as `gazehub run --input` and recorded, so that a run is also a demo script.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/input_script.h"
#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "games/waypoint/bullet.h"
#include "games/waypoint/enemy.h"
#include "games/waypoint/game.h"
#include "games/waypoint/player.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

/// A loaded waypoint scene and its parts.
struct WaypointGame {
  TempDir dir;
  std::unique_ptr<App> app;

  /// Loads scene with seed 1; gems are put in the wallet first (shown gems).
  explicit WaypointGame(const std::string& scene, int gems = 0) {
    app = makeApp(dir.appOptionsWithShippedAssets());
    if (gems > 0) app->prefs().setInt("G_2_GMS", 420 + gems);
    error = app->scenes().loadNow(scene);
  }
  std::string error;

  Object* find(const std::string& path) { return app->world().find(path); }
  bool shown(const std::string& path) {
    Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  GEightGameController* game() {
    Object* o = find("Game");
    return o ? o->get<GEightGameController>() : nullptr;
  }
  GEightPlayerController* player() { return find("Game/Player")->get<GEightPlayerController>(); }
  GEightEnemySpawner* spawner() { return find("Game/Spawner")->get<GEightEnemySpawner>(); }
  GEightEnemyController* enemy(size_t i) {
    return spawner()->Enemies[i]->get<GEightEnemyController>();
  }
  /// Frames as `gazehub run` plays them: a held look keeps facing its object.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      followLook(*app);
      app->frame(1.0f / 60);
    }
  }
  void runFor(double seconds) { frames(int(seconds * 60 + 0.5)); }
  /// Runs the countdown out and starts a game from the main menu's button.
  void start() {
    for (int i = 0; i < 60 * 8 && !shown("Game/Menu"); ++i) frames(1);
    ASSERT_TRUE(shown("Game/Menu"));
    game()->StartGameButton();
  }
  int activeEnemies() {
    int n = 0;
    for (const Ref<Object>& e : spawner()->Enemies) n += e->activeSelf() ? 1 : 0;
    return n;
  }
};

class WaypointBot {
 public:
  explicit WaypointBot(WaypointGame& g) : g_(g) {}

  bool holdPhoneUpright() {
    InputAction a;
    a.verb = InputAction::Verb::Gyro;
    a.quat = quat(0.7071f, 0, 0, 0.7071f);
    return act(a);
  }
  /// Turns the head to path; again only when it is another object or the object has moved.
  bool look(const std::string& path) {
    const Object* o = g_.find(path);
    if (!o) return error = "no " + path, false;
    if (path == looking_ && distance(o->position(), lookedAt_) < 0.15f) return true;
    looking_ = path;
    lookedAt_ = o->position();
    InputAction a;
    a.verb = InputAction::Verb::Look;
    a.text = path;
    return act(a);
  }
  /// The head of the nearest living walker within reach of the gun, or "" (onlyAttacking: of
  /// those already attacking the player, as a distracted player would notice them).
  std::string target(bool onlyAttacking) {
    GEightEnemySpawner* s = g_.spawner();
    const Vec3 me = g_.find("Game/Player")->position();
    std::string best;
    float bestD = 30;
    for (size_t i = 0; i < s->Enemies.size(); ++i) {
      const Object* o = s->Enemies[i].get();
      const GEightEnemyController* e = o->get<GEightEnemyController>();
      if (!o->activeInHierarchy() || !e->Alive || (onlyAttacking && !e->Attack)) continue;
      const float d = distance(o->position(), me);
      if (d < bestD) bestD = d, best = "Game/Spawner/" + o->name() + "/Model/Head";
    }
    return best;
  }
  std::string script() const {
    std::string s = "[\n";
    for (size_t i = 0; i < actions_.size(); ++i) {
      const InputAction& a = actions_[i];
      char at[32];
      std::snprintf(at, sizeof at, "%.3f", a.at);
      s += std::string(" {\"at\": ") + at + ", ";
      s += a.verb == InputAction::Verb::Gyro ? "\"gyro\": [0.7071, 0, 0, 0.7071]}"
                                             : "\"look\": \"" + a.text + "\"}";
      s += i + 1 < actions_.size() ? ",\n" : "\n";
    }
    return s + "]\n";
  }
  std::string error;

 private:
  bool act(InputAction a) {
    a.at = std::round((g_.app->time().time + 1.0 / 120) * 1000) / 1000;
    std::string e;
    if (!applyInputAction(*g_.app, a, e)) return error = e, false;
    actions_.push_back(a);
    return true;
  }
  WaypointGame& g_;
  std::string looking_;
  Vec3 lookedAt_{0};
  std::vector<InputAction> actions_;
};

}  // namespace gz::test
