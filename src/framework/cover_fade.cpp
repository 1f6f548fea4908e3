/*
 * Fades an overlay by the game time elapsed since it was enabled, then deactivates its object.
 */
#include "framework/cover_fade.h"

#include "engine/core/world.h"

namespace gz {

void CoverFade::OnEnable() {
  if (!Cover) Cover = object().get<Image>();
  elapsed = 0;
  if (Image* i = Cover.get()) {
    if (i->color.a > 0) alpha_ = i->color.a;
    i->color.a = alpha_;
  }
}

void CoverFade::Update() {
  elapsed += world().time().deltaTime;
  const float over = elapsed - HoldSeconds;
  if (over <= 0) return;
  // Also catches a FadeSeconds of 0 before the division below.
  if (over >= FadeSeconds) {
    object().setActive(false);
    return;
  }
  // With the default times, 1.3 seconds gives over = 0.2 and half of alpha_.
  if (Image* i = Cover.get()) i->color.a = alpha_ * (1 - over / FadeSeconds);
}

}  // namespace gz
