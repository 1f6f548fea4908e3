// The physics world on Bullet, as its parts share it: bullet_world.cpp (the world, pair rules
// and the step), bullet_shapes.cpp (colliders and their shapes), bullet_bodies.cpp (rigid
// bodies), bullet_contacts.cpp (trigger overlaps and contacts), bullet_queries.cpp (rays and
// sweeps). Every enabled collider owns one collision object (or, as the first solid collider
// of a Rigidbody, is that body's shape). Pair filtering is ours: a custom broadphase filter
// decides which pairs exist, so disabling a collider or changing a layer removes its pairs at
// once and re-enabling finds them again without rebuilding anything.
// Private to the physics module (the layering check lets it name Bullet): no other header
// includes it.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/physics/contacts.h"
#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace gz {

/// Tops the physics heap's free lists up to what a scene of that many colliders (hidden ones
/// too) may take at its busiest: before the first world is made, and after each load.
void fillPhysicsHeap(size_t colliders = 0);

/// What the parts of the Bullet world share.
namespace bullet {

inline btVector3 toBt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 toVec(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat toQuat(const btQuaternion& q) {
  return quat(q.x(), q.y(), q.z(), q.w());
}

/// Contact points at most this far apart count as touching (m).
constexpr float kTouchDistance = 0.01f;
/// The length of an "unlimited" ray (m).
constexpr float kLongestRay = 1e5f;

enum class Kind : uint8_t {
  Static,     // no body; never moved so far: sleeps in the broadphase
  Moving,     // no body, but its object has moved: kept awake like a kinematic object
  Primary,    // the shape of its object's Rigidbody
  Follower,   // on a Rigidbody's object, but not its shape (a trigger, a second collider)
  Character,  // a CharacterController's capsule
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh, Character };

/// What a shape was built from; a change means a new shape.
struct Dims {
  Vec3 scale{1};
  Vec3 a{0};
  int axis = 1;
  size_t n0 = 0, n1 = 0, n2 = 0;
  int columns = 0;
  float cell = 0;
  bool operator==(const Dims&) const = default;
};

/// A static collider's triangles in world scale with their bounding volume tree, kept for the
/// process by the exact triangles and shared by every shape made of them (a scene loaded again, or
/// made ahead by a load's work): building the tree of a large terrain takes milliseconds.
/// Read-only once made.
struct TriangleMesh {
  std::vector<float> verts;  // x, y, z per vertex
  std::vector<int> indices;  // three per triangle
  std::unique_ptr<btTriangleIndexVertexArray> data;
  std::unique_ptr<btBvhTriangleMeshShape> tree;  // owns the tree; shapes take it, not a copy
  /// The height grid (a terrain's) the triangles were made from, when they were: the same grid
  /// finds the mesh again without making its triangles.
  struct Grid {
    std::vector<float> heights;
    int columns = 0;
    float cell = 0;
    Vec3 center{0}, scale{0};
  };
  std::unique_ptr<const Grid> grid;
};

/// The kept mesh of m's triangles with the object's scale applied, made (tree and all) when
/// there is none; null with error when m's data is malformed or the library refuses it. Any
/// thread.
std::shared_ptr<TriangleMesh> keptMeshOf(const MeshCollider& m, const Vec3& signedScale,
                                         std::string& error);
/// m's triangles with the object's scale applied, as its shape holds them; false with error.
bool scaledTriangles(const MeshCollider& m, const Vec3& signedScale, std::vector<float>& verts,
                     std::vector<int>& indices, std::string& error);

struct ColliderSlot {
  Collider* collider = nullptr;  // null: free
  uint32_t serial = 0;           // registration order: the stable key of its pairs
  uint32_t generation = 0;
  Kind kind = Kind::Static;
  ShapeType type = ShapeType::Box;
  bool enabled = false;
  bool trigger = false;
  bool walkableStatic = false;
  int body = -1;  // BodySlot index when Primary or Follower
  int layer = 0;
  Dims dims;
  Vec3 center{0};
  Vec3 lastPos{0};
  Quat lastRot = identityQuat();
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btSphereShape>
      foot;  // Character: the capsule's end, for straight up or down sweeps
  std::shared_ptr<TriangleMesh> mesh;      // Mesh: the triangles and tree its shape reads
  std::unique_ptr<btCollisionObject> own;  // null when Primary
  btCollisionObject* co = nullptr;         // own, or the body
};

struct BodySlot {
  Rigidbody* rb = nullptr;  // null: free
  uint32_t generation = 0;
  std::unique_ptr<btRigidBody> body;
  int primary = -1;
  bool inBullet = false;  // in Bullet's world: only with a shape (shapeless bodies are moved by us)
  // Values last given to the body, to notice field changes.
  bool kinematic = false;
  bool gravity = true;
  bool freeze = false;
  bool continuous = false;
  float mass = 1, drag = 0, angularDrag = 0;
  Vec3 gravityVec{0};
  Vec3 comOffset{0};  // primary shape centre in the object's axes, scaled
  Vec3 lastPos{0};    // object pose as of our last write or read
  Quat lastRot = identityQuat();
  Vec3 preVelocity{0};
  bool massWarned = false;
};

/// Bullet's dispatcher, except that trigger pairs of simple shapes get an exact overlap test
/// instead of a contact manifold with penetration depths nobody reads.
class Dispatcher : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(&nearCallback);
    triggerHits.reserve(256);
  }
  /// Trigger pairs found overlapping by the last step (user indices of both objects).
  std::vector<std::pair<int, int>> triggerHits;

