// Static triangle meshes and their bounding volume trees, kept for the process by their exact
// triangles: a collider's shape takes the kept tree instead of building one, and a scene load's
// work builds the trees of the scene's mesh colliders ahead, off the frame.
#include <atomic>
#include <mutex>

#include "engine/physics/bullet_internal.h"

namespace gz {

namespace {

constexpr size_t kKeptMeshes = 32;
constexpr size_t kKeptBytes = size_t(64) << 20;  // triangles and trees together, about

struct Kept {
  std::mutex m;
  std::vector<std::shared_ptr<TriangleMesh>> meshes;  // oldest first
};

std::atomic<uint64_t> treesBuilt{0};

Kept& kept() {
  static Kept k;
  return k;
}

size_t bytesOf(const TriangleMesh& t) {
  // A quantized tree has about two 16-byte nodes per triangle.
  return t.verts.size() * sizeof(float) + t.indices.size() * sizeof(int) +
         t.indices.size() / 3 * 32 + (t.grid ? t.grid->heights.size() * sizeof(float) : 0);
}

/// The kept mesh made from m's height grid at that scale; compared in place, so a lookup that
/// finds it copies no heights.
std::shared_ptr<TriangleMesh> findGrid(const MeshCollider& m, const Vec3& signedScale) {
  for (const auto& t : kept().meshes)
    if (const TriangleMesh::Grid* g = t->grid.get();
        g && g->columns == m.heightColumns && g->cell == m.cellSize && g->center == m.center &&
        g->scale == signedScale && g->heights == m.heights)
      return t;
  return nullptr;
}

std::shared_ptr<TriangleMesh> find(const std::vector<float>& verts,
                                   const std::vector<int>& indices) {
  for (const auto& t : kept().meshes)
    if (t->verts == verts && t->indices == indices) return t;
  return nullptr;
}

}  // namespace

namespace bullet {

bool scaledTriangles(const MeshCollider& m, const Vec3& signedScale, std::vector<float>& verts,
                     std::vector<int>& indices, std::string& error) {
  std::vector<Vec3> local;
  if (!m.localMesh(local, indices, error)) return false;
  if (indices.empty()) {
    error = "no triangles (set \"vertices\" and \"triangles\", or \"heights\")";
    return false;
  }
  verts.clear();
  verts.reserve(local.size() * 3);
  for (const Vec3& v : local) {
    const Vec3 w = v * signedScale;
    verts.insert(verts.end(), {w.x, w.y, w.z});
  }
  return true;
}

std::shared_ptr<TriangleMesh> keptMeshOf(const MeshCollider& m, const Vec3& signedScale,
                                         std::string& error) {
  Kept& k = kept();
  // A grid alone is looked up by its heights: a terrain's hundreds of thousands of indices are
  // made only when its tree is.
  const bool gridOnly = m.vertices.empty() && m.triangles.empty() && !m.heights.empty();
  if (gridOnly) {
    std::lock_guard<std::mutex> lock(k.m);
    if (auto t = findGrid(m, signedScale)) return t;
  }
  std::vector<float> verts;
  std::vector<int> indices;
  if (!scaledTriangles(m, signedScale, verts, indices, error)) return nullptr;
  {
    std::lock_guard<std::mutex> lock(k.m);
    if (auto t = find(verts, indices)) return t;
  }
  // Built outside the lock: a worker's terrain does not hold up the main thread's mesh.
  auto t = std::make_shared<TriangleMesh>();
  t->verts = std::move(verts);
  t->indices = std::move(indices);
  if (gridOnly)
    t->grid = std::make_unique<const TriangleMesh::Grid>(
        TriangleMesh::Grid{m.heights, m.heightColumns, m.cellSize, m.center, signedScale});
  t->data = std::make_unique<btTriangleIndexVertexArray>(
      int(t->indices.size() / 3), t->indices.data(), int(3 * sizeof(int)), int(t->verts.size() / 3),
      t->verts.data(), int(3 * sizeof(float)));
  t->tree = std::make_unique<btBvhTriangleMeshShape>(t->data.get(), true);
  treesBuilt.fetch_add(1, std::memory_order_relaxed);
  if (!t->tree->getOptimizedBvh()) {
    error = "the physics library refused the triangles";
    return nullptr;
  }
  // Each collider's shape over this mesh would otherwise walk every triangle again for its
  // bounds (milliseconds for a terrain, at the switch): they take the tree's instead.
  t->data->setPremadeAabb(t->tree->getLocalAabbMin(), t->tree->getLocalAabbMax());
  std::lock_guard<std::mutex> lock(k.m);
  if (auto other = find(t->verts, t->indices)) return other;  // made meanwhile elsewhere
  k.meshes.push_back(t);
  size_t bytes = 0;
  for (const auto& m : k.meshes) bytes += bytesOf(*m);
  // The oldest go first; a mesh a collider still uses lives on with it.
  while (k.meshes.size() > 1 && (k.meshes.size() > kKeptMeshes || bytes > kKeptBytes)) {
    bytes -= bytesOf(*k.meshes.front());
    k.meshes.erase(k.meshes.begin());
  }
  return t;
}

}  // namespace bullet

uint64_t meshTreesBuilt() {
  return treesBuilt.load(std::memory_order_relaxed);
}

void warmMeshShape(const MeshCollider& fields, const Vec3& lossyScale) {
  std::string error;
  keptMeshOf(fields, lossyScale, error);
}

}  // namespace gz
