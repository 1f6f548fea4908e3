/*
 * Builds the vertex and index lists of the basic shapes and computes bounding spheres.
 * buildPrimitive picks a shape and its level of detail; flat shapes go through addQuad, round ones
 * through addLathe, which lays out rings of vertices, wires them with addGrid and lets fixWinding
 * turn them outwards. The helpers append to one MeshData, so each notes the vertex count before it
 * starts and offsets its indices by it. Triangles are wound so that cross(b - a, c - a) points
 * along the vertex normals.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace gz {

namespace {

void addVertex(MeshData& m, const Vec3& p, const Vec3& n) {
  m.vertices.push_back(MeshVertex{p.x, p.y, p.z, n.x, n.y, n.z});
}

/// A quad a-b-c-d (in order around its edge) wound so its face points along n.
void addQuad(MeshData& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
             const Vec3& n) {
  // The four corners are not shared with other quads, since each face needs its own normal: a cube
  // has 24 vertices, not 8.
  const uint32_t base = uint32_t(m.vertices.size());
  addVertex(m, a, n);
  addVertex(m, b, n);
  addVertex(m, c, n);
  addVertex(m, d, n);
  // Lets callers pass corners in either direction. For plane(), b - a = (10, 0, 0) and c - a =
  // (10, 0, 10) give a cross product of (0, -100, 0), against kUp, so the reversed order r is
  // used.
  const bool outward = dot(cross(b - a, c - a), n) > 0;
  const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t r[6] = {0, 2, 1, 0, 3, 2};
  for (uint32_t i : outward ? q : r) m.indices.push_back(base + i);
}

/// Adds triangle a-b-c unless two of its corners coincide (the poles of a lathe).
void addTri(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  // The comparison is exact, so it relies on the profile radius being exactly 0 at a pole.
  auto same = [&](uint32_t i, uint32_t j) {
    const MeshVertex &p = m.vertices[i], &q = m.vertices[j];
    return p.px == q.px && p.py == q.py && p.pz == q.pz;
  };
  if (same(a, b) || same(b, c) || same(a, c)) return;
  m.indices.insert(m.indices.end(), {a, b, c});
}

/// Wires a grid of rows x cols quads over vertices laid out row by row (cols + 1 per row).
void addGrid(MeshData& m, uint32_t base, int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // With 20 columns a row has 21 vertices, so the vertex below i0 is i0 + 21.
      const uint32_t i0 = base + uint32_t(r * (cols + 1) + c), i1 = i0 + 1;
      const uint32_t i2 = i0 + uint32_t(cols + 1), i3 = i2 + 1;
      addTri(m, i0, i2, i1);
      addTri(m, i1, i2, i3);
    }
}

/// Checks one triangle of the last grid and flips the grid's winding if it faces inwards.
void fixWinding(MeshData& m, size_t firstIndex) {
  // The grid is wired uniformly, so its first triangle with a usable area decides for all. Indices
  // before firstIndex belong to other surfaces and are left alone.
  for (size_t t = firstIndex; t + 2 < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const MeshVertex& b = m.vertices[m.indices[t + 1]];
    const MeshVertex& c = m.vertices[m.indices[t + 2]];
    const Vec3 pa(a.px, a.py, a.pz), pb(b.px, b.py, b.pz), pc(c.px, c.py, c.pz);
    const Vec3 fn = cross(pb - pa, pc - pa);
    if (sqrLength(fn) < 1e-12f) continue;  // degenerate at a pole
    // The sum is not normalised, as only the sign of the dot product matters.
    const Vec3 n(a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz);
    if (dot(fn, n) < 0)
      for (size_t k = firstIndex; k + 2 < m.indices.size(); k += 3)
        std::swap(m.indices[k + 1], m.indices[k + 2]);
    return;
  }
}

/// A surface of revolution about y: profile points (radius, y) with their 2D normals (nr, ny).
void addLathe(MeshData& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals,
              int segments) {
  // profile and normals must have the same length, and segments must not be 0.
  const uint32_t base = uint32_t(m.vertices.size());
  const size_t first = m.indices.size();
  for (size_t i = 0; i < profile.size(); ++i)
    for (int s = 0; s <= segments; ++s) {
      // s runs up to and including segments, so the first column is repeated at the seam; addGrid
      // expects that extra vertex in each row.
      const float a = 2 * kPi * float(s) / float(segments);
      const float ca = std::cos(a), sa = std::sin(a);
      addVertex(m, Vec3(profile[i].x * ca, profile[i].y, profile[i].x * sa),
                normalizeSafe(Vec3(normals[i].x * ca, normals[i].y, normals[i].x * sa)));
    }
  addGrid(m, base, int(profile.size()) - 1, segments);
  fixWinding(m, first);
}

// A fan around a centre vertex. It has its own rim vertices with normals along y, so the edge to a
// cylinder's side stays sharp.
void addDisc(MeshData& m, float y, float radius, bool up, int segments) {
  const uint32_t centre = uint32_t(m.vertices.size());
  const Vec3 n(0, up ? 1.0f : -1.0f, 0);
  addVertex(m, Vec3(0, y, 0), n);
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * kPi * float(s) / float(segments);
    addVertex(m, Vec3(radius * std::cos(a), y, radius * std::sin(a)), n);
  }
  const size_t first = m.indices.size();
  // The last triangle ends on the repeated rim vertex, so no index has to wrap round.
  for (int s = 0; s < segments; ++s)
    m.indices.insert(m.indices.end(), {centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s)});
  fixWinding(m, first);
}

MeshData cube() {
  MeshData m;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      Vec3 n(0), u(0), v(0);
      n[axis] = sign;
      // The face is spanned by the two axes that follow its normal's axis: for x they are y and z.
      // Opposite faces get the same corner order, and addQuad winds each outwards.
      u[(axis + 1) % 3] = h;
      v[(axis + 2) % 3] = h;
      const Vec3 c = n * h;
      addQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return m;
}

MeshData sphere(float radius, int rings, int segments) {
  std::vector<Vec2> profile, normals;
  for (int r = 0; r <= rings; ++r) {
    const float a = -kPi / 2 + kPi * float(r) / float(rings);
    // Exactly zero at the poles, so the collapsed triangles there are recognised and dropped.
    profile.emplace_back((r == 0 || r == rings) ? 0.0f : radius * std::cos(a),
                         radius * std::sin(a));
    normals.emplace_back(std::cos(a), std::sin(a));
  }
  MeshData m;
  addLathe(m, profile, normals, segments);
  return m;
}

MeshData cylinder(int segments) {
  MeshData m;
  addLathe(m, {{0.5f, -1}, {0.5f, 1}}, {{1, 0}, {1, 0}}, segments);
  addDisc(m, 1, 0.5f, true, segments);
  addDisc(m, -1, 0.5f, false, segments);
  return m;
}

MeshData capsule(int half, int segments) {
  // Two half spheres of radius 0.5 joined by a straight band from y = -0.5 to 0.5.
  std::vector<Vec2> profile, normals;
  // Both loops include their equator, at y = -0.5 and at y = 0.5, and the grid row between these
  // two rings is the straight band.
  for (int r = 0; r <= half; ++r) {
    const float a = -kPi / 2 + (kPi / 2) * float(r) / float(half);
    profile.emplace_back(r == 0 ? 0.0f : 0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a));
    normals.emplace_back(std::cos(a), std::sin(a));
  }
  for (int r = 0; r <= half; ++r) {
    const float a = (kPi / 2) * float(r) / float(half);
    profile.emplace_back(r == half ? 0.0f : 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    normals.emplace_back(std::cos(a), std::sin(a));
  }
  MeshData m;
  addLathe(m, profile, normals, segments);
  return m;
}

MeshData plane() {
  MeshData m;
  const float h = 5;
  addQuad(m, Vec3(-h, 0, -h), Vec3(h, 0, -h), Vec3(h, 0, h), Vec3(-h, 0, h), kUp);
  return m;
}

MeshData quad() {
  MeshData m;
  const Vec3 n(0, 0, -1);
  addQuad(m, Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0), Vec3(-0.5f, 0.5f, 0),
          n);
  return m;
}

}  // namespace

// Detail 0 is the finest and 2 the coarsest; values outside are clamped, so 7 gives 2.
MeshData buildPrimitive(PrimitiveMesh p, int detail) {
  const int d = detail < 0 ? 0 : detail > 2 ? 2 : detail;
  switch (p) {
    case PrimitiveMesh::Cube:
      return cube();
    case PrimitiveMesh::Sphere: {
      static const int kRings[3] = {12, 7, 4}, kSegments[3] = {20, 12, 8};
      // At detail 0 this makes 13 * 21 = 273 vertices and 12 * 20 * 2 - 40 = 440 triangles, the 40
      // being those dropped at the poles.
      return sphere(0.5f, kRings[d], kSegments[d]);
    }
    case PrimitiveMesh::Cylinder: {
      static const int kSegments[3] = {24, 12, 8};
      return cylinder(kSegments[d]);
    }
    case PrimitiveMesh::Capsule: {
      static const int kHalf[3] = {6, 3, 2}, kSegments[3] = {20, 12, 8};
      return capsule(kHalf[d], kSegments[d]);
    }
    case PrimitiveMesh::Plane:
      return plane();
    case PrimitiveMesh::Quad:
      return quad();
  }
  return cube();
}

// Closes a cluster over everything appended since the previous one, so it is called after a
// cluster's vertices and indices are in. Clusters therefore follow each other without gaps.
void MeshData::endCluster() {
  MeshCluster c;
  if (!clusters.empty()) {
    c.firstVertex = clusters.back().firstVertex + clusters.back().vertexCount;
    c.firstIndex = clusters.back().firstIndex + clusters.back().indexCount;
  }
  c.vertexCount = uint32_t(vertices.size()) - c.firstVertex;
  c.indexCount = uint32_t(indices.size()) - c.firstIndex;
  // Without new vertices nothing is recorded, and the box below would have no first vertex to
  // start from.
  if (c.vertexCount == 0) return;
  Vec3 lo(vertices[c.firstVertex].px, vertices[c.firstVertex].py, vertices[c.firstVertex].pz);
  Vec3 hi = lo;
  for (uint32_t i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
    const Vec3 p(vertices[i].px, vertices[i].py, vertices[i].pz);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // The centre is the middle of the bounding box; the radius then reaches to the farthest vertex,
  // which can be less than half the box's diagonal.
  c.centre = (lo + hi) * 0.5f;
  float r2 = 0;
  for (uint32_t i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i)
    r2 = std::max(r2, sqrLength(Vec3(vertices[i].px, vertices[i].py, vertices[i].pz) - c.centre));
  c.radius = std::sqrt(r2);
  clusters.push_back(c);
}

// Measured from the origin, not from the mesh's middle; an empty mesh gives 0.
float meshBoundRadius(const MeshData& m) {
  float r2 = 0;
  for (const MeshVertex& v : m.vertices) r2 = std::max(r2, v.px * v.px + v.py * v.py + v.pz * v.pz);
  return std::sqrt(r2);
}

// Radii about the origin, rounded up so the sphere still encloses the shape: the cylinder's rim is
// at sqrt(0.25 + 1) = 1.11803, given as 1.1181. They must follow any change to the sizes used by
// the builders above.
float primitiveBoundRadius(PrimitiveMesh p) {
  switch (p) {
    case PrimitiveMesh::Cube:
      return 0.8661f;
    case PrimitiveMesh::Sphere:
      return 0.5f;
    case PrimitiveMesh::Cylinder:
      return 1.1181f;
    case PrimitiveMesh::Capsule:
      return 1.0f;
    case PrimitiveMesh::Plane:
      return 7.0711f;
    case PrimitiveMesh::Quad:
      return 0.7072f;
  }
  return 1;
}

const char* primitiveName(PrimitiveMesh p) {
  // Indexed by the enum's value without a range check, so the order here must match PrimitiveMesh.
  static const char* kNames[] = {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"};
  return kNames[int(p)];
}

}  // namespace gz
