// The machine gun's answer to a gaze ray, shared by the shooter's player and the island gunner:
// on a hit the gun turns to the hit point and its animation, noise and flash come on; on a
// miss they go off.
#pragma once

#include "engine/anim/anim.h"
#include "engine/core/object.h"

namespace gz {

struct GunParts {
  Object* gun = nullptr;  ///< turned to the hit point
  Animation* animation = nullptr;
  Object* noise = nullptr;  ///< switched on and off, only when sound is on
  Object* flash = nullptr;
};

/// Applies one ray's outcome to the parts; returns hit (the new "shoot").
bool aimGun(const GunParts& parts, bool hit, const Vec3& point, bool sound);

}  // namespace gz
