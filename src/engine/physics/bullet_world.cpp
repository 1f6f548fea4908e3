// The physics world on Bullet. Every enabled collider owns one collision object (or, as the
// first solid collider of a Rigidbody, is that body's shape). Pair filtering is ours: a custom
// broadphase filter decides which pairs exist, so disabling a collider or changing a layer
// removes its pairs at once and re-enabling finds them again without rebuilding anything.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/physics/contacts.h"
#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace gz {

namespace {

btVector3 toBt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
Vec3 toVec(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
btQuaternion toBt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
Quat toQuat(const btQuaternion& q) {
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
  std::vector<float> meshVerts;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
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

/// The shapes the exact trigger test knows, read from a collision object.
struct Simple {
  enum class Kind { None, Sphere, Box, Capsule } kind = Kind::None;
  Vec3 center{0};
  float radius = 0;
  Obb box;
  CapsuleSeg capsule;
};

Simple simpleShape(const btCollisionObject& co) {
  Simple s;
  const btTransform& t = co.getWorldTransform();
  const btCollisionShape* shape = co.getCollisionShape();
  s.center = toVec(t.getOrigin());
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      s.kind = Simple::Kind::Sphere;
      s.radius = static_cast<const btSphereShape*>(shape)->getRadius();
      break;
    case BOX_SHAPE_PROXYTYPE:
      s.kind = Simple::Kind::Box;
      s.box.center = s.center;
      for (int i = 0; i < 3; ++i) s.box.axis[i] = toVec(t.getBasis().getColumn(i));
      s.box.half = toVec(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      const Vec3 axis = toVec(t.getBasis().getColumn(cap->getUpAxis())) * cap->getHalfHeight();
      s.kind = Simple::Kind::Capsule;
      s.capsule = CapsuleSeg{s.center - axis, s.center + axis, cap->getRadius()};
      break;
    }
    default:
      break;
  }
  return s;
}

/// Exact overlap of two simple shapes; false in known when the pair is not one of them.
bool simpleOverlap(const Simple& a, const Simple& b, bool& known) {
  using K = Simple::Kind;
  known = true;
  if (a.kind == K::Sphere && b.kind == K::Sphere)
    return overlapSphereSphere(a.center, a.radius, b.center, b.radius, kTouchDistance);
  if (a.kind == K::Sphere && b.kind == K::Box)
    return overlapSphereBox(a.center, a.radius, b.box, kTouchDistance);
  if (a.kind == K::Box && b.kind == K::Sphere)
    return overlapSphereBox(b.center, b.radius, a.box, kTouchDistance);
  if (a.kind == K::Box && b.kind == K::Box) return overlapBoxBox(a.box, b.box, kTouchDistance);
  if (a.kind == K::Capsule && b.kind == K::Sphere)
    return overlapCapsuleSphere(a.capsule, b.center, b.radius, kTouchDistance);
  if (a.kind == K::Sphere && b.kind == K::Capsule)
    return overlapCapsuleSphere(b.capsule, a.center, a.radius, kTouchDistance);
  if (a.kind == K::Capsule && b.kind == K::Capsule)
    return overlapCapsuleCapsule(a.capsule, b.capsule, kTouchDistance);
  known = false;
  return false;
}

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
                           const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if ((a->getCollisionFlags() | b->getCollisionFlags()) &
        btCollisionObject::CF_NO_CONTACT_RESPONSE) {
      bool known;
      const bool hit = simpleOverlap(simpleShape(*a), simpleShape(*b), known);
      if (known) {
        if (hit)
          static_cast<Dispatcher&>(d).triggerHits.emplace_back(a->getUserIndex(),
                                                               b->getUserIndex());
        return;
      }
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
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

}  // namespace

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
    slots.reserve(64);
    bodies.reserve(32);
  }

  ~Impl() override {
    for (ColliderSlot& s : slots)
      if (s.own) world.removeCollisionObject(s.own.get());
    for (BodySlot& b : bodies)
      if (b.body && b.inBullet) world.removeRigidBody(b.body.get());
  }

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
  std::vector<int> freeSlots;
  std::vector<BodySlot> bodies;
  std::vector<int> freeBodies;
  uint32_t nextSerial = 1;
  uint32_t walkableVersion = 0;
  ContactTracker contacts{*this};

  Collider* colliderAt(int i, uint32_t gen) const override {
    const ColliderSlot& s = slots[size_t(i)];
    return s.generation == gen ? s.collider : nullptr;
  }
  bool wanted(int a, int b) const override { return wantsPair(a, b); }

  // --- Pair rules ---

  static bool hasBody(const ColliderSlot& s) {
    return s.kind == Kind::Primary || s.kind == Kind::Follower || s.kind == Kind::Character;
  }
  bool isDynamic(const ColliderSlot& s) const {
    return s.kind == Kind::Primary && !bodies[size_t(s.body)].kinematic;
  }
  bool layerPair(int a, int b) const { return (layerMasks[a & 31] >> (b & 31)) & 1u; }

  bool wantsPair(int ia, int ib) const {
    if (ia < 0 || ib < 0 || ia == ib) return false;
    const ColliderSlot& a = slots[size_t(ia)];
    const ColliderSlot& b = slots[size_t(ib)];
    if (!a.enabled || !b.enabled) return false;
    if (&a.collider->object() == &b.collider->object()) return false;
    if (a.body >= 0 && a.body == b.body) return false;
    if (!layerPair(a.layer, b.layer)) return false;
    // Triggers need a body on one side; solid contacts need a dynamic body on one side.
    if (a.trigger || b.trigger) return hasBody(a) || hasBody(b);
    return isDynamic(a) || isDynamic(b);
  }

