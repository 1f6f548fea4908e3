#include "games/stage/stage.h"

#include "engine/app.h"
#include "engine/core/random.h"

namespace gz {

void GameSixCellController::ResetCell() {
  Random& r = app().random();
  const int d = r.range(0, 100);
  if (Object* ring = Ring.get()) {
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
  counter += world().time().deltaTime;
  if (counter <= delay) return;
  delay = app().random().range(5.0f, 8.0f);
  counter = 0;
  if (Animation* a = anim.get()) a->play();
}

}  // namespace gz
