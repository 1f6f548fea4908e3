/*
 * Launches the bullet whenever its object is enabled and ends the flight after a second or on
 * hitting an enemy. Die freezes the body and shows the effect but leaves the object active.
 */
#include "games/shooter/bullet.h"

#include "engine/app.h"

namespace gz {

void GOneBulletController::Awake() {
  const int layer = object().layer();
  PhysicsWorld& physics = PhysicsWorld::of(app());
  // The setting holds for the whole layer, so bullets sharing it pass through one another.
  if (physics.layersCollide(layer, layer)) physics.setLayerCollision(layer, layer, false);
}

void GOneBulletController::OnEnable() {
  Fire();
}

void GOneBulletController::Fire() {
  // Drops a switch-off still due from the previous flight, which would disable the collider just
  // after launch.
  colliderOffDue_ = false;
  if (Collider* c = collider.get()) c->setEnabled(true);
  if (TrailRenderer* t = Tail.get()) {
    t->clear();  // a reused bullet must not streak from where it last stopped
    t->setEnabled(true);
  }
  if (Object* e = Effect.get()) e->setActive(false);
  if (Rigidbody* b = BulletBody.get()) b->addForce(object().forward() * Force, ForceMode::Force);
  invoke("Die", 1);
}

void GOneBulletController::Die() {
  // Within a contact callback the collider stays on until the next FixedUpdate, so it does not
  // change while contacts are being reported.
  if (inContact_)
    colliderOffDue_ = true;
  else if (Collider* c = collider.get())
    c->setEnabled(false);
  if (TrailRenderer* t = Tail.get()) t->setEnabled(false);
  if (Object* e = Effect.get()) e->setActive(true);
  if (Rigidbody* b = BulletBody.get()) {
    b->setVelocity(Vec3(0));
    b->setAngularVelocity(Vec3(0));
  }
}

void GOneBulletController::FixedUpdate() {
  if (!colliderOffDue_) return;
  colliderOffDue_ = false;
  if (Collider* c = collider.get()) c->setEnabled(false);
}

void GOneBulletController::OnCollisionEnter(const Collision& c) {
  if (!c.object || !c.object->compareTag("enemy")) return;
  inContact_ = true;
  Die();
  inContact_ = false;
}

}  // namespace gz
