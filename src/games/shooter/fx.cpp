#include "games/shooter/fx.h"

#include <cmath>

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

void GOneBurst::OnEnable() {
  if (ParticleSystem* p = object().get<ParticleSystem>()) {
    p->clear();
    p->emit(Count);
  }
}

}  // namespace gz
