/*
 * Ties collider components to the physics world and turns their shapes into triangles. Preloading
 * takes a slot early, enabling enters the world, and disabling or destroying reports back to it,
 * all through the app's PhysicsWorld module. Box, sphere and capsule surfaces go through one box
 * builder, while mesh colliders check their lists or height grid and build local triangles first.
 * A mesh with empty lists must be filled from its source before the base class preloads it.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/physics.h"

namespace gz {

namespace {

/// Room in v for n more, at least doubling, so that many meshes appended one after another
/// still take linear time.
template <class T>
void roomFor(std::vector<T>& v, size_t n) {
  // With size 100, capacity 128 and 50 more wanted, the 28 free places are too few, so 256 is
  // reserved rather than 150. Reserving the exact size each time would copy the whole vector on
  // every append.
  if (v.capacity() - v.size() < n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}

/// The physics world of c's app, or null (no app, or nothing installed yet).
PhysicsWorld* installedWorld(const Component& c) {
  // hasApp is asked first, since app() is called only when there is one.
  return c.world().hasApp() ? c.app().module<PhysicsWorld>() : nullptr;
}

}  // namespace

Rigidbody* Collider::attachedRigidbody() const {
  return object().get<Rigidbody>();
}

// A collider on a switched-off object (a pooled enemy, a later stretch of level), or switched
// off itself, takes its slot and shape as the scene loads, so switching it on mid-game
// allocates nothing.
void Collider::Preload() {
  // Without an app this passes silently; OnEnable is where the error is logged.
  if (world().hasApp()) PhysicsWorld::of(app()).colliderPreloaded(*this);
}
void Collider::Awake() {
  Preload();
}

void Collider::OnEnable() {
  if (!world().hasApp()) {
    world().logError(classInfo().name + " on " + object().path() + ": physics needs an App");
    return;
  }
  // Enabling may create the physics world. Disabling and destroying only look it up, so tearing a
  // scene down never installs a new one.
  PhysicsWorld::of(app()).colliderEnabled(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* pw = installedWorld(*this)) pw->colliderDisabled(*this);
}

void Collider::OnDestroy() {
  if (PhysicsWorld* pw = installedWorld(*this)) pw->colliderDestroyed(*this);
}

// Each face gets four vertices of its own, giving 24 vertices and 36 indices per call. Corners are
// transformed one by one, so the object's rotation and scale are included.
void Collider::appendBox(const Vec3& c, const Vec3& h, std::vector<Vec3>& verts,
                         std::vector<int>& indices) const {
  const Object& o = object();
  // One quad per face: u × v is the outward normal, so (0,1,2) and (0,2,3) wind outward.
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 n(0), u(0), v(0);
      // For axis 0 and sign +1, n is (h.x, 0, 0), u is (0, h.y, 0) and v is (0, 0, h.z), so u × v
      // points along +x.
      n[axis] = float(sign) * h[axis];
      u[(axis + 1) % 3] = h[(axis + 1) % 3];
      v[(axis + 2) % 3] = h[(axis + 2) % 3];
      // The opposite face needs the reverse winding, and swapping u and v turns their cross
      // product round.
      if (sign < 0) std::swap(u, v);
      const int base = int(verts.size());
      verts.push_back(o.transformPoint(c + n - u - v));
      verts.push_back(o.transformPoint(c + n + u - v));
      verts.push_back(o.transformPoint(c + n + u + v));
      verts.push_back(o.transformPoint(c + n - u + v));
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
  }
}

void Collider::reflect(ClassBuilder<Collider>& c) {
  c.field("center", &Collider::center)
      .field("isTrigger", &Collider::isTrigger)
      .field("walkable", &Collider::walkable);
}

void BoxCollider::appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const {
  // A negative edge length would turn some faces inside out, hence the absolute value.
  appendBox(center, glm::abs(size) * 0.5f, verts, indices);
}

void BoxCollider::reflect(ClassBuilder<BoxCollider>& c) {
  c.field("size", &BoxCollider::size);
}

void SphereCollider::appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const {
  appendBox(center, Vec3(std::fabs(radius)), verts, indices);
}

void SphereCollider::reflect(ClassBuilder<SphereCollider>& c) {
  c.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const {
  Vec3 h(std::fabs(radius));
  // The axis value doubles as the component index. Radius 0.5 and height 2 along Y give half
  // extents (0.5, 1, 0.5); a height of 0.6 is raised to the sphere's 0.5 half extent.
  h[int(direction)] = std::max(std::fabs(height) * 0.5f, std::fabs(radius));
  appendBox(center, h, verts, indices);
}

void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& c) {
  c.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction, {"X", "Y", "Z"});
}

// Stores the grid unchecked; localMesh tests its shape when the triangles are built.
void MeshCollider::setHeightGrid(const std::vector<float>& grid, int columns, float cell) {
  heights = grid;
  heightColumns = columns;
  cellSize = cell;
}

// Appends to both lists and may fail after the vertex list has already been added, when the height
// grid is malformed. A caller that gets false must discard what was appended.
bool MeshCollider::localMesh(std::vector<Vec3>& verts, std::vector<int>& indices,
                             std::string& error) const {
  if (triangles.size() % 3 != 0) {
    error = "field \"triangles\": " + std::to_string(triangles.size()) +
            " indices is not a multiple of 3";
    return false;
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    // The negative test comes first, because a negative index cast to size_t would become a huge
    // number.
    if (triangles[i] < 0 || size_t(triangles[i]) >= vertices.size()) {
      error = "field \"triangles\": item " + std::to_string(i) + " (" +
              std::to_string(triangles[i]) + ") is not one of the " +
              std::to_string(vertices.size()) + " vertices";
      return false;
    }
  }
  // The triangle list counts from its own first vertex, so it is shifted by what verts already
  // held.
  const int base = int(verts.size());
  for (const Vec3& v : vertices) verts.push_back(center + v);
  for (int t : triangles) indices.push_back(base + t);
  if (heights.empty()) return true;
  // Testing for fewer than 2 columns first also keeps the remainder and division below from
  // dividing by zero.
  if (heightColumns < 2 || heights.size() % size_t(heightColumns) != 0 ||
      heights.size() / size_t(heightColumns) < 2) {
    error = "field \"heights\": " + std::to_string(heights.size()) +
            " samples do not make rows of heightColumns (" + std::to_string(heightColumns) +
            ") with at least 2 rows and 2 columns";
    return false;
  }
  // Written as a negation so that NaN is refused too.
  if (!(cellSize > 0)) {
    error = "field \"cellSize\": must be above 0";
    return false;
  }
  const int cols = heightColumns, rows = int(heights.size()) / cols;
  // Centres the grid: 5 columns 2 apart run from x = -4 to x = 4.
  const float x0 = -0.5f * float(cols - 1) * cellSize, z0 = -0.5f * float(rows - 1) * cellSize;
  const int g = int(verts.size());
  // A terrain's grid is tens of thousands of points: room once, not growth by doubling.
  roomFor(verts, heights.size());
  roomFor(indices, size_t(rows - 1) * size_t(cols - 1) * 6);
  for (int r = 0; r < rows; ++r)
    for (int q = 0; q < cols; ++q)
      verts.push_back(center + Vec3(x0 + float(q) * cellSize, heights[size_t(r * cols + q)],
                                    z0 + float(r) * cellSize));
  // (a, c, b) and (b, c, d) face up: cross(c - a, b - a) has a positive y.
  for (int r = 0; r + 1 < rows; ++r)
    for (int q = 0; q + 1 < cols; ++q) {
      // With 3 columns, the first cell has a = g, b = g + 1, c = g + 3 and d = g + 4; c and d lie
      // in the next row.
      const int a = g + r * cols + q, b = a + 1, c = a + cols, d = c + 1;
      for (int k : {a, c, b, b, c, d}) indices.push_back(k);
    }
  return true;
}

void MeshCollider::appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const {
  std::vector<Vec3> local;
  std::string error;
  const size_t first = indices.size();
  const int base = int(verts.size());
  // Failure leaves the caller's lists as they were: indices are cut back to their old length, and
  // the vertices went only into local.
  if (!localMesh(local, indices, error)) {
    indices.resize(first);
    return;
  }
  // The new indices count from the start of local, which lands at base in verts.
  for (size_t i = first; i < indices.size(); ++i) indices[i] += base;
  roomFor(verts, local.size());
  for (const Vec3& v : local) verts.push_back(object().transformPoint(v));
}

// Collider::Awake comes here too: the surface is filled before the slot is taken.
void MeshCollider::Preload() {
  // Lists that already hold data are kept, so a second Preload does not refill them. The first
  // source among the components wins.
  if (vertices.empty() && triangles.empty() && heights.empty())
    for (auto& comp : object().components())
      if (auto* source = dynamic_cast<CollisionMeshSource*>(comp.get())) {
        source->fillCollisionMesh(*this);
        break;
      }
  Collider::Preload();
}

void MeshCollider::reflect(ClassBuilder<MeshCollider>& c) {
  c.field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .field("heights", &MeshCollider::heights)
      .field("heightColumns", &MeshCollider::heightColumns)
      .field("cellSize", &MeshCollider::cellSize);
}

void registerPhysicsComponents(Registry& r) {
  // Collider has a pure virtual method and cannot be instantiated, so it is registered as
  // abstract.
  r.addAbstract<Collider, Component>("Collider");
  r.add<BoxCollider, Collider>("BoxCollider");
  r.add<SphereCollider, Collider>("SphereCollider");
  r.add<CapsuleCollider, Collider>("CapsuleCollider");
  r.add<MeshCollider, Collider>("MeshCollider");
  r.add<CharacterController, Collider>("CharacterController");
  r.add<Rigidbody, Component>("Rigidbody");
}

}  // namespace gz
