// Colliders: the shapes that collide, report trigger overlaps and are hit by ray casts.
//
// A collider follows its object: position, rotation and scale are read at every fixed step
// (moving a static collider is allowed), and deactivating the object or disabling the
// collider takes it out of the world at once, with exit callbacks for what it touched.
// On an object with a Rigidbody, the first solid box, sphere or capsule collider is the body's
// shape; triggers and further colliders of that object ride along with it. A collider on a
// child object is a collider of its own: it follows its object but is not part of the body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace gz {

class Rigidbody;
class Collider;

/// A solid contact as one side sees it, handed to OnCollisionEnter / OnCollisionExit.
/// Pointers are valid during the callback only.
struct Collision {
  Collider* collider = nullptr;    ///< the other side's collider
  Rigidbody* rigidbody = nullptr;  ///< the other side's body; null for a static collider
  Object* object = nullptr;        ///< the other side's object (tag, layer, parent)
  Vec3 point{0};   ///< deepest contact point, world space (on exit: the last one seen)
  Vec3 normal{0};  ///< unit normal, world space, pointing from the other side towards this one
  Vec3 relativeVelocity{0};  ///< this side's velocity minus the other's just before the step, m/s
};

/// Base of every collider. Fields are read at each fixed step, so they may change at run time.
class Collider : public Component {
 public:
  Vec3 center{0};          ///< shape centre in the object's local space (scaled with the object)
  bool isTrigger = false;  ///< reports overlaps (OnTriggerEnter/Exit) and never pushes anything
  /// Navigation: the upward faces of this (static) collider are walkable ground. Static solid
  /// colliders that are not walkable are obstacles the navigation mesh is cut around.
  bool walkable = false;

  /// The Rigidbody on this collider's own object, or null.
  Rigidbody* attachedRigidbody() const;
  /// Appends the surface as world-space triangles (three indices into verts per triangle),
  /// wound so that cross(b - a, c - a) points out of the shape. Round shapes give their boxes.
  virtual void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const = 0;
  /// True while the physics world holds this collider (enabled on an active object).
  bool inWorld() const { return inWorld_; }

  void Preload() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void reflect(ClassBuilder<Collider>& c);

 protected:
  /// Appends the eight corners of a local box (centre c, half extents h) as 12 world triangles.
  void appendBox(const Vec3& c, const Vec3& h, std::vector<Vec3>& verts,
                 std::vector<int>& indices) const;

 private:
  friend class PhysicsWorld;
  int handle_ = -1;  // slot in the physics world, -1 until preloaded or first enabled
  bool inWorld_ = false;
};

/// A box of size (full edge lengths, local units) around center.
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;
  static void reflect(ClassBuilder<BoxCollider>& c);
};

/// A sphere; under non-uniform scale the largest axis scale applies.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;
  static void reflect(ClassBuilder<SphereCollider>& c);
};

/// A capsule along one local axis; height is the full length including both caps.
class CapsuleCollider : public Collider {
 public:
  enum class Axis { X, Y, Z };
  float radius = 0.5f;
  float height = 2;
  Axis direction = Axis::Y;
  void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;
  static void reflect(ClassBuilder<CapsuleCollider>& c);
};

class MeshCollider;

/// A component that gives a MeshCollider on its object its surface (a procedural mesh), so
/// what is drawn and what collides come from the same data.
class CollisionMeshSource {
 public:
  virtual ~CollisionMeshSource() = default;
  /// Sets mc's vertices and triangles, or its height grid.
  virtual void fillCollisionMesh(MeshCollider& mc) = 0;
};

/// Static triangle geometry (terrain, level meshes). Either a list of vertices with three
/// indices per triangle, or a height grid: heights row by row (heightColumns samples along x
/// per row, rows along z), cellSize apart, centred on center. The geometry is read when the
/// collider enters the world and again when the object's scale or the lists change size.
/// On an object with a non-kinematic Rigidbody it stays static (logged). With every list empty,
/// a CollisionMeshSource on the same object fills them when the collider enters the world.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<float> heights;
  int heightColumns = 0;
  float cellSize = 1;

  /// Sets the height grid: columns samples per row, rows along z, cell metres apart.
  void setHeightGrid(const std::vector<float>& grid, int columns, float cell);
  /// The triangles in the object's local space, center added (vertices, then the grid when
  /// heights are set). False, with error saying what is wrong, when the data is malformed.
  bool localMesh(std::vector<Vec3>& verts, std::vector<int>& indices, std::string& error) const;
  void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;
  void Preload() override;
  static void reflect(ClassBuilder<MeshCollider>& c);
};

/// Makes ahead the collision tree that a MeshCollider with these fields (its lists filled) makes
/// on an object of that world scale, into the trees the process keeps, so the collider's shape
/// takes it as the scene wakes. For a scene load's work; any thread.
void warmMeshShape(const MeshCollider& fields, const Vec3& lossyScale);
/// Collision trees of mesh colliders this process has built so far (what is kept is not counted
/// again).
uint64_t meshTreesBuilt();

}  // namespace gz
