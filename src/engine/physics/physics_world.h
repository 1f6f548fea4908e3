// PhysicsWorld: the per-app physics backend. It is installed on first use (the first collider
// or body enabled, or the first query), takes part in the frame loop as a Subsystem and steps
// once per fixed step, after FixedUpdate:
//   1. reads the transforms of kinematic bodies, colliders and teleported dynamic bodies,
//   2. advances the simulation by exactly one fixed step,
//   3. writes dynamic bodies' poses back to their objects,
//   4. delivers trigger and collision exits, then enters, ordered by the colliders' creation
//      order, to every component of both objects.
// The backend's own types stay inside its source file; gameplay sees only engine types.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/world.h"
#include "engine/math/math.h"

namespace gz {

class App;
class Collider;
class Rigidbody;
class CharacterController;
enum class ForceMode;

/// Ray length meaning "no limit" (casts stop at 100 km).
inline constexpr float kRayUnlimited = std::numeric_limits<float>::infinity();
/// A layer mask with every layer (bit n is Object::layer() n).
inline constexpr uint32_t kAllLayers = 0xffffffffu;

/// Whether queries hit trigger colliders.
enum class QueryTriggers { Ignore, Collide };

/// The nearest hit of a ray.
struct RaycastHit {
  Vec3 point{0};       ///< world space
  Vec3 normal{0};      ///< unit surface normal at the hit, world space
  float distance = 0;  ///< from the origin along the ray, m
  Collider* collider = nullptr;
  Object* object() const;
  Rigidbody* rigidbody() const;
};

/// The first thing a swept shape meets.
struct SweepHit {
  float distance = 0;  ///< along the sweep, m
  Vec3 point{0};
  Vec3 normal{0};  ///< unit, pointing back at the swept shape
  Collider* collider = nullptr;
};

class PhysicsWorld : public Subsystem {
 public:
  /// The app's physics world, installed (and added to the frame loop) when missing.
  static PhysicsWorld& of(App& app);
  explicit PhysicsWorld(App& app);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Gravity for bodies with useGravity, m/s²; (0, -9.81, 0) at first.
  Vec3 gravity() const;
  void setGravity(const Vec3& g);
  /// Whether colliders on layers a and b touch (0..31); all pairs do at first.
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  /// After a load: the physics heap takes the room the scene's colliders (hidden ones too) may
  /// need at its busiest, so bodies and contacts first made in play find their blocks.
  void reserveForPlay(size_t objects) override;

  /// Casts a ray from origin along direction (normalised here) up to maxDistance and fills hit
  /// with the nearest collider whose object's layer is in layerMask. Triggers are skipped
  /// unless asked for. Sees colliders as of the last fixed step (new ones at once).
  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = kRayUnlimited, uint32_t layerMask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::Ignore) const;
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kRayUnlimited,
               uint32_t layerMask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::Ignore) const;
  /// Sweeps cc's capsule (centre from → to) against solid colliders that cc's layer collides
  /// with, other than cc itself; surfaces the capsule moves away from are not hits.
  bool sweepCharacter(const CharacterController& cc, const Vec3& from, const Vec3& to,
                      SweepHit& hit) const;
  /// A ray that sees what self collides with: solid colliders on layers self's layer touches,
  /// other than self.
  bool raycastFor(const Collider& self, const Vec3& origin, const Vec3& direction,
                  float maxDistance, RaycastHit& hit) const;

  /// Counts changes of the static walkable geometry (walkable colliders created or destroyed),
  /// so navigation knows when to rebuild.
  uint32_t walkableVersion() const;
  struct Stats {
    int colliders = 0;  ///< in the world now
    int bodies = 0;
    int touching = 0;  ///< trigger and contact pairs reported as entered and not yet exited
  };
  Stats stats() const;

  void fixedStep(float dt) override;

  // --- Engine use: the components forward their lifecycle and body state here. ---
  void colliderPreloaded(Collider& c);
  void colliderEnabled(Collider& c);
  void colliderDisabled(Collider& c);
  void colliderDestroyed(Collider& c);
  void characterMoved(CharacterController& cc);
  void bodyEnabled(Rigidbody& rb);
  void bodyDisabled(Rigidbody& rb);
  void bodyDestroyed(Rigidbody& rb);
  Vec3 bodyVelocity(const Rigidbody& rb) const;
  Vec3 bodyAngularVelocity(const Rigidbody& rb) const;
  void setBodyVelocity(Rigidbody& rb, const Vec3& v, const Vec3* angular);
  void addBodyForce(Rigidbody& rb, const Vec3& f, ForceMode mode, bool torque);
  bool bodySleeping(const Rigidbody& rb) const;
  void setBodySleeping(Rigidbody& rb, bool sleep);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace physics {
/// Where the physics heap gets its blocks from the system (malloc and free at first): it
/// bypasses operator new, so allocation counts hook in here. Blocks the physics heap keeps
/// for reuse are asked for once. Call before any physics world exists.
void routeAllocations(void* (*alloc)(size_t), void (*release)(void*));
/// False in sanitizer builds, where the physics heap hands every request to the system.
bool heapReusesBlocks();

/// Shorthand for PhysicsWorld::of(app).raycast(...).
bool raycast(App& app, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance = kRayUnlimited, uint32_t layerMask = kAllLayers,
             QueryTriggers triggers = QueryTriggers::Ignore);
}  // namespace physics

}  // namespace gz
