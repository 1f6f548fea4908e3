/*
 * Turns a collision into a hit on the enemy that owns the struck part, then ends the bullet.
 */
#include "games/waypoint/bullet.h"

#include "games/waypoint/enemy.h"

namespace gz {

GEightEnemyController* GEightBulletController::enemyOf(Object* part) {
  for (Object* o = part; o; o = o->parent())
    if (GEightEnemyController* e = o->get<GEightEnemyController>()) return e;
  return nullptr;
}

void GEightBulletController::OnCollisionEnter(const Collision& c) {
  if (!c.object) return;
  const bool body = c.object->compareTag("enemy");
  const bool weak = !body && c.object->compareTag("WeakPoint");
  if (!body && !weak) return;
  if (GEightEnemyController* e = enemyOf(c.object)) {
    if (weak)
      e->TakeSeriousDamage();
    else
      e->TakeDamage();
  }
  // Reached even when no controller is found, so a tagged object without one still uses up the
  // bullet.
  Die();
}

}  // namespace gz