  void logError(const Component& c, const std::string& what) const {
    app.log().error(c.classInfo().name + " on " + c.object().path() + ": " + what);
  }

  /// Drops every pair of co and lets the broadphase find them again under the current rules.
  void refilter(btCollisionObject* co) {
    btBroadphaseProxy* proxy = co->getBroadphaseHandle();
    if (!proxy) return;
    world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
    world.updateSingleAabb(co);
    broadphase.setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &dispatcher);
  }

  // --- Shapes ---

  Dims dimsOf(const ColliderSlot& s, const Vec3& scale) const {
    const Collider& c = *s.collider;
    Dims d;
    d.scale = scale;
    switch (s.type) {
      case ShapeType::Box:
        d.a = static_cast<const BoxCollider&>(c).size;
        break;
      case ShapeType::Sphere:
        d.a.x = static_cast<const SphereCollider&>(c).radius;
        break;
      case ShapeType::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        d.a = Vec3(cap.radius, cap.height, 0);
        d.axis = int(cap.direction);
        break;
      }
      case ShapeType::Character: {
        const auto& cc = static_cast<const CharacterController&>(c);
        d.a = Vec3(cc.radius, cc.height, 0);
        break;
      }
      case ShapeType::Mesh: {
        const auto& m = static_cast<const MeshCollider&>(c);
        d.n0 = m.vertices.size();
        d.n1 = m.triangles.size();
        d.n2 = m.heights.size();
        d.columns = m.heightColumns;
        d.cell = m.cellSize;
        d.a = m.center;  // baked into the mesh
        break;
      }
    }
    return d;
  }

  /// A new shape for s from its collider's fields and scale; null (error set) when malformed.
  btCollisionShape* makeShape(ColliderSlot& s, std::string& error) {
    const Collider& c = *s.collider;
    const Vec3 scale = glm::abs(c.object().lossyScale());
    const float maxScale = std::max(scale.x, std::max(scale.y, scale.z));
    switch (s.type) {
      case ShapeType::Box: {
        const Vec3 size = static_cast<const BoxCollider&>(c).size;
        if (size.x < 0 || size.y < 0 || size.z < 0)
          logError(c, "field \"size\": negative sizes are taken as positive");
        const Vec3 h = glm::max(glm::abs(size) * scale * 0.5f, Vec3(1e-4f));
        auto* box = new btBoxShape(toBt(h));
        // Bullet keeps the margin inside the box; a thin box needs a thinner one.
        box->setMargin(std::min(0.04f, 0.5f * std::min(h.x, std::min(h.y, h.z))));
        return box;
      }
      case ShapeType::Sphere: {
        const float r = static_cast<const SphereCollider&>(c).radius;
        if (!(r > 0)) logError(c, "field \"radius\": must be above 0");
        return new btSphereShape(std::max(std::fabs(r) * maxScale, 1e-4f));
      }
      case ShapeType::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        if (!(cap.radius > 0)) logError(c, "field \"radius\": must be above 0");
        const int axis = clamp(int(cap.direction), 0, 2);
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = std::max(std::fabs(cap.radius) * across, 1e-4f);
        const float cylinder = std::max(std::fabs(cap.height) * scale[axis] - 2 * r, 0.0f);
        if (axis == 0) return new btCapsuleShapeX(r, cylinder);
        if (axis == 2) return new btCapsuleShapeZ(r, cylinder);
        return new btCapsuleShape(r, cylinder);
      }
      case ShapeType::Character: {
        const auto& cc = static_cast<const CharacterController&>(c);
        if (!(cc.radius > 0)) logError(c, "field \"radius\": must be above 0");
        const float r = cc.worldRadius();
        s.foot = std::make_unique<btSphereShape>(r);
        return new btCapsuleShape(r, std::max(cc.worldHeight() - 2 * r, 0.0f));
      }
      case ShapeType::Mesh: {
        const auto& m = static_cast<const MeshCollider&>(c);
        std::vector<Vec3> verts;
        std::vector<int> indices;
        if (!m.localMesh(verts, indices, error)) return nullptr;
        if (indices.empty()) {
          error = "no triangles (set \"vertices\" and \"triangles\", or \"heights\")";
          return nullptr;
        }
        const Vec3 signedScale = c.object().lossyScale();
        s.meshVerts.clear();
        s.meshVerts.reserve(verts.size() * 3);
        for (const Vec3& v : verts) {
          const Vec3 w = v * signedScale;
          s.meshVerts.insert(s.meshVerts.end(), {w.x, w.y, w.z});
        }
        s.meshIndices = std::move(indices);
        s.meshData = std::make_unique<btTriangleIndexVertexArray>(
            int(s.meshIndices.size() / 3), s.meshIndices.data(), int(3 * sizeof(int)),
            int(verts.size()), s.meshVerts.data(), int(3 * sizeof(float)));
        return new btBvhTriangleMeshShape(s.meshData.get(), true);
      }
    }
    return nullptr;
  }

  /// The collision object's transform for a collider that is not a body's shape, from its
  /// object's world pose and scale.
  btTransform standalonePose(const ColliderSlot& s, Vec3 p, const Quat& r,
                             const Vec3& scale) const {
    btTransform t;
    if (s.type == ShapeType::Character) {
      t.setIdentity();  // the capsule stays upright
      t.setOrigin(toBt(static_cast<const CharacterController*>(s.collider)->worldCenter()));
      return t;
    }
    if (s.type != ShapeType::Mesh) p += r * (s.collider->center * scale);
    t.setOrigin(toBt(p));
    t.setRotation(toBt(r));
    return t;
  }
  btTransform standalonePose(const ColliderSlot& s) const {
    const Object& o = s.collider->object();
    return standalonePose(s, o.position(), o.rotation(), o.lossyScale());
  }

  void setStandaloneFlags(ColliderSlot& s) {
    btCollisionObject& co = *s.own;
    int flags = co.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (s.kind == Kind::Static) {
      co.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      co.forceActivationState(ISLAND_SLEEPING);
    } else {
      co.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      co.forceActivationState(DISABLE_DEACTIVATION);
    }
  }

  /// Gives slot i a collision object of its own (it is not, or no longer, a body's shape).
  void makeStandalone(int i, Kind kind) {
    ColliderSlot& s = slots[size_t(i)];
    s.kind = kind;
    if (!s.own) {
      s.own = std::make_unique<btCollisionObject>();
      s.own->setCollisionShape(s.shape.get());
      s.own->setUserIndex(i);
      setStandaloneFlags(s);
      s.own->setWorldTransform(standalonePose(s));
      world.addCollisionObject(s.own.get());
    } else {
      setStandaloneFlags(s);
    }
    s.co = s.own.get();
  }

  /// Makes slot i the shape of body bi.
  void attachPrimary(int i, int bi) {
    ColliderSlot& s = slots[size_t(i)];
    BodySlot& b = bodies[size_t(bi)];
    if (s.own) {
      world.removeCollisionObject(s.own.get());
      s.own.reset();
    }
    s.kind = Kind::Primary;
    s.body = bi;
    s.co = b.body.get();
    b.primary = i;
    setBodyShape(bi);
  }

  /// Puts body bi's shape (its primary's, or none) in place; re-adds it so the broadphase
  /// proxy matches the new shape. A body without a shape (only triggers, or no collider) stays
  /// out of Bullet's world: nothing could touch it there, and it would still cost a step.
  void setBodyShape(int bi) {
    BodySlot& b = bodies[size_t(bi)];
    btRigidBody& body = *b.body;
    if (b.inBullet) world.removeRigidBody(&body);
    b.inBullet = false;
    if (b.primary >= 0) {
      ColliderSlot& s = slots[size_t(b.primary)];
      body.setCollisionShape(s.shape.get());
      body.setUserIndex(b.primary);
      const Object& o = b.rb->object();
      b.comOffset = s.collider->center * o.lossyScale();
    } else {
      body.setCollisionShape(&emptyShape);
      body.setUserIndex(-1);
      b.comOffset = Vec3(0);
    }
    body.setWorldTransform(bodyPose(b, b.rb->object().position(), b.rb->object().rotation()));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    if (b.primary >= 0) {
      world.addRigidBody(&body);
      b.inBullet = true;
    }
    applyBody(bi, true);
  }

  /// One step for the dynamic bodies kept out of Bullet's world, the way Bullet steps its own:
  /// damping, then gravity and forces into velocity, then velocity into the pose.
  void stepShapeless(float dt) {
    for (BodySlot& b : bodies) {
      if (!b.rb || b.inBullet || b.kinematic) continue;
      btRigidBody& body = *b.body;
      if (!body.isActive()) continue;
      body.applyDamping(dt);
      body.applyGravity();
      body.integrateVelocities(dt);
      btTransform t;
      body.predictIntegratedTransform(dt, t);
      body.proceedToTransform(t);
      body.clearForces();
    }
  }

  btTransform bodyPose(const BodySlot& b, const Vec3& p, const Quat& r) const {
    btTransform t;
    t.setRotation(toBt(r));
    t.setOrigin(toBt(p + r * b.comOffset));
    return t;
  }

  // --- Colliders ---

  ColliderSlot* slotOf(const Collider& c) {
    if (c.handle_ < 0 || size_t(c.handle_) >= slots.size() ||
        slots[size_t(c.handle_)].collider != &c)
      return nullptr;
    return &slots[size_t(c.handle_)];
  }

  int registerCollider(Collider& c) {
    ShapeType type;
    if (dynamic_cast<CharacterController*>(&c))
      type = ShapeType::Character;
    else if (dynamic_cast<BoxCollider*>(&c))
      type = ShapeType::Box;
    else if (dynamic_cast<SphereCollider*>(&c))
      type = ShapeType::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c))
      type = ShapeType::Capsule;
    else if (dynamic_cast<MeshCollider*>(&c))
      type = ShapeType::Mesh;
    else {
      logError(c, "unknown collider class");
      return -1;
    }
    int i;
    if (!freeSlots.empty()) {
      i = freeSlots.back();
      freeSlots.pop_back();
    } else {
      i = int(slots.size());
      slots.emplace_back();
    }
    ColliderSlot& s = slots[size_t(i)];
    s.collider = &c;
    s.serial = nextSerial++;
    s.type = type;
    s.enabled = false;
    s.trigger = c.isTrigger && type != ShapeType::Character;
    s.body = -1;
    s.layer = c.object().layer();
    s.center = c.center;
    s.dims = dimsOf(s, c.object().lossyScale());
    std::string error;
    s.shape.reset(makeShape(s, error));
    if (!s.shape) {
      logError(c, error);
      s.collider = nullptr;
      s.meshData.reset();
      freeSlots.push_back(i);
      return -1;
    }
    c.handle_ = i;
    Rigidbody* rb = type == ShapeType::Character ? nullptr : c.object().get<Rigidbody>();
    BodySlot* b = rb ? bodyOf(*rb) : nullptr;
    if (type == ShapeType::Character) {
      makeStandalone(i, Kind::Character);
    } else if (b) {
      const int bi = rb->handle_;
      const bool solid = !s.trigger && type != ShapeType::Mesh;
      if (type == ShapeType::Mesh && !b->kinematic)
        logError(c, "a MeshCollider cannot move with a non-kinematic Rigidbody; it stays static");
      if (solid && b->primary < 0)
        attachPrimary(i, bi);
      else {
        slots[size_t(i)].body = bi;
        makeStandalone(i, Kind::Follower);
      }
    } else {
      makeStandalone(i, Kind::Static);
    }
    ColliderSlot& done = slots[size_t(i)];
    done.walkableStatic = c.walkable && done.kind == Kind::Static && !done.trigger;
    if (done.walkableStatic) ++walkableVersion;
    return i;
  }

  void enableSlot(int i) {
    ColliderSlot& s = slots[size_t(i)];
    if (s.enabled) return;
    s.enabled = true;
    s.collider->inWorld_ = true;
    s.layer = s.collider->object().layer();
    if (s.kind != Kind::Primary) {
      s.co->setWorldTransform(standalonePose(s));
      s.lastPos = s.collider->object().position();
      s.lastRot = s.collider->object().rotation();
    }
    refilter(s.co);
  }

  void disableSlot(int i) {
    ColliderSlot& s = slots[size_t(i)];
    if (!s.enabled) return;
    s.enabled = false;
    s.collider->inWorld_ = false;
    if (btBroadphaseProxy* proxy = s.co->getBroadphaseHandle())
      world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
    contacts.leave(i);
  }

  void unregisterCollider(int i) {
    disableSlot(i);
    ColliderSlot& s = slots[size_t(i)];
    if (s.walkableStatic) ++walkableVersion;
    if (s.kind == Kind::Primary) {
      BodySlot& b = bodies[size_t(s.body)];
      b.primary = -1;
      s.co = nullptr;
      setBodyShape(s.body);
    } else if (s.own) {
      world.removeCollisionObject(s.own.get());
      s.own.reset();
    }
    s.collider->handle_ = -1;
    s.collider = nullptr;
    s.co = nullptr;
    s.shape.reset();
    s.foot.reset();
    s.meshData.reset();
    s.meshVerts.clear();
    s.meshIndices.clear();
    ++s.generation;
    freeSlots.push_back(i);
  }

  /// Takes a collider out and puts it back: for changes of what it is (trigger or not).
  void rebuild(int i) {
    Collider& c = *slots[size_t(i)].collider;
    const bool wasEnabled = slots[size_t(i)].enabled;
    unregisterCollider(i);
    const int j = registerCollider(c);
    if (j >= 0 && wasEnabled) enableSlot(j);
  }

  /// A new shape after size or scale changed; the collision object stays.
  void reshape(int i) {
    ColliderSlot& s = slots[size_t(i)];
    std::string error;
    std::unique_ptr<btCollisionShape> fresh(makeShape(s, error));
    if (!fresh) {
      logError(*s.collider, error);
      return;  // keep the old shape
    }
    s.co->setCollisionShape(fresh.get());
    s.shape = std::move(fresh);
    if (s.kind == Kind::Primary) {
      bodies[size_t(s.body)].comOffset = s.collider->center * s.collider->object().lossyScale();
      applyBody(s.body, true);
    }
    if (s.enabled) refilter(s.co);
  }

  // --- Bodies ---

  BodySlot* bodyOf(const Rigidbody& rb) {
    if (rb.handle_ < 0 || size_t(rb.handle_) >= bodies.size() ||
        bodies[size_t(rb.handle_)].rb != &rb)
      return nullptr;
    return &bodies[size_t(rb.handle_)];
  }
  const BodySlot* bodyOf(const Rigidbody& rb) const { return const_cast<Impl*>(this)->bodyOf(rb); }

  int registerBody(Rigidbody& rb) {
    int bi;
    if (!freeBodies.empty()) {
      bi = freeBodies.back();
      freeBodies.pop_back();
    } else {
      bi = int(bodies.size());
      bodies.emplace_back();
    }
    BodySlot& b = bodies[size_t(bi)];
    b.rb = &rb;
    b.primary = -1;
    b.inBullet = false;
    b.continuous = false;
    b.massWarned = false;
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    // Gravity is ours per body; the gyroscopic term costs more than it shows at game speeds.
    b.body->setFlags((b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                     ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    b.body->setUserIndex(-1);
    rb.handle_ = bi;
    Object& o = rb.object();
    b.lastPos = o.position();
    b.lastRot = o.rotation();
    rb.previousPosition_ = rb.currentPosition_ = b.lastPos;
    rb.previousRotation_ = rb.currentRotation_ = b.lastRot;
    // The object's colliders registered before the body: the first solid one becomes its shape.
    int primary = -1;
    for (auto& comp : o.components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      ColliderSlot* s = c ? slotOf(*c) : nullptr;
      if (!s || s->type == ShapeType::Character) continue;
      if (primary < 0 && !s->trigger && s->type != ShapeType::Mesh) {
        primary = c->handle_;
        continue;
      }
      s->body = bi;
      makeStandalone(c->handle_, Kind::Follower);
      if (s->enabled) refilter(s->co);
    }
    if (primary >= 0) {
      attachPrimary(primary, bi);  // adds the body
      refilter(b.body.get());
    } else {
      setBodyShape(bi);
    }
    BodySlot& done = bodies[size_t(bi)];
    done.body->setLinearVelocity(toBt(rb.velocity_));
    done.body->setAngularVelocity(toBt(rb.angularVelocity_));
    done.body->applyCentralForce(toBt(rb.pendingForce_));
    done.body->applyTorque(toBt(rb.pendingTorque_));
    rb.pendingForce_ = rb.pendingTorque_ = Vec3(0);
    return bi;
  }

  void unregisterBody(int bi) {
    // Its colliders stay, as static ones. Exit callbacks may change the slot lists: index anew.
    const bool dying = bodies[size_t(bi)].rb->object().destroying();
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].collider || slots[i].body != bi) continue;
      const bool wasEnabled = slots[i].enabled;
      disableSlot(int(i));
      ColliderSlot& s = slots[i];
      if (!s.collider || s.body != bi) continue;
      if (s.kind == Kind::Primary) {
        world.removeRigidBody(bodies[size_t(bi)].body.get());
        bodies[size_t(bi)].inBullet = false;
        bodies[size_t(bi)].primary = -1;
      }
      s.body = -1;
      makeStandalone(int(i), Kind::Static);
      if (wasEnabled && !dying) enableSlot(int(i));
    }
    BodySlot& b = bodies[size_t(bi)];
    if (b.inBullet) world.removeRigidBody(b.body.get());
    if (b.continuous) --world.continuousBodies;
    b.inBullet = false;
    b.continuous = false;
    b.body.reset();
    b.rb->handle_ = -1;
    b.rb = nullptr;
    ++b.generation;
    freeBodies.push_back(bi);
  }

  /// Gives body bi the Rigidbody's current settings (all of them when force).
  void applyBody(int bi, bool force) {
    BodySlot& b = bodies[size_t(bi)];
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool kinematic = rb.isKinematic || !rb.isActiveAndEnabled();
    float mass = rb.mass;
    if (!(mass > 0)) {
      if (!b.massWarned) logError(rb, "field \"mass\": must be above 0; using 0.001");
      b.massWarned = true;
      mass = 0.001f;
    }
    const bool kinematicChanged = kinematic != b.kinematic;
    if (force || kinematicChanged || mass != b.mass) {
      b.kinematic = kinematic;
      b.mass = mass;
      if (kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Zero mass marks a body static; it must stay kinematic so it is still stepped.
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
      } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        if (b.primary >= 0)
          body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        else
          inertia.setValue(0.4f * mass * 0.25f, 0.4f * mass * 0.25f, 0.4f * mass * 0.25f);
        body.setMassProps(mass, inertia);
        if (kinematicChanged || force) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
      }
      body.updateInertiaTensor();
      force = true;  // gravity depends on the kind
      if (kinematicChanged && b.primary >= 0 && slots[size_t(b.primary)].enabled) refilter(&body);
    }
    const bool gravityOn = rb.useGravity && !kinematic;
    if (force || gravityOn != b.gravity || (gravityOn && b.gravityVec != gravity)) {
      b.gravity = gravityOn;
      b.gravityVec = gravity;
      body.setGravity(gravityOn ? toBt(gravity) : btVector3(0, 0, 0));
      if (!kinematic) body.activate(true);
    }
    if (force || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
      b.drag = rb.drag;
      b.angularDrag = rb.angularDrag;
      body.setDamping(1 - std::exp(-std::max(rb.drag, 0.0f)),
                      1 - std::exp(-std::max(rb.angularDrag, 0.0f)));
    }
    if (force || rb.freezeRotation != b.freeze) {
      b.freeze = rb.freezeRotation;
      body.setAngularFactor(b.freeze ? 0.0f : 1.0f);
      if (b.freeze) body.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (force || rb.continuous != b.continuous) {
      if (rb.continuous != b.continuous) world.continuousBodies += rb.continuous ? 1 : -1;
      b.continuous = rb.continuous;
      btVector3 c;
      btScalar r = 0;
      body.getCollisionShape()->getBoundingSphere(c, r);
      body.setCcdMotionThreshold(b.continuous ? 0.5f * r : 0.0f);
      body.setCcdSweptSphereRadius(b.continuous ? 0.8f * r : 0.0f);
    }
  }

  // --- The step ---

  void syncBodies() {
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
      BodySlot& b = bodies[bi];
      if (!b.rb) continue;
      Rigidbody& rb = *b.rb;
      applyBody(int(bi), false);
      Object& o = rb.object();
      if (rb.hasMovePosition_) o.setPosition(rb.movePosition_);
      if (rb.hasMoveRotation_) o.setRotation(rb.moveRotation_);
      rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
      const Vec3 p = o.position();
      const Quat r = o.rotation();
      btRigidBody& body = *b.body;
      if (!b.inBullet && b.kinematic) {  // nothing to move: its colliders follow the object
        b.lastPos = p;
        b.lastRot = r;
        b.preVelocity = Vec3(0);
        continue;
      }
      if (p != b.lastPos || r != b.lastRot) {
        const btTransform t = bodyPose(b, p, r);
        body.setWorldTransform(t);
        if (!b.kinematic) {
          // Moved by gameplay: a teleport that keeps the velocity.
          body.setInterpolationWorldTransform(t);
          body.activate(true);
          rb.previousPosition_ = rb.currentPosition_ = p;
          rb.previousRotation_ = rb.currentRotation_ = r;
        }
        b.lastPos = p;
        b.lastRot = r;
      }
      b.preVelocity = toVec(body.getLinearVelocity());
    }
  }

  void syncColliders() {
    for (size_t i = 0; i < slots.size(); ++i) {
      ColliderSlot& s = slots[i];
      if (!s.collider) continue;
      Collider& c = *s.collider;
      if ((c.isTrigger && s.type != ShapeType::Character) != s.trigger) {
        rebuild(int(i));
        continue;
      }
      if (!s.enabled) continue;
      Object& o = c.object();
      if (o.layer() != s.layer) {
        s.layer = o.layer();
        refilter(s.co);
      }
      const Vec3 scale = o.lossyScale();
      const Dims d = dimsOf(s, scale);
      if (!(d == s.dims) || c.center != s.center) {
        const bool shapeChanged = !(d == s.dims);
        s.dims = d;
        s.center = c.center;
        if (shapeChanged) reshape(int(i));
        if (s.kind == Kind::Primary) {
          BodySlot& b = bodies[size_t(s.body)];
          b.comOffset = c.center * scale;
          b.lastPos = Vec3(std::nanf(""));  // re-place the body around the new centre
        } else {
          s.lastPos = Vec3(std::nanf(""));
        }
      }
      if (s.kind == Kind::Primary) continue;
      const Vec3 p = o.position();
      const Quat r = o.rotation();
      if (p == s.lastPos && r == s.lastRot) continue;
      s.lastPos = p;
      s.lastRot = r;
      if (s.kind == Kind::Static) {
        s.kind = Kind::Moving;  // a static collider that moves is kept awake from now on
        setStandaloneFlags(s);
      }
      // Awake objects get their bounds from the step itself.
      s.co->setWorldTransform(standalonePose(s, p, r, scale));
    }
  }

  void readBack() {
    for (BodySlot& b : bodies) {
      if (!b.rb) continue;
      Rigidbody& rb = *b.rb;
      btRigidBody& body = *b.body;
      rb.previousPosition_ = rb.currentPosition_;
      rb.previousRotation_ = rb.currentRotation_;
      if (!b.kinematic && body.isActive()) {
        const btTransform& t = body.getWorldTransform();
        Object& o = rb.object();
        // A body that does not spin kept its rotation through the step.
        const bool turned = !body.getAngularVelocity().isZero();
        const Quat r = turned ? toQuat(t.getRotation()) : b.lastRot;
        o.setPosition(toVec(t.getOrigin()) - r * b.comOffset);
        if (turned) o.setRotation(r);
        // What the object reports now, so an untouched object compares equal next step.
        b.lastPos = o.position();
        b.lastRot = o.rotation();
      }
      rb.currentPosition_ = b.lastPos;
      rb.currentRotation_ = b.lastRot;
      rb.velocity_ = toVec(body.getLinearVelocity());
      rb.angularVelocity_ = toVec(body.getAngularVelocity());
    }
  }

  Vec3 slotVelocity(const ColliderSlot& s) const {
    if (s.kind == Kind::Primary) return bodies[size_t(s.body)].preVelocity;
    if (s.type == ShapeType::Character)
      return static_cast<const CharacterController*>(s.collider)->velocity();
    return Vec3(0);
  }

  void found(int ia, int ib, bool trigger, const Vec3& point, Vec3 normal) {
    if (slots[size_t(ia)].serial > slots[size_t(ib)].serial) {
      std::swap(ia, ib);
      normal = -normal;
    }
    const ColliderSlot& a = slots[size_t(ia)];
    const ColliderSlot& b = slots[size_t(ib)];
    ContactPair p;
    p.key = (uint64_t(a.serial) << 32) | b.serial;
    p.a = ia;
    p.b = ib;
    p.genA = a.generation;
    p.genB = b.generation;
    p.trigger = trigger;
    p.point = point;
    p.normal = normal;
    p.relVelocity = slotVelocity(a) - slotVelocity(b);
    contacts.found(p);
  }

  void collect() {
    contacts.beginStep();
    for (const auto& [ia, ib] : dispatcher.triggerHits) {
      if (!wantsPair(ia, ib)) continue;
      const Vec3 at = toVec(slots[size_t(ib)].co->getWorldTransform().getOrigin());
      found(ia, ib, true, at, Vec3(0));  // triggers report no point or normal
    }
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
      const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
      const int np = man->getNumContacts();
      if (np == 0) continue;
      int ia = man->getBody0()->getUserIndex(), ib = man->getBody1()->getUserIndex();
      if (!wantsPair(ia, ib)) continue;
      int deepest = 0;
      for (int k = 1; k < np; ++k)
        if (man->getContactPoint(k).getDistance() < man->getContactPoint(deepest).getDistance())
          deepest = k;
      const btManifoldPoint& pt = man->getContactPoint(deepest);
      if (pt.getDistance() > kTouchDistance) continue;
      // The normal points from body1 towards body0.
      found(ia, ib, slots[size_t(ia)].trigger || slots[size_t(ib)].trigger,
            toVec(pt.getPositionWorldOnB()), toVec(pt.m_normalWorldOnB));
    }
  }

  void step(float dt) {
    syncColliders();  // first: a primary's new centre re-places its body below
    syncBodies();
    stepShapeless(dt);
    dispatcher.triggerHits.clear();
    world.stepSimulation(dt, 0, dt);
    readBack();
    collect();
    contacts.finishStep();
  }

  // --- Queries ---

  struct RayCallback : btCollisionWorld::RayResultCallback {
    const Impl* impl = nullptr;
    uint32_t mask = kAllLayers;
    bool triggers = false;
    int self = -1;       // a collider the ray does not see
    int selfLayer = -1;  // when set: only layers this one collides with
    btVector3 dir;
    btVector3 normal;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const int i = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
      if (i < 0 || i == self) return false;
      const ColliderSlot& s = impl->slots[size_t(i)];
      if (!s.enabled || (s.trigger && !triggers)) return false;
      const int layer = s.collider->object().layer();
      if (selfLayer >= 0) return impl->layerPair(selfLayer, layer);
      return layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
      const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() *
                                                   r.m_hitNormalLocal;
      // A ray leaving a shape it started in does not hit it.
      if (n.dot(dir) > 0) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      normal = n;
      return r.m_hitFraction;
    }
  };

  bool castRay(RayCallback& cb, const Vec3& origin, const Vec3& direction, float maxDistance,
               RaycastHit& hit) const {
    const Vec3 dir = normalizeSafe(direction);
    if (sqrLength(dir) == 0 || !(maxDistance > 0)) return false;
    const float len = std::min(maxDistance, kLongestRay);
    cb.impl = this;
    cb.dir = toBt(dir);
    world.rayTest(toBt(origin), toBt(origin + dir * len), cb);
    if (!cb.hasHit()) return false;
    hit.collider = slots[size_t(cb.m_collisionObject->getUserIndex())].collider;
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = origin + dir * hit.distance;
    hit.normal = normalizeSafe(toVec(cb.normal));
    return true;
  }

  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const Impl* impl = nullptr;
    int self = -1;
    int layer = 0;
    btVector3 dir;
    btVector3 normal, point;
    const btCollisionObject* hitObject = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const int i = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
      if (i < 0 || i == self) return false;
      const ColliderSlot& s = impl->slots[size_t(i)];
      return s.enabled && !s.trigger && impl->layerPair(layer, s.layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
      const btVector3 n =
          normalInWorldSpace
              ? r.m_hitNormalLocal
              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Surfaces the shape moves away from (or along) do not stop it: that is how a capsule
      // resting against or slightly inside something gets free.
      if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
      if (r.m_hitFraction < m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        hitObject = r.m_hitCollisionObject;
        normal = n;
        point = r.m_hitPointLocal;
      }
      return m_closestHitFraction;
    }
  };

  /// A sphere swept through the broadphase: exactly against boxes, by Bullet against the rest.
  struct SphereSweep : btBroadphaseRayCallback {
    SweepCallback* result = nullptr;
    const btSphereShape* sphere = nullptr;
    btTransform from, to;
    bool process(const btBroadphaseProxy* proxy) override {
      if (m_lambda_max == 0) return true;
      auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (!result->needsCollision(co->getBroadphaseHandle())) return true;
      const btCollisionShape* shape = co->getCollisionShape();
      const btTransform& at = co->getWorldTransform();
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        btCollisionWorld::objectQuerySingle(sphere, from, to, co, shape, at, *result, 0);
        return true;
      }
      const btVector3 p = at.invXform(from.getOrigin());
      const btVector3 d = at.getBasis().transpose() * (to.getOrigin() - from.getOrigin());
      const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      float t;
      Vec3 n;
      if (!sweepSphereBox(toVec(p), toVec(d), sphere->getRadius(), toVec(h), t, n)) return true;
      const btVector3 nw = at.getBasis() * toBt(n);
      if (nw.dot(result->dir) > -1e-4f || t >= result->m_closestHitFraction) return true;
      result->m_closestHitFraction = t;
      result->hitObject = co;
      result->normal = nw;
      result->point = from.getOrigin().lerp(to.getOrigin(), t) - nw * sphere->getRadius();
      return true;
    }
  };

  void sweepSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                   SweepCallback& result) const {
    SphereSweep sweep;
    sweep.result = &result;
    sweep.sphere = &sphere;
    sweep.from = from;
    sweep.to = to;
    const btVector3 path = to.getOrigin() - from.getOrigin();
    const btVector3 dir = path.normalized();
    for (int i = 0; i < 3; ++i) {
      sweep.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      sweep.m_signs[i] = sweep.m_rayDirectionInverse[i] < 0;
    }
    sweep.m_lambda_max = dir.dot(path);
    const btScalar r = sphere.getRadius();
    broadphase.rayTest(from.getOrigin(), to.getOrigin(), sweep, btVector3(-r, -r, -r),
                       btVector3(r, r, r));
  }
};

