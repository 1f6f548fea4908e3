/*
 * Fills a stage cell with random pillars and perhaps a ring, and shifts pillars out of a take-off
 * box. Layout is drawn in the cell's local space, while the box is tested in world space, so cells
 * must already be in place when ClearTakeOff runs. It must also follow ResetCell, which draws
 * places without regard to the box. The decoration worker is independent of both and just replays
 * an animation on a timer.
 */
#include "games/stage/stage.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"

namespace gz {

namespace {

/// Whether the world box of p's collider reaches into x in [x0, x1], z in [z0, z1].
bool standsIn(const Object& p, float x0, float x1, float z0, float z1) {
  const BoxCollider* box = p.get<BoxCollider>();
  if (!box) return false;
  // Starts inside out, so the first corner sets both bounds.
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const float sx : {-0.5f, 0.5f})
    for (const float sy : {-0.5f, 0.5f})
      for (const float sz : {-0.5f, 0.5f}) {
        // All eight corners go through the transform because the pillar may be scaled or turned.
        // For a turned box the bounds are wider than the box itself, which errs towards reporting
        // a hit. Height is ignored.
        const Vec3 w = p.transformPoint(box->center + box->size * Vec3(sx, sy, sz));
        lo[0] = std::min(lo[0], w.x), hi[0] = std::max(hi[0], w.x);
        lo[1] = std::min(lo[1], w.z), hi[1] = std::max(hi[1], w.z);
      }
  return hi[0] >= x0 && lo[0] <= x1 && hi[1] >= z0 && lo[1] <= z1;
}

}  // namespace

// With from.x = 0 and halfWidth = 3, a pillar spanning x 2.5 to 6.5 is redrawn and one spanning 4
// to 8 stays. After kTries draws a pillar keeps its last place, even inside the box, so the loop
// always ends.
void GameSixCellController::ClearTakeOff(const Vec3& from, float length, float halfWidth) {
  constexpr int kTries = 16;
  Random& r = app().random();
  for (Ref<Object>& ref : Pillers) {
    Object* p = ref.get();
    if (!p || !p->activeInHierarchy()) continue;
    for (int i = 0; i < kTries &&
                    standsIn(*p, from.x - halfWidth, from.x + halfWidth, from.z, from.z + length);
         ++i) {
      const Vec3 at = p->localPosition();
      p->setLocalPosition(Vec3(r.range(-25.0f, 25.0f), at.y, at.z));
    }
  }
}

void GameSixCellController::ResetCell() {
  Random& r = app().random();
  const int d = r.range(0, 100);
  if (Object* ring = Ring.get()) {
    // Draws 81 to 99 show the ring, 19 in 100.
    if (d >= kRingDraw) {
      ring->setActive(true);
      const float x = r.range(-25.0f, 25.0f);
      const float y = r.range(-25.0f, 25.0f);
      ring->setLocalPosition(Vec3(x, y, ring->localPosition().z));
    } else {
      ring->setActive(false);  // keeps its old place until it shows again
    }
  }
  for (Ref<Object>& ref : Pillers) {
    Object* p = ref.get();
    if (!p) continue;
    const float x = r.range(-25.0f, 25.0f);
    const float y = r.range(-25.0f, 25.0f);
    const float z = r.range(-5.0f, 11.9f);
    p->setLocalPosition(Vec3(x, y, z));
    const float sx = r.range(2.0f, 5.0f);
    const float sy = r.range(2.0f, 5.0f);
    p->setLocalScale(Vec3(sx, sy, p->localScale().z));
  }
}

void six_worker::Start() {
  // Read and bound now (its pose at 0 is the rest pose), not when the first play comes.
  if (Animation* a = anim.get()) {
    a->play();
    a->stop();
  }
}

void six_worker::Update() {
  // The first play waits for the initial delay, later ones for a fresh draw. The time past delay
  // is dropped, not carried into the next wait.
  counter += world().time().deltaTime;
  if (counter <= delay) return;
  delay = app().random().range(5.0f, 8.0f);
  counter = 0;
  if (Animation* a = anim.get()) a->play();
}

}  // namespace gz
