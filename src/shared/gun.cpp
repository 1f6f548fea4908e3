#include "shared/gun.h"

namespace gz {

bool aimGun(const GunParts& parts, bool hit, const Vec3& point, bool sound) {
  Animation* anim = parts.animation;
  Object* noise = sound ? parts.noise : nullptr;
  Object* flash = parts.flash;
  if (hit) {
    // The world's forward axis as the up hint keeps the gun from rolling over when the
    // player looks straight up at a target overhead.
    if (parts.gun) parts.gun->lookAt(point, kForward);
    if (anim && !anim->isPlaying()) anim->play();
    if (noise && !noise->activeSelf()) noise->setActive(true);
    if (flash && !flash->activeSelf()) flash->setActive(true);
  } else {
    if (anim && anim->isPlaying()) anim->stop();
    if (noise && noise->activeSelf()) noise->setActive(false);
    if (flash && flash->activeSelf()) flash->setActive(false);
  }
  return hit;
}

}  // namespace gz