// --- PhysicsWorld ---

Object* RaycastHit::object() const {
  return collider ? &collider->object() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

PhysicsWorld& PhysicsWorld::of(App& app) {
  if (PhysicsWorld* w = app.module<PhysicsWorld>()) return *w;
  PhysicsWorld& w = app.installModule(std::make_unique<PhysicsWorld>(app));
  app.world().addSubsystem(&w);
  return w;
}

PhysicsWorld::PhysicsWorld(App& app) : impl_(std::make_unique<Impl>(app)) {}

PhysicsWorld::~PhysicsWorld() {
  impl_->app.world().removeSubsystem(this);
  // Components that outlive us (a world cleared later) must not call into a dead world.
  for (ColliderSlot& s : impl_->slots)
    if (s.collider) {
      s.collider->handle_ = -1;
      s.collider->inWorld_ = false;
    }
  for (BodySlot& b : impl_->bodies)
    if (b.rb) b.rb->handle_ = -1;
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->world.setGravity(toBt(g));  // bodies take it at the next step (applyBody)
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    impl_->app.log().error("PhysicsWorld::setLayerCollision: layers are 0..31, got " +
                           std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  uint32_t* m = impl_->layerMasks;
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  for (ColliderSlot& s : impl_->slots)
    if (s.collider && s.enabled && (s.layer == a || s.layer == b)) impl_->refilter(s.co);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  return impl_->layerPair(a, b);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) const {
  Impl::RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = triggers == QueryTriggers::Collide;
  return impl_->castRay(cb, origin, direction, maxDistance, hit);
}

bool PhysicsWorld::raycastFor(const Collider& self, const Vec3& origin, const Vec3& direction,
                              float maxDistance, RaycastHit& hit) const {
  Impl::RayCallback cb;
  cb.self = self.handle_;
  cb.selfLayer = self.object().layer() & 31;
  return impl_->castRay(cb, origin, direction, maxDistance, hit);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) const {
  RaycastHit hit;
  return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::sweepCharacter(const CharacterController& cc, const Vec3& from, const Vec3& to,
                                  SweepHit& hit) const {
  const Impl& I = *impl_;
  if (cc.handle_ < 0) return false;
  const ColliderSlot& s = I.slots[size_t(cc.handle_)];
  const Vec3 delta = to - from;
  const float len = length(delta);
  if (len < 1e-7f) return false;
  Impl::SweepCallback cb;
  cb.impl = &I;
  cb.self = cc.handle_;
  cb.layer = cc.object().layer();
  cb.dir = toBt(delta / len);
  btTransform a, b;
  a.setIdentity();
  b.setIdentity();
  const auto& capsule = static_cast<const btCapsuleShape&>(*s.shape);
  if (std::fabs(delta.y) > 0.9999f * len && s.foot) {
    // Straight up or down only the leading end of the capsule can meet anything first (its
    // sides are parallel to the motion), and a sphere is far cheaper to sweep than a capsule.
    const Vec3 end(0, delta.y > 0 ? capsule.getHalfHeight() : -capsule.getHalfHeight(), 0);
    a.setOrigin(toBt(from + end));
    b.setOrigin(toBt(to + end));
    I.sweepSphere(*s.foot, a, b, cb);
  } else {
    a.setOrigin(toBt(from));
    b.setOrigin(toBt(to));
    I.world.convexSweepTest(&capsule, a, b, cb, 0);
  }
  if (!cb.hitObject) return false;
  hit.distance = cb.m_closestHitFraction * len;
  hit.normal = normalizeSafe(toVec(cb.normal));
  hit.point = toVec(cb.point);
  hit.collider = I.slots[size_t(cb.hitObject->getUserIndex())].collider;
  return true;
}

uint32_t PhysicsWorld::walkableVersion() const {
  return impl_->walkableVersion;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats st;
  for (const ColliderSlot& s : impl_->slots) st.colliders += s.collider && s.enabled;
  for (const BodySlot& b : impl_->bodies) st.bodies += b.rb != nullptr;
  st.touching = impl_->contacts.touching();
  return st;
}

void PhysicsWorld::fixedStep(float dt) {
  impl_->step(dt);
}

void PhysicsWorld::colliderEnabled(Collider& c) {
  if (!impl_->slotOf(c) && impl_->registerCollider(c) < 0) return;
  impl_->enableSlot(c.handle_);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
  if (impl_->slotOf(c)) impl_->disableSlot(c.handle_);
}

void PhysicsWorld::colliderDestroyed(Collider& c) {
  if (impl_->slotOf(c)) impl_->unregisterCollider(c.handle_);
}

void PhysicsWorld::characterMoved(CharacterController& cc) {
  ColliderSlot* s = impl_->slotOf(cc);
  if (!s || !s->enabled) return;
  s->co->setWorldTransform(impl_->standalonePose(*s));
  s->lastPos = cc.object().position();
  s->lastRot = cc.object().rotation();
  impl_->world.updateSingleAabb(s->co);
}

void PhysicsWorld::bodyEnabled(Rigidbody& rb) {
  if (!impl_->bodyOf(rb))
    impl_->registerBody(rb);
  else
    impl_->applyBody(rb.handle_, false);
}

void PhysicsWorld::bodyDisabled(Rigidbody& rb) {
  if (impl_->bodyOf(rb)) impl_->applyBody(rb.handle_, false);  // frozen: kinematic while disabled
}

void PhysicsWorld::bodyDestroyed(Rigidbody& rb) {
  if (impl_->bodyOf(rb)) impl_->unregisterBody(rb.handle_);
}

Vec3 PhysicsWorld::bodyVelocity(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b ? toVec(b->body->getLinearVelocity()) : Vec3(0);
}

Vec3 PhysicsWorld::bodyAngularVelocity(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b ? toVec(b->body->getAngularVelocity()) : Vec3(0);
}

void PhysicsWorld::setBodyVelocity(Rigidbody& rb, const Vec3& v, const Vec3* angular) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  body.setLinearVelocity(toBt(v));
  if (angular) body.setAngularVelocity(toBt(*angular));
  rb.velocity_ = v;
  if (angular) rb.angularVelocity_ = *angular;
  if (!body.getLinearVelocity().isZero() || !body.getAngularVelocity().isZero() || b->gravity) {
    body.activate(true);
  } else if (body.getTotalForce().isZero() && body.getTotalTorque().isZero()) {
    // Stopped dead with nothing to move it (a pooled bullet put away): it rests from now on,
    // costing nothing until a push, a teleport or a contact wakes it.
    body.setActivationState(ISLAND_SLEEPING);
  }
}

void PhysicsWorld::addBodyForce(Rigidbody& rb, const Vec3& f, ForceMode mode, bool torque) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  const btVector3 v = toBt(f);
  // Without inertia (no shape yet) torques have nothing to act on.
  const btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force:
      torque ? body.applyTorque(v) : body.applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      torque ? body.applyTorque(inertia * v) : body.applyCentralForce(v * b->mass);
      break;
    case ForceMode::Impulse:
      torque ? body.applyTorqueImpulse(v) : body.applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      torque ? body.setAngularVelocity(body.getAngularVelocity() + v)
             : body.setLinearVelocity(body.getLinearVelocity() + v);
      break;
  }
  body.activate(true);
}

bool PhysicsWorld::bodySleeping(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b && !b->kinematic && b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::setBodySleeping(Rigidbody& rb, bool sleep) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  if (sleep) {
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
  } else {
    b->body->activate(true);
  }
}

namespace physics {
bool raycast(App& app, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  return PhysicsWorld::of(app).raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
}  // namespace physics

}  // namespace gz
