// A pilot for the real flight-game scenes: it looks at the start button, flies for rings while
// it dodges the pillars ahead, and when it has what it came for it flies into a pillar; on the
// game-over panel it looks at continue or home. Each tilt and look is an input-file action
// applied through the same code as `gazehub run --input` and recorded, so a run of the pilot
// is also a demo script for that scene.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "games/stage/game.h"
#include "games/stage/player.h"
#include "games/stage/stage.h"
#include "support/recorded_input.h"

namespace gz::test {

class StageBot : public RecordedInput {
 public:
  explicit StageBot(App& app, float dt = 1.0f / 60) : RecordedInput(app, dt) {}

  /// The tilt that keeps the craft clear of the pillars ahead and brings it towards targetX;
  /// with dodge off it only heads for targetX.
  float steer(float targetX, bool dodge) {
    const GSixPlayerController* pc = player();
    const Vec3 p = pc->object().position();
    const float speed = 24, step = app_.time().fixedDeltaTime;
    float best = 0, bestCost = 1e30f;
    for (float ax : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
      const float vx = 0.8f * pc->TiltSpeed * ax / step;
      float cost = std::abs(ax) * 0.5f;
      if (dodge) cost += 1000 * collisionSoon(p, vx, speed);
      const float x = p.x + vx * 1.0f;
      cost += std::abs(x - targetX) * (dodge ? 1.0f : 3.0f);
      if (cost < bestCost) bestCost = cost, best = ax;
    }
    return best;
  }
  /// The x of the nearest shown ring ahead, or NAN.
  float ringAhead() {
    const Vec3 p = player()->object().position();
    float bestZ = 1e9f, x = NAN;
    forCells([&](GameSixCellController& c) {
      const Object* r = c.Ring.get();
      if (!r || !r->activeInHierarchy()) return;
      const Vec3 q = r->position();
      if (q.z > p.z + 10 && q.z < p.z + 150 && q.z < bestZ) bestZ = q.z, x = q.x;
    });
    return x;
  }
  /// The x of the nearest pillar ahead across the flight height, or NAN.
  float pillarAhead() {
    const Vec3 p = player()->object().position();
    float bestZ = 1e9f, x = NAN;
    forCells([&](GameSixCellController& c) {
      for (const Ref<Object>& o : c.Pillers) {
        const Vec3 q = o->position();
        if (std::abs(q.y - p.y) < 10 && q.z > p.z + 20 && q.z < bestZ) bestZ = q.z, x = q.x;
      }
    });
    return x;
  }

  GSixGameController* game() {
    Object* o = app_.world().find("Game");
    return o ? o->get<GSixGameController>() : nullptr;
  }
  GSixPlayerController* player() {
    Object* o = app_.world().find("Game/Player");
    return o ? o->get<GSixPlayerController>() : nullptr;
  }
  bool shown(const char* path) {
    Object* o = app_.world().find(path);
    return o && o->activeInHierarchy();
  }

 private:
  template <class F>
  void forCells(F f) {
    GSixGameController* gc = game();
    for (auto* col : {&gc->LeftBlocks, &gc->MiddleBlocks, &gc->RightBlocks})
      for (auto& c : *col) f(*c);
  }
  /// 1 for a pillar met at once, falling to 0 for one met at the end of the look-ahead.
  float collisionSoon(const Vec3& p, float vx, float vz) {
    constexpr float kAhead = 1.6f, kStep = 0.05f;
    float worst = 0;
    forCells([&](GameSixCellController& c) {
      for (const Ref<Object>& o : c.Pillers) {
        const Vec3 q = o->position(), s = o->lossyScale();
        const float halfLength = 0.5f * s.z, halfWidth = 0.2f * s.x, halfDepth = 0.2f * s.y;
        if (std::abs(q.y - p.y) > halfLength + 1.2f) continue;  // under or over the craft
        if (q.z < p.z - 3 || q.z > p.z + vz * kAhead + 6) continue;
        for (float t = 0; t <= kAhead; t += kStep) {
          const float x = p.x + vx * t, z = p.z + vz * t;
          if (std::abs(x - q.x) < halfWidth + 2.6f && std::abs(z - q.z) < halfDepth + 2.2f) {
            worst = std::max(worst, 1 - t / kAhead * 0.8f);
            break;
          }
        }
      }
    });
    return worst;
  }
};

}  // namespace gz::test
