// A first-time player for the real island scenes: it looks where a newcomer would (the mission
// arrow's target, a released diamond, a creature walking into a trap, the nearest bee), walks
// and stands with the run/stop control at its feet, and takes 1.5 s to act on anything it
// sees change. Every look is an input-file action applied through the same code as
// `gazehub run --input` and recorded, so a run of the bot is also the island's demo.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "app/input_script.h"
#include "engine/anim/anim.h"
#include "engine/app.h"
#include "engine/nav/nav.h"
#include "support/recorded_input.h"
#include "vr/gaze.h"
#include "world/creatures.h"
#include "world/island.h"

namespace gz::test {

class IslandBot : public RecordedInput {
 public:
  static constexpr float kDt = 1.0f / 60;
  static constexpr const char* kRunStop = "Game/Player/Body/RunStop";
  enum Walk { kStand, kWalk, kEither };
  /// What the player means to do now: look at a path, walking or standing.
  struct Want {
    std::string look;
    Walk walk = kWalk;
  };

  explicit IslandBot(App& app, double reaction = 1.5) : RecordedInput(app, kDt), react_(reaction) {}

  /// One frame: acts on what it wants (after its reaction time), then the frame runs with the
  /// held look re-aimed at its object, as `gazehub run` does.
  bool frame(const Want& w) {
    std::string look = w.look;
    // Walking and standing go through the run/stop control, once the countdown has ended and
    // while nothing carries the player.
    if (allowMove() && !carried() &&
        ((w.walk == kWalk && speed() == 0) || (w.walk == kStand && speed() > 0)))
      look = kRunStop;
    const double now = app_.time().time;
    if (look != wanted_) {
      wanted_ = look;
      since_ = now;
    }
    bool ok = true;
    if (now + 1e-9 >= since_ + react_) ok = this->look(wanted_);
    followLook(app_);
    app_.frame(kDt);
    return ok;
  }

  App& app() const { return app_; }

  // ---- What the player can see ----
  Object* find(const std::string& path) const { return app_.world().find(path); }
  bool active(const std::string& path) const {
    const Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  template <class T>
  T* get(const std::string& path) const {
    Object* o = find(path);
    return o ? o->get<T>() : nullptr;
  }
  /// The player, wherever a ride has put it in the scene.
  Object* player() const {
    if (!player_) player_ = Ref<Object>(find("Game/Player"));
    return player_.get();
  }
  WenmoorPlayerController* walker() const {
    Object* p = player();
    return p ? p->get<WenmoorPlayerController>() : nullptr;
  }
  WenmoorPlayerShooter* gunner() const {
    Object* p = player();
    return p ? p->get<WenmoorPlayerShooter>() : nullptr;
  }
  Vec3 me() const {
    const Object* p = player();
    return p ? p->position() : Vec3(0);
  }
  float speed() const {
    if (const WenmoorPlayerController* w = walker()) return w->Speed;
    if (const WenmoorPlayerShooter* g = gunner()) return g->Speed;
    return 0;
  }
  bool allowMove() const {
    if (const WenmoorPlayerController* w = walker()) return w->AllowMove;
    if (const WenmoorPlayerShooter* g = gunner()) return g->AllowMove;
    return false;
  }
  /// On a ride: the player is not where the scene put it.
  bool carried() const {
    const Object* p = player();
    return p && p->parent() != find("Game");
  }
  /// Horizontal distance from the player to the object at path (huge when it is missing).
  float away(const std::string& path) const {
    const Object* o = find(path);
    if (!o) return 1e9f;
    const Vec3 d = o->position() - me();
    return std::sqrt(d.x * d.x + d.z * d.z);
  }
  /// The mission arrow's target.
  std::string mission() const {
    const WenmoorPlayerController* w = walker();
    if (!w || w->Missions.empty()) return "";
    const Object* t = w->Missions[size_t(w->MissionIndex) % w->Missions.size()].get();
    return t ? t->path() : "";
  }
  int keys() const { return wenmoorState(app_).Keys; }
  int gems() const {
    WenmoorGameController* g = get<WenmoorGameController>("Game");
    return g ? g->GetGem() : 0;
  }
  std::string animState(const std::string& path) const {
    const Animator* a = get<Animator>(path);
    return a ? a->state : "";
  }
  /// A creature walking to a waypoint inside the trap at trapPath and nearer than near, or
  /// standing in it.
  bool creatureComingTo(const std::string& trapPath, float near = 1e9f) const {
    const Object* trap = find(trapPath);
    const Object* all = find("Game/Creatures");
    if (!trap || !all) return false;
    auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    for (size_t i = 0; i < all->childCount(); ++i) {
      const WenmoorEnemy* e = all->child(i)->get<WenmoorEnemy>();
      if (!e) continue;
      const NavMeshAgent* a = e->Agent.get();
      if (e->State == WenmoorEnemy::kWalking && a &&
          flat(a->destination(), trap->position()) < 1.5f &&
          flat(e->object().position(), trap->position()) < near)
        return true;
      if (e->State == WenmoorEnemy::kIdle && flat(e->object().position(), trap->position()) < 1.5f)
        return true;
    }
    return false;
  }

  int phase = 0;     ///< the plan's own step, for plans that need one
  double since = 0;  ///< and when it began, game clock

 private:
  mutable Ref<Object> player_;
  double react_;
  std::string wanted_;
  double since_ = 0;
};

}  // namespace gz::test
