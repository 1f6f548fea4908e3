/*
 * A shot passes through these methods in a loop: the pool switches a bullet on, OnEnable() fires
 * it, and the timer or an enemy contact brings Die(). The two private flags carry a collider
 * removal from the contact callback over to FixedUpdate(). fillPool() prepares a pool and its
 * layer collisions; fireFromMuzzles() draws a bullet from one.
 */
#include "shared/bullet.h"

#include <algorithm>

#include "engine/app.h"

namespace gz {

void GOneBulletController::Awake() {
  const int layer = object().layer();
  PhysicsWorld& physics = PhysicsWorld::of(app());
  if (physics.layersCollide(layer, layer)) physics.setLayerCollision(layer, layer, false);
}

void GOneBulletController::OnEnable() {
  Fire();
}

void GOneBulletController::Fire() {
  // Drops a removal left over from the last shot; otherwise the next physics step would switch off
  // the collider enabled here.
  colliderOffDue_ = false;
  if (Collider* c = collider.get()) c->setEnabled(true);
  if (TrailRenderer* t = Tail.get()) {
    t->clear();  // a reused bullet must not streak from where it last stopped
    t->setEnabled(true);
  }
  setShown(Effect, false);
  if (Rigidbody* b = BulletBody.get()) b->addForce(object().forward() * Force, ForceMode::Force);
  invoke("Die", 1);
}

void GOneBulletController::Die() {
  if (inContact_)
    colliderOffDue_ = true;
  else if (Collider* c = collider.get())
    c->setEnabled(false);
  if (TrailRenderer* t = Tail.get()) t->setEnabled(false);
  setShown(Effect, true);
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

void GOneBulletController::fillPool(App& app, ObjectPool& pool, const std::string& bulletTemplate,
                                    size_t size, uint32_t mask) {
  pool.reset(bulletTemplate, size);
  pool.prewarm(app.world());
  // The layer is read from a pooled bullet, so this must follow prewarm(); with no bullet at 0 the
  // layer collisions stay unchanged.
  if (const Object* b = pool.at(0)) hitOnly(app, b->layer(), mask);
}

void GOneBulletController::hitOnly(App& app, int bulletLayer, uint32_t mask) {
  PhysicsWorld& physics = PhysicsWorld::of(app);
  // Bit n of mask stands for layer n: a mask of 0x300 turns layers 8 and 9 on and the others off.
  for (int layer = 0; layer < 32; ++layer)
    if (layer != bulletLayer) physics.setLayerCollision(bulletLayer, layer, (mask >> layer) & 1u);
}

bool fireFromMuzzles(App& app, ObjectPool& bullets, const std::vector<Ref<Object>>& points,
                     int muzzles) {
  const int n = std::min(int(points.size()), muzzles);
  if (n <= 0) return false;
  const Object* point = points[size_t(app.random().range(0, n))].get();
  if (!point) return false;
  // The bullet fires as the pool switches it on.
  bullets.take(app.world(), point->position(), point->rotation());
  return true;
}

}  // namespace gz
