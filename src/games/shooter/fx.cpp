/*
 * Small per-frame effects, each acting on its own object. The recoil and the wing beat record
 * their pose in Awake and work out every frame as an offset from it, so no error builds up over
 * time.
 */
#include "games/shooter/fx.h"

#include <cmath>

#include "engine/app.h"
#include "engine/core/world.h"
#include "engine/render/render.h"

namespace gz {

void GOneRecoil::Awake() {
  rest_ = object().localPosition();
}

void GOneRecoil::Play() {
  playing = true;
}

void GOneRecoil::Stop() {
  playing = false;
  phase_ = 0;
  object().setLocalPosition(rest_);
}

void GOneRecoil::Update() {
  if (!playing) return;
  // The phase runs from 0 to 1 once per kick: at 0.1 the object is halfway back, at 0.2 the full
  // Distance, at 0.6 halfway home.
  phase_ = repeat(phase_ + world().time().deltaTime * Rate, 1.0f);
  // A sharp kick, then an ease back home.
  const float k = phase_ < 0.2f ? phase_ / 0.2f : 1 - (phase_ - 0.2f) / 0.8f;
  object().setLocalPosition(rest_ - kForward * (Distance * k));
}

void GOneFlap::Awake() {
  rest_ = object().localRotation();
  t_ = Phase;
}

void GOneFlap::Update() {
  t_ += world().time().deltaTime;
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
  // At Ease 8 a 0.02 s frame covers 0.16 of the remaining turn; the clamp makes frames longer than
  // 1/8 s land on the heading instead of overshooting it.
  object().setRotation(slerp(object().rotation(), want, clamp01(Ease * world().time().deltaTime)));
}

void GOneBurst::OnEnable() {
  if (ParticleSystem* p = object().get<ParticleSystem>()) {
    p->clear();
    p->emit(Count);
  }
}

}  // namespace gz
