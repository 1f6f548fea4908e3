// GEightBulletController: the waypoint shooter's bullet. It flies, dies after a second and is
// pooled exactly as the gaze shooter's bullet; only what it does on a strike differs: a body
// (tag "enemy") stops it harmlessly, a weak point (tag "WeakPoint") fells the enemy at the
// root of what it struck, and anything else leaves it flying.
#pragma once

#include "shared/bullet.h"

namespace gz {

class GEightEnemyController;

class GEightBulletController : public GOneBulletController {
 public:
  void OnCollisionEnter(const Collision& c) override;

  /// The enemy a struck part belongs to: the controller on the part or its nearest ancestor.
  static GEightEnemyController* enemyOf(Object* part);

  GZ_REFLECT(GEightBulletController, GOneBulletController)
};

}  // namespace gz
