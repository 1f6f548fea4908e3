// GOneBulletController: the pooled bullet of the gaze shooter, also fired by the bee game's
// player and the island gunner. It knows nothing of who fires it, so any gun can pool it.
//
// The bullet object carries the tag "Fire" (targets recognise hits by it), a dynamic
// Rigidbody without gravity (BulletBody), a solid collider (collider), an optional trail (Tail)
// and an optional impact effect child (Effect). Guns keep bullets in an ObjectPool made from
// the bullet template:
//   - a bullet fires when it becomes active, so ObjectPool::take (which switches a reused
//     object off and on again) fires it, new or reused, exactly once per shot. The template
//     is saved inactive, so a new copy first wakes when take() has put it at the muzzle;
//   - Fire() pushes it once along its forward axis with Force newtons over one physics step
//     and schedules Die() one second later;
//   - Die() (after that second, or when it strikes a collider tagged "enemy") takes away its
//     collider and trail, shows Effect at the point where it stopped and stops the body.
// Struck in a contact callback, the bullet keeps its collider until its next physics step, so
// that the enemy on the other side of the same contact is still told of the hit.
// A reused bullet's earlier pending Die() is not cancelled; with 20 bullets at up to 20 shots
// a second each bullet has died before it is fired again.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace gz {

class GOneBulletController : public Component {
 public:
  Ref<Rigidbody> BulletBody;  ///< the bullet's dynamic body
  float Force = 200;          ///< newtons over one physics step, along the bullet's forward axis
  Ref<Collider> collider;     ///< the bullet's collision shape
  Ref<TrailRenderer> Tail;    ///< optional streak behind the bullet
  Ref<Object> Effect;         ///< optional impact effect, shown when the bullet dies

  /// Bullets on this bullet's layer pass through one another (five muzzles side by side).
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  /// Arms the bullet and sends it off along its forward axis; Die() follows 1 s later.
  void Fire();
  /// Stops the bullet where it is and shows the impact effect.
  void Die();

  // For the guns that pool this bullet.
  /// Bullets on bulletLayer meet only the layers of mask, so a burst never fills a gaze button
  /// or knocks the pointer about.
  static void hitOnly(App& app, int bulletLayer, uint32_t mask);
  /// A gun's whole pool made now from bulletTemplate, switched off, meeting only
  /// the layers of mask: play never instantiates.
  static void fillPool(App& app, ObjectPool& pool, const std::string& bulletTemplate, size_t size,
                       uint32_t mask);

  GZ_REFLECT(GOneBulletController, Component, BulletBody, Force, collider, Tail, Effect, Fire, Die)

 private:
  bool inContact_ = false;       // inside a contact callback
  bool colliderOffDue_ = false;  // take the collider away at the next physics step
};

/// One shot of a gun: the pool's next bullet (new, or the oldest reused) at one of the first
/// `muzzles` points, picked at random, with that point's rotation. False (nothing fired) when
/// there is no such point.
bool fireFromMuzzles(App& app, ObjectPool& bullets, const std::vector<Ref<Object>>& points,
                     int muzzles);

}  // namespace gz
