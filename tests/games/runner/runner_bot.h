// A player for the real runner scenes: it looks at the start control, then tilts the phone
// towards the free lane (or the lane of a coming gem), lets the runner hit a wall on cue, and
// picks the run-over controls. Every tilt and look is an input-file action applied through
// the same code as `gazehub run --input` and recorded, so a run of the bot is also a demo.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app.h"
#include "games/runner/game.h"
#include "games/runner/player.h"
#include "games/runner/spawner.h"
#include "support/recorded_input.h"

namespace gz::test {

class RunnerBot : public RecordedInput {
 public:
  /// reaction: seconds a person takes to see the next wall or gem and pick a lane (a
  /// first-time player; the scene test asks it to survive the first half minute).
  explicit RunnerBot(App& app, double reaction = 0.5, float dt = 1.0f / 60)
      : RecordedInput(app, dt), reaction_(reaction) {}

  /// Tilts the phone sideways by ax g (kept in steps, so a script stays short).
  bool tilt(float ax) { return RecordedInput::tilt(std::round(ax * 5) / 5); }

  /// Steers: away from the nearest wall ahead, or onto the nearest gem; into the wall when
  /// crash is set.
  bool steer(bool crash) {
    GSevenSpawner* s = spawner();
    GSevenPlayerController* pc = player();
    if (!s || !pc) return true;
    const Vec3 me = pc->object().position();
    const Object* next = nullptr;
    for (const auto& list : {&s->Obstacles, &s->Diamonds})
      for (const Ref<Object>& r : *list) {
        const Object* o = r.get();
        if (!o || !o->activeSelf() || o->position().z < me.z - 0.6f) continue;
        if (!next || o->position().z < next->position().z) next = o;
      }
    const double now = app_.time().time;
    if (next != seen_) seen_ = next, seenAt_ = now;  // a new thing ahead: take it in first
    if (next && now >= seenAt_ + reaction_ && next->position().z - me.z < 30) {
      const float lane = next->position().x;
      const bool wall = next->compareTag("enemy");
      target_ = wall && !crash ? -lane : lane;
    }
    return tilt(std::clamp((target_ - me.x) * 1.5f, -0.6f, 0.6f));
  }

  GSevenGameController* game() { return get<GSevenGameController>("Game"); }
  GSevenPlayerController* player() { return get<GSevenPlayerController>("Game/Player"); }
  GSevenSpawner* spawner() { return get<GSevenSpawner>("Game/Spawner"); }
  bool shown(const char* path) {
    Object* o = app_.world().find(path);
    return o && o->activeInHierarchy();
  }

  /// The recorded actions as an input file.

 private:
  template <class T>
  T* get(const char* path) {
    Object* o = app_.world().find(path);
    return o ? o->get<T>() : nullptr;
  }

  double reaction_;
  const Object* seen_ = nullptr;
  double seenAt_ = 0;
  float target_ = 0;
};

}  // namespace gz::test
