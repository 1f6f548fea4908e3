/*
 * Moves the park's decorations along paths computed from the home position taken in Awake, so
 * rounding errors do not add up in the object's position.
 */
#include "games/walk/park.h"

#include <cmath>

#include "engine/core/world.h"

namespace gz {

void GFiveButterfly::Awake() {
  home_ = object().position();
  t_ = Phase;
}

void GFiveButterfly::Update() {
  t_ += world().time().deltaTime;
  const float a = Speed * t_;
  // A Lissajous loop (1 : 1.3) with a bob: never quite the same path twice in a minute.
  const Vec3 at = home_ + Vec3(Radius * std::sin(a), 0.25f * std::sin(a * 3.1f),
                               0.8f * Radius * std::sin(a * 1.3f + 1));
  // The loop's derivative without the common factor Speed (0.8 * 1.3 = 1.04). Its height is zero,
  // so the butterfly stays level while it bobs.
  const Vec3 ahead = Vec3(Radius * std::cos(a), 0, 1.04f * Radius * std::cos(a * 1.3f + 1));
  object().setPosition(at);
  // A near-zero direction cannot be normalized, so the last rotation stays.
  if (sqrLength(ahead) > 1e-6f) object().setRotation(lookRotation(normalize(ahead)));
  const float beat = FlapAngle * std::sin(t_ * FlapRate * 2 * kPi);
  if (Object* w = WingLeft.get()) w->setLocalRotation(angleAxis(-beat, kForward));
  if (Object* w = WingRight.get()) w->setLocalRotation(angleAxis(beat, kForward));
}

void GFiveDrift::Awake() {
  home_ = object().position();
}

void GFiveDrift::Update() {
  const float speed = length(Velocity);
  if (speed <= 0 || Span <= 0) return;
  travelled_ += speed * world().time().deltaTime;
  // Jumps from one end to the other: with a Span of 10, 10.5 becomes -9.5.
  if (travelled_ > Span) travelled_ -= 2 * Span;
  object().setPosition(home_ + Velocity * (travelled_ / speed));
}

}  // namespace gz