 private:
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                           const btDispatcherInfo& info);
};

/// Bullet's world, minus work it would do for nothing: predicting sleeping bodies, and
/// looking for fast bodies to sweep when no body asks for it.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  int continuousBodies = 0;

 protected:
  void createPredictiveContacts(btScalar timeStep) override {
    if (continuousBodies > 0)
      btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    else
      releasePredictiveContacts();
  }
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }
};

}  // namespace bullet

using namespace bullet;

struct PhysicsWorld::Impl : ContactTracker::Slots {
  /// Our pair rules replace Bullet's group/mask test.
  struct PairFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      return impl->wantsPair(a->getUserIndex(), b->getUserIndex());
    }
  };

  explicit Impl(App& a)
      : app(a), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping static colliders are updated by us when they move, not scanned every step.
    world.setForceUpdateAllAabbs(false);
    // Moved proxies are paired once per step in bulk rather than one query per move.
    broadphase.m_deferedcollide = true;
    // Bounds stretched ahead of moving objects need refitting less often.
    broadphase.setVelocityPrediction(0.5f);
    world.setGravity(toBt(gravity));
    for (uint32_t& m : layerMasks) m = kAllLayers;
    slots.reserve(1024);
    bodies.reserve(256);
    freeSlots.reserve(1024);
    freeBodies.reserve(256);
  }

  ~Impl() override;

  App& app;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  mutable btDbvtBroadphase broadphase;  // queries use its scratch stacks
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world;
  PairFilter filter;
  btEmptyShape emptyShape;
  Vec3 gravity{0, -9.81f, 0};
  uint32_t layerMasks[32];
  std::vector<ColliderSlot> slots;
  std::vector<int> freeSlots;  // reserved with slots
  std::vector<BodySlot> bodies;
  std::vector<int> freeBodies;
  uint32_t nextSerial = 1;
  uint32_t walkableVersion = 0;
  size_t heapReservedFor = 0;  // colliders the physics heap last took room for
  ContactTracker contacts{*this};

  size_t liveColliders() const;
  /// Tops the physics heap up to what the colliders there are now may take at their busiest.
  void reserveHeap();

  Collider* colliderAt(int i, uint32_t gen) const override;
  bool wanted(int a, int b) const override;

  // --- Pair rules ---
  static bool hasBody(const ColliderSlot& s);
  bool isDynamic(const ColliderSlot& s) const;
  bool layerPair(int a, int b) const;

  bool wantsPair(int ia, int ib) const;

  void logError(const Component& c, const std::string& what) const;

  /// Drops every pair of co and lets the broadphase find them again under the current rules.
  void refilter(btCollisionObject* co);

  // --- Shapes ---
  Dims dimsOf(const ColliderSlot& s, const Vec3& scale) const;

  /// A new shape for s from its collider's fields and scale; null (error set) when malformed.
  btCollisionShape* makeShape(ColliderSlot& s, std::string& error);

  /// The collision object's transform for a collider that is not a body's shape, from its
  /// object's world pose and scale.
  btTransform standalonePose(const ColliderSlot& s, Vec3 p, const Quat& r, const Vec3& scale) const;
  btTransform standalonePose(const ColliderSlot& s) const;

  void setStandaloneFlags(ColliderSlot& s);

  /// Gives slot i a collision object of its own (it is not, or no longer, a body's shape).
  void makeStandalone(int i, Kind kind);

  /// Makes slot i the shape of body bi.
  void attachPrimary(int i, int bi);

  /// Puts body bi's shape (its primary's, or none) in place; re-adds it so the broadphase
  /// proxy matches the new shape. A body without a shape (only triggers, or no collider) stays
  /// out of Bullet's world: nothing could touch it there, and it would still cost a step.
  void setBodyShape(int bi);

  /// One step for the dynamic bodies kept out of Bullet's world, the way Bullet steps its own:
  /// damping, then gravity and forces into velocity, then velocity into the pose.
  void stepShapeless(float dt);

  btTransform bodyPose(const BodySlot& b, const Vec3& p, const Quat& r) const;

  // --- Colliders ---
  ColliderSlot* slotOf(const Collider& c);

  int registerCollider(Collider& c);

  void enableSlot(int i);

  void disableSlot(int i);

  void unregisterCollider(int i);

  /// Takes a collider out and puts it back: for changes of what it is (trigger or not).
  void rebuild(int i);

  /// A new shape after size or scale changed; the collision object stays.
  void reshape(int i);

  // --- Bodies ---
  BodySlot* bodyOf(const Rigidbody& rb);
  const BodySlot* bodyOf(const Rigidbody& rb) const;

  int registerBody(Rigidbody& rb);

  void unregisterBody(int bi);

  /// Gives body bi the Rigidbody's current settings (all of them when force).
  void applyBody(int bi, bool force);

  // --- The step ---
  void syncBodies();

  void syncColliders();

  void readBack();

  Vec3 slotVelocity(const ColliderSlot& s) const;

  void found(int ia, int ib, bool trigger, const Vec3& point, Vec3 normal);

  void collect();

  void step(float dt);

  struct RayCallback;

  bool castRay(RayCallback& cb, const Vec3& origin, const Vec3& direction, float maxDistance,
               RaycastHit& hit) const;

  struct SweepCallback;

  struct SphereSweep;

  void sweepSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                   SweepCallback& result) const;
};

}  // namespace gz
