/*
 * These components act on their own object: one swings it each frame, one turns it to the head's
 * yaw, and one restarts its particles when enabled.
 */
#include "shared/fx.h"

#include <cmath>

#include "engine/app.h"
#include "engine/core/world.h"
#include "engine/render/render.h"

namespace gz {

void GOneFlap::Awake() {
  rest_ = object().localRotation();
  t_ = Phase;
}

void GOneFlap::Update() {
  t_ += world().time().deltaTime;
  // At Rate 4 the sine first peaks at t_ = 0.0625 s, which gives the full Angle.
  const float a = Angle * std::sin(t_ * Rate * 2 * kPi);
  object().setLocalRotation(rest_ * angleAxis(a, kForward));
}

Object* headOr(App& app, Ref<Object>& target) {
  if (!target)
    if (Camera* cam = Camera::main(app)) target = &cam->object();
  return target.get();
}

void GOneHeadFollow::LateUpdate() {
  const Object* head = headOr(app(), Target);
  if (!head) return;
  Vec3 f = head->forward();
  f.y = 0;
  if (sqrLength(f) < 1e-6f) return;  // looking straight up or down: keep the last heading
  const Quat want = lookRotation(f);
  // With Ease 8 a 0.2 s frame gives 1.6, clamped to 1 so that the turn cannot overshoot.
  object().setRotation(slerp(object().rotation(), want, clamp01(Ease * world().time().deltaTime)));
}

void GOneBurst::OnEnable() {
  if (ParticleSystem* p = object().get<ParticleSystem>()) {
    p->clear();
    p->emit(Count);
  }
}

}  // namespace gz
