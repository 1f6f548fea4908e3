#include "engine/render/procedural.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/render/render.h"
#include "engine/render/render_scene.h"

namespace gz {

namespace {

// Each step can be undone, so different inputs give different outputs. Zero maps to zero, which
// callers have to allow for.
uint32_t hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

/// A small seeded stream: the same seed gives the same shape on every machine.
struct Rng {
  // The whole state. Each draw replaces it, so adding or removing a draw changes all later values
  // of the same seed.
  uint32_t s;
  // The + 1 keeps seed 0 from hashing to 0, and the odd multiplier keeps different seeds apart.
  explicit Rng(uint32_t seed) : s(hash32(seed * 2654435761u + 1)) {}
  float next() {  // 0..1
    s = hash32(s + 0x9e3779b9u);
    // The upper 24 bits fit a float exactly, so the result can reach 0 but stays below 1.
    return float(s >> 8) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// A corner's value depends only on its coordinates and the seed, so neighbouring cells agree on
// the corners they share. Negative coordinates wrap to unsigned, which is well defined.
float lattice(int x, int z, uint32_t seed) {
  return float(hash32(uint32_t(x) * 73856093u ^ uint32_t(z) * 19349663u ^ hash32(seed)) >> 8) /
         16777216.0f;
}

// Blends the random values at the four corners of the cell around the point.
float valueNoise(float x, float z, uint32_t seed) {
  // floor, not a plain cast, keeps cells even below zero: x = -0.5 lies in cell -1 at tx = 0.5.
  const float fx = std::floor(x), fz = std::floor(z);
  const int ix = int(fx), iz = int(fz);
  float tx = x - fx, tz = z - fz;
  // The curve is flat at 0 and 1, so no crease shows where cells meet; 0.25 becomes 0.0625 * 2.5 =
  // 0.156.
  tx = tx * tx * (3 - 2 * tx);
  tz = tz * tz * (3 - 2 * tz);
  const float a = lattice(ix, iz, seed), b = lattice(ix + 1, iz, seed);
  const float c = lattice(ix, iz + 1, seed), d = lattice(ix + 1, iz + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

uint8_t toByte(float v) {
  return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Color mixColor(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

// Terrain, rock and tree take white as no colour chosen and use their own instead. Alpha is
// ignored.
bool isWhite(const Color& c) {
  return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f;
}

/// Flat-shaded triangles: each face its own three vertices, normal and colour.
struct Builder {
  MeshData m;
  void tri(const Vec3& a, const Vec3& b, const Vec3& c, const Color& col) {
    // The normal follows the winding, so corners must be given in the order that faces out.
    const Vec3 n = normalizeSafe(cross(b - a, c - a));
    const uint32_t base = uint32_t(m.vertices.size());
    for (const Vec3* p : {&a, &b, &c}) {
      MeshVertex v{p->x, p->y, p->z, n.x, n.y, n.z};
      v.r = toByte(col.r), v.g = toByte(col.g), v.b = toByte(col.b), v.a = toByte(col.a);
      m.vertices.push_back(v);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  }
  // Corners go round the edge in order; both halves share the a-c diagonal and the same winding.
  void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& col) {
    tri(a, b, c, col);
    tri(a, c, d, col);
  }
  /// A triangle facing along out (wound whichever way makes it so).
  void triOut(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& out, const Color& col) {
    // Swapping two corners reverses the cross product, and with it both the winding and the normal
    // tri computes.
    if (dot(cross(b - a, c - a), out) >= 0)
      tri(a, b, c, col);
    else
      tri(a, c, b, col);
  }
  /// A closed convex-ish point cloud mesh: triangles given as index triples into pts, each
  /// turned outward from centre.
  void hull(const std::vector<Vec3>& pts, const std::vector<uint32_t>& idx, const Vec3& centre,
            const Color& col, Rng* shade) {
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      Vec3 a = pts[idx[t]], b = pts[idx[t + 1]], c = pts[idx[t + 2]];
      // The face is turned by where its middle lies from centre, so centre must be inside the
      // shape, with every face seen from there from behind.
      if (dot(cross(b - a, c - a), (a + b + c) / 3.0f - centre) < 0) std::swap(b, c);
      Color k = col;
      if (shade) {
        // One draw per face, in index order; the factor may lift a colour above 1, which toByte
        // clamps.
        const float f = shade->range(0.9f, 1.06f);
        k = Color{col.r * f, col.g * f, col.b * f, col.a};
      }
      tri(a, b, c, k);
    }
  }
};

/// An icosahedron split once (42 points, 80 faces) of radius 1.
void icosphere(std::vector<Vec3>& pts, std::vector<uint32_t>& idx) {
  // The golden ratio, about 1.618, makes all edges of the twelve-cornered solid equal.
  const float t = (1 + std::sqrt(5.0f)) / 2;
  pts = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
         {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (Vec3& p : pts) p = normalize(p);
  std::vector<uint32_t> faces = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                 4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                 6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
  idx.clear();
  // Two faces share each edge, so the midpoint is looked up before it is added: 12 corners plus 30
  // edges make 42 points. Without sharing, blob would move the copies apart and open cracks. The
  // search starts at 12 because corners are never midpoints.
  auto mid = [&](uint32_t a, uint32_t b) {
    const Vec3 m = normalize(pts[a] + pts[b]);
    for (uint32_t i = 12; i < pts.size(); ++i)
      if (sqrLength(pts[i] - m) < 1e-8f) return i;
    pts.push_back(m);
    return uint32_t(pts.size() - 1);
  };
  for (size_t f = 0; f < faces.size(); f += 3) {
    const uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
    const uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    // Three corner triangles and the middle one: 20 faces become 80.
    idx.insert(idx.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
  }
}

/// A lumpy ball: the icosphere pushed in and out by the stream, scaled to half-extents h.
void blob(Builder& b, const Vec3& centre, const Vec3& h, Rng& rng, float lump, const Color& col,
          bool shade) {
  std::vector<Vec3> pts;
  std::vector<uint32_t> idx;
  icosphere(pts, idx);
  // One draw per shared point keeps the surface closed. Lump 0.28 scales points by 0.72 to 1.14,
  // so dents go deeper than bumps.
  for (Vec3& p : pts) p = centre + p * h * rng.range(1 - lump, 1 + lump * 0.5f);
  // Shading continues the same stream after the 42 shape draws, so turning it off changes what
  // later blobs draw.
  b.hull(pts, idx, centre, col, shade ? &rng : nullptr);
}

/// A cone or frustum around y from y0 (radius r0) to y1 (radius r1), n sides, closed.
void frustum(Builder& b, float y0, float r0, float y1, float r1, int n, const Color& col,
             const Vec3& at = Vec3(0), float twist = 0) {
  // Each step adds one side strip and its slices of the two end caps; triOut settles the winding.
  for (int i = 0; i < n; ++i) {
    const float a0 = twist + float(i) / float(n) * 2 * kPi,
                a1 = twist + float(i + 1) / float(n) * 2 * kPi;
    const Vec3 p0 = at + Vec3(std::cos(a0) * r0, y0, std::sin(a0) * r0);
    const Vec3 p1 = at + Vec3(std::cos(a1) * r0, y0, std::sin(a1) * r0);
    const Vec3 q0 = at + Vec3(std::cos(a0) * r1, y1, std::sin(a0) * r1);
    const Vec3 q1 = at + Vec3(std::cos(a1) * r1, y1, std::sin(a1) * r1);
    const float am = 0.5f * (a0 + a1);
    // The outward direction leans by the change of radius over height: radius 1 to 0 over height 2
    // gives a rise of 0.5. The floor guards against zero height.
    const Vec3 side(std::cos(am), (r0 - r1) / std::max(y1 - y0, 1e-5f), std::sin(am));
    b.triOut(p0, q0, p1, side, col);
    // At a tip q0 and q1 coincide, so this triangle and the top cap would have no area.
    if (r1 > 1e-5f) b.triOut(p1, q0, q1, side, col);
    b.triOut(at + Vec3(0, y0, 0), p0, p1, Vec3(0, -1, 0), col);
    if (r1 > 1e-5f) b.triOut(at + Vec3(0, y1, 0), q1, q0, Vec3(0, 1, 0), col);
  }
}

/// Makes every face of b point away from its own centroid's side of centre (for shapes whose
/// construction order is easier to write one way).
void orientOutward(MeshData& m, const Vec3& centre) {
  // Turns winding and stored normals together, since culling reads one and lighting the other. It
  // needs triangles with vertices of their own, as Builder makes them; a shared vertex could be
  // flipped twice.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    MeshVertex& A = m.vertices[m.indices[t]];
    MeshVertex& B = m.vertices[m.indices[t + 1]];
    MeshVertex& C = m.vertices[m.indices[t + 2]];
    const Vec3 a(A.px, A.py, A.pz), bb(B.px, B.py, B.pz), c(C.px, C.py, C.pz);
    const Vec3 n = cross(bb - a, c - a);
    if (dot(n, (a + bb + c) / 3.0f - centre) < 0) {
      std::swap(m.indices[t + 1], m.indices[t + 2]);
      for (MeshVertex* v : {&A, &B, &C}) v->nx = -v->nx, v->ny = -v->ny, v->nz = -v->nz;
    }
  }
}

// A terrain grid has at most this many points a side; cells are square, so a depth far past the
// width would otherwise ask for rows without end. A heightmap larger than a few times the grid
// adds nothing the grid can sample.
constexpr int kMaxTerrainPoints = 513, kMaxHeightmapSide = 2048;

void terrainGrid(const ProceduralParams& p, const std::string& assetDir, HeightGrid& g,
                 std::string& error) {
  const int cols = std::clamp(p.segments, 1, kMaxTerrainPoints - 1) + 1;
  g.cell = std::max(p.size.x, 1e-3f) / float(cols - 1);
  const double wantRows = std::round(double(std::max(p.size.z, 1e-3f)) / double(g.cell)) + 1;
  if (!(wantRows <= kMaxTerrainPoints)) {  // also NaN
    error = "terrain of size " + std::to_string(p.size.x) + " x " + std::to_string(p.size.z) +
            " with " + std::to_string(cols - 1) + " segments needs more than " +
            std::to_string(kMaxTerrainPoints) + " rows of points";
    g.columns = g.rows = 2;
    g.heights.assign(4, 0.0f);
    return;
  }
  const int rows = std::max(2, int(wantRows));
  g.columns = cols;
  g.rows = rows;
  g.heights.assign(size_t(cols) * size_t(rows), 0.0f);
  if (!p.heightmap.empty()) {
    int w = 0, h = 0;
    std::vector<uint8_t> img;
    const std::string path = p.heightmap[0] == '/' ? p.heightmap : assetDir + "/" + p.heightmap;
    if (!loadImageFile(path, w, h, img, error, kMaxHeightmapSide)) {
      error = "heightmap \"" + p.heightmap + "\": " + error;
      return;
    }
    for (int r = 0; r < rows; ++r)
      for (int q = 0; q < cols; ++q) {
        // Bilinear: grids of any size over images of any size.
        const float fx = float(q) / float(cols - 1) * float(w - 1);
        const float fy = float(r) / float(rows - 1) * float(h - 1);
        const int x0 = int(fx), y0 = int(fy), x1 = std::min(x0 + 1, w - 1),
                  y1 = std::min(y0 + 1, h - 1);
        auto at = [&](int x, int y) {
          return float(img[(size_t(y) * size_t(w) + size_t(x)) * 4]) / 255.0f;
        };
        const float tx = fx - float(x0), ty = fy - float(y0);
        const float v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                        (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        g.heights[size_t(r * cols + q)] = v * p.size.y;
      }
    return;
  }
  const float f = p.frequency / std::max(p.size.x, 1e-3f);
  for (int r = 0; r < rows; ++r)
    for (int q = 0; q < cols; ++q) {
      const float x = -0.5f * float(cols - 1) * g.cell + float(q) * g.cell;
      const float z = -0.5f * float(rows - 1) * g.cell + float(r) * g.cell;
      g.heights[size_t(r * cols + q)] =
          octaveNoise(x * f, z * f, std::clamp(p.octaves, 1, 8), uint32_t(p.seed)) * p.size.y;
    }
}

/// Cells a side of one terrain tile: small enough that a view's frustum drops most tiles of a
/// large terrain, large enough that the tiles' own culling costs little.
constexpr int kTerrainTile = 16;

MeshData terrainMesh(const ProceduralParams& p, const HeightGrid& g) {
  Builder b;
  const Color low = p.color;
  const Color high = isWhite(p.secondColor) ? Color{0.62f, 0.60f, 0.66f, 1} : p.secondColor;
  const float x0 = -0.5f * float(g.columns - 1) * g.cell, z0 = -0.5f * float(g.rows - 1) * g.cell;
  auto P = [&](int q, int r) {
    return Vec3(x0 + float(q) * g.cell, g.heights[size_t(r * g.columns + q)],
                z0 + float(r) * g.cell);
  };
  const float range = std::max(p.size.y, 1e-3f);
  auto shade = [&](const Vec3& a, const Vec3& c, const Vec3& d) {
    const Vec3 n = normalizeSafe(cross(c - a, d - a));
    const float h = ((a.y + c.y + d.y) / 3.0f) / range;
    const float steep = 1 - std::fabs(n.y);
    // Green valleys, stone on the heights and the steep sides; a little grain per face.
    const float t = std::clamp((h - 0.55f) * 2.5f + steep * 1.6f, 0.0f, 1.0f);
    const float grain = 0.94f + 0.12f * lattice(int(a.x * 7), int(a.z * 7), 99);
    const Color c0 = mixColor(low, high, t);
    return Color{c0.r * grain, c0.g * grain, c0.b * grain, 1};
  };
  // The same two triangles per cell as the collider's grid: (a, c, b) and (b, c, d). Made
  // tile by tile, each tile a cluster, so a view draws and lights only the tiles it sees.
  const int cellsX = g.columns - 1, cellsZ = g.rows - 1;
  b.m.vertices.reserve(size_t(std::max(cellsX, 0)) * size_t(std::max(cellsZ, 0)) * 6);
  b.m.indices.reserve(b.m.vertices.capacity());
  for (int r0 = 0; r0 < cellsZ; r0 += kTerrainTile)
    for (int q0 = 0; q0 < cellsX; q0 += kTerrainTile) {
      for (int r = r0; r < std::min(r0 + kTerrainTile, cellsZ); ++r)
        for (int q = q0; q < std::min(q0 + kTerrainTile, cellsX); ++q) {
          const Vec3 a = P(q, r), bb = P(q + 1, r), c = P(q, r + 1), d = P(q + 1, r + 1);
          b.tri(a, c, bb, shade(a, c, bb));
          b.tri(bb, c, d, shade(bb, c, d));
        }
      b.m.endCluster();
    }
  if (b.m.clusters.size() == 1) b.m.clusters.clear();  // a small terrain is one piece
  return std::move(b.m);
}

MeshData torusMesh(const ProceduralParams& p) {
  Builder b;
  // The tube gets a third as many sides as the ring has steps: 24 segments give 8 sides.
  const int n = std::clamp(p.segments, 3, 128), sides = std::clamp(p.segments / 3, 3, 32);
  const float R = p.radius, r = p.thickness;
  auto P = [&](int i, int j) {
    const float u = float(i) / float(n) * 2 * kPi, v = float(j) / float(sides) * 2 * kPi;
    // Distance from the ring's axis: R + r on the outer rim, R - r on the inner one.
    const float rr = R + r * std::cos(v);
    // The ring lies in the object's x-y plane: something flies through it along z.
    return Vec3(std::cos(u) * rr, std::sin(u) * rr, r * std::sin(v));
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < sides; ++j) {
      const Vec3 a = P(i, j), bb = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
      // Outward is judged from the tube's own middle at this step. The torus's centre would not
      // do, as the inner faces point towards it.
      const Vec3 centre = Vec3(std::cos((float(i) + 0.5f) / float(n) * 2 * kPi),
                               std::sin((float(i) + 0.5f) / float(n) * 2 * kPi), 0) *
                          R;
      const Vec3 mid = (a + bb + c + d) * 0.25f;
      if (dot(cross(bb - a, c - a), mid - centre) >= 0)
        b.quad(a, bb, c, d, p.color);
      else
        b.quad(a, d, c, bb, p.color);
    }
  return std::move(b.m);
}

MeshData coneMesh(const ProceduralParams& p) {
  Builder b;
  // A frustum whose top radius is 0, centred on the origin, with size.x as the base's diameter.
  frustum(b, -0.5f * p.size.y, 0.5f * p.size.x, 0.5f * p.size.y, 0, std::clamp(p.segments, 3, 128),
          p.color);
  return std::move(b.m);
}

MeshData wedgeMesh(const ProceduralParams& p) {
  // A ramp rising along +z: the slope from the low front edge to the high back edge.
  Builder b;
  const Vec3 h = p.size * 0.5f;
  const Vec3 f0(-h.x, -h.y, -h.z), f1(h.x, -h.y, -h.z), b0(-h.x, -h.y, h.z), b1(h.x, -h.y, h.z);
  const Vec3 t0(-h.x, h.y, h.z), t1(h.x, h.y, h.z);
  b.quad(f0, f1, b1, b0, p.color);  // bottom
  b.quad(b0, b1, t1, t0, p.color);  // back
  b.quad(f0, t0, t1, f1, p.color);  // slope
  b.tri(f0, b0, t0, p.color);       // sides
  b.tri(f1, t1, b1, p.color);
  // The faces above are wound in mixed directions, so they are turned here. The reference point
  // lies inside the wedge; the origin would fail because the slope passes through it.
  orientOutward(b.m, Vec3(0, -h.y * 0.33f, h.z * 0.33f));
  return std::move(b.m);
}

MeshData roundedBoxMesh(const ProceduralParams& p) {
  MeshData m;
  const Vec3 h = p.size * 0.5f;
  // No corner can be rounder than half the shortest side.
  const float r = std::clamp(p.thickness, 0.0f, std::min(h.x, std::min(h.y, h.z)));
  const Vec3 inner = h - Vec3(r);
  // 24 segments give 6 * 2 = 12 cells along each face's edge.
  const int n = std::clamp(p.segments / 4, 1, 12) * 2;  // even: a row through each face's middle
  const Color& c = p.color;
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    const float sign = face % 2 ? -1.0f : 1.0f;
    // Faces keep separate vertices, but those on a common edge get the same position and normal,
    // so no seam shows.
    const uint32_t base = uint32_t(m.vertices.size());
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        Vec3 q(0);
        q[axis] = sign;
        q[(axis + 1) % 3] = -1 + 2 * float(i) / float(n);
        q[(axis + 2) % 3] = -1 + 2 * float(j) / float(n);
        // The point on the sharp box is clamped to an inner box, then moved out by r. With size 2
        // and r = 0.25, (1, 1, 0) clamps to (0.75, 0.75, 0), has normal (0.71, 0.71, 0) and ends
        // at about (0.93, 0.93, 0); (1, 0.5, 0) stays where it is.
        const Vec3 onBox = q * h;
        const Vec3 core = glm::clamp(onBox, -inner, inner);
        const Vec3 nrm = normalizeSafe(onBox - core);
        const Vec3 pos = core + nrm * r;
        MeshVertex v{pos.x, pos.y, pos.z, nrm.x, nrm.y, nrm.z};
        v.r = toByte(c.r), v.g = toByte(c.g), v.b = toByte(c.b), v.a = toByte(c.a);
        m.vertices.push_back(v);
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // Each row holds n + 1 vertices, so the one below a is n + 1 further on.
        const uint32_t a = base + uint32_t(i * (n + 1) + j), bb = a + 1, cc = a + uint32_t(n + 1),
                       d = cc + 1;
        m.indices.insert(m.indices.end(), {a, bb, d, a, d, cc});
      }
  }
  // Fix each triangle's winding against its own normal (faces differ in handedness).
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const MeshVertex &A = m.vertices[m.indices[t]], &B = m.vertices[m.indices[t + 1]],
                     &C = m.vertices[m.indices[t + 2]];
    const Vec3 a(A.px, A.py, A.pz), bb(B.px, B.py, B.pz), cc(C.px, C.py, C.pz);
    const Vec3 nrm(A.nx + B.nx + C.nx, A.ny + B.ny + C.ny, A.nz + B.nz + C.nz);
    // Only the indices turn; the normals are already outward and shared between triangles.
    if (dot(cross(bb - a, cc - a), nrm) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
  return m;
}

MeshData rockMesh(const ProceduralParams& p) {
  Builder b;
  Rng rng(uint32_t(p.seed));
  const Color col = isWhite(p.color) ? Color{0.55f, 0.56f, 0.62f, 1} : p.color;
  // Shape and shading come from one stream, so the seed settles both.
  blob(b, Vec3(0), p.size * 0.5f, rng, 0.28f, col, true);
  return std::move(b.m);
}

MeshData treeMesh(const ProceduralParams& p) {
  Builder b;
  Rng rng(uint32_t(p.seed));
  const Color leaves = isWhite(p.color) ? Color{0.26f, 0.66f, 0.34f, 1} : p.color;
  const Color trunk = isWhite(p.secondColor) ? Color{0.52f, 0.34f, 0.22f, 1} : p.secondColor;
  const float H = p.size.y, W = p.size.x * 0.5f;
  const float trunkTop = H * rng.range(0.28f, 0.38f);
  // The trunk starts at y = 0, putting the object's origin at the tree's foot, and runs 5% of the
  // height into the leaves so no gap shows.
  frustum(b, 0, W * 0.16f, trunkTop + H * 0.05f, W * 0.11f, 6, trunk);
  // The seed also picks the kind of tree, each about half the time.
  if (rng.next() < 0.5f) {
    // A pine: three stacked cones, each narrower.
    const int tiers = 3;
    for (int i = 0; i < tiers; ++i) {
      // With H = 10 and trunkTop = 3 the tiers start at 3, 4.89 and 6.78 and are 3.22 tall, so
      // they overlap and the last tip meets H.
      const float y0 = trunkTop + (H - trunkTop) * float(i) * 0.27f;
      const float y1 = y0 + (H - trunkTop) * 0.46f;
      const float rr = W * (1.0f - 0.24f * float(i)) * rng.range(0.9f, 1.05f);
      frustum(b, y0, rr, std::min(y1, H), 0, 7, leaves, Vec3(0), rng.range(0, 1));
    }
  } else {
    // A broadleaf: two or three lumpy balls.
    const float crown = (H - trunkTop) * 0.5f;
    // The main ball fills the height between trunk and top; the smaller one below sits lower and
    // off to the side, so the crown is uneven.
    blob(b, Vec3(0, trunkTop + crown, 0), Vec3(W * 0.9f, crown * 1.05f, W * 0.9f), rng, 0.18f,
         leaves, true);
    blob(b, Vec3(W * 0.35f, trunkTop + crown * 0.7f, -W * 0.2f),
         Vec3(W * 0.55f, crown * 0.7f, W * 0.55f), rng, 0.2f, leaves, true);
  }
  return std::move(b.m);
}

MeshData cloudMesh(const ProceduralParams& p) {
  Builder b;
  Rng rng(uint32_t(p.seed));
  const Color col = p.color;
  const Vec3 h = p.size * 0.5f;
  const int puffs = 3 + int(rng.next() * 3);
  for (int i = 0; i < puffs; ++i) {
    const float t = puffs == 1 ? 0 : float(i) / float(puffs - 1) * 2 - 1;
    const float s = 1 - 0.45f * std::fabs(t);
    // Named draws, z first: argument order differs between compilers.
    const float cz = rng.range(-0.25f, 0.25f), cy = rng.range(-0.1f, 0.25f);
    const Vec3 c(t * h.x * 0.6f, cy * h.y, cz * h.z);
    blob(b, c, Vec3(h.x * 0.45f * s, h.y * 0.8f * s, h.z * 0.7f * s), rng, 0.12f, col, true);
  }
  return std::move(b.m);
}

}  // namespace

// Sums ever finer noise at halved strength. Dividing by the total weight (0.875 for three octaves)
// keeps the result between 0 and 1. octaves must be at least 1.
float octaveNoise(float x, float z, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += valueNoise(x, z, seed + uint32_t(o) * 1013u) * amp;
    norm += amp;
    // A step slightly over 2 plus an offset keeps the cells of successive octaves from lining up.
    x = x * 2.03f + 17.1f;
    z = z * 2.03f - 9.7f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// x and z are in the terrain's own space. Outside the grid it returns false and leaves y alone.
bool HeightGrid::heightAt(float x, float z, float& y) const {
  if (columns < 2 || rows < 2) return false;
  const float fx = x / cell + 0.5f * float(columns - 1), fz = z / cell + 0.5f * float(rows - 1);
  if (fx < 0 || fz < 0 || fx > float(columns - 1) || fz > float(rows - 1)) return false;
  // A point exactly on the far edge is put in the last cell with u or v = 1, so no read goes past
  // the grid.
  const int q = std::min(int(fx), columns - 2), r = std::min(int(fz), rows - 2);
  // With corners a = 0, b = 2, c = 4, d = 10, the point (0.25, 0.5) gives 0.5 + 2 = 2.5 and (0.75,
  // 0.75) gives 10 - 1.5 - 2 = 6.5. On the diagonal both formulas agree: (0.5, 0.5) gives 3 either
  // way.
  const float u = fx - float(q), v = fz - float(r);
  const float a = heights[size_t(r * columns + q)], b = heights[size_t(r * columns + q + 1)];
  const float c = heights[size_t((r + 1) * columns + q)],
              d = heights[size_t((r + 1) * columns + q + 1)];
  // Triangles (a, c, b) and (b, c, d): split along the b-c diagonal (u + v = 1).
  if (u + v <= 1)
    y = a + (b - a) * u + (c - a) * v;
  else
    y = d + (c - d) * (1 - u) + (b - d) * (1 - v);
  return true;
}

// error is set only by a terrain whose heightmap failed to load, and the flat mesh is still
// returned. grid may be null; other shapes leave it untouched.
MeshData buildProcedural(const ProceduralParams& p, const std::string& assetDir, HeightGrid* grid,
                         std::string& error) {
  using S = ProceduralParams::Shape;
  switch (p.shape) {
    case S::Terrain: {
      HeightGrid local;
      HeightGrid& g = grid ? *grid : local;
      terrainGrid(p, assetDir, g, error);
      return terrainMesh(p, g);
    }
    case S::Torus:
      return torusMesh(p);
    case S::Cone:
      return coneMesh(p);
    case S::Wedge:
      return wedgeMesh(p);
    case S::RoundedBox:
      return roundedBoxMesh(p);
    case S::Rock:
      return rockMesh(p);
    case S::Tree:
      return treeMesh(p);
    case S::Cloud:
      return cloudMesh(p);
  }
  // Reached only when shape holds a value outside the enum.
  return {};
}

// ---- the component ----

struct ProceduralMesh::Built {
  ProceduralParams params;
  std::string assetDir;
  long long stamp = 0;  ///< the heightmap file's size and change time when it was read
  MeshData mesh;
  HeightGrid grid;
  float radius = 0;
  std::string error;  ///< why the heightmap could not be used ("" when it could)
};

namespace {

/// Built meshes of one app, shared by equal parameters (a forest of one tree costs one tree).
struct ProceduralCache {
  std::vector<std::shared_ptr<const ProceduralMesh::Built>> items;
};

/// The heightmap's size and change time (0 when it has none or it cannot be read), so that an
/// edited image is read again.
long long heightmapStamp(const ProceduralParams& p, const std::string& assetDir) {
  if (p.heightmap.empty()) return 0;
  const std::string path = p.heightmap[0] == '/' ? p.heightmap : assetDir + "/" + p.heightmap;
  FileStamp st;
  if (!fileStamp(path, st)) return 0;
  return st.size * 1000003LL ^ st.seconds * 1000000007LL ^ st.nanoseconds;
}

/// Meshes built in this process, shared by every app: a scene loaded again (a relaunch, a load
/// whose worker built them ahead) builds nothing. The kBuilt used last are kept (the shipped
/// scenes and templates have about 860 different ones); an app holds its own.
std::shared_ptr<const ProceduralMesh::Built> sharedBuilt(const ProceduralParams& p,
                                                         const std::string& assetDir) {
  static std::mutex m;
  static std::vector<std::shared_ptr<const ProceduralMesh::Built>> built;
  constexpr size_t kBuilt = 1024;
  const long long stamp = heightmapStamp(p, assetDir);
  {
    std::lock_guard<std::mutex> lock(m);
    for (auto it = built.begin(); it != built.end(); ++it)
      if ((*it)->params == p && (*it)->assetDir == assetDir && (*it)->stamp == stamp) {
        // Used last goes last, so a tour of every scene does not push out what it comes back to.
        std::rotate(it, it + 1, built.end());
        return built.back();
      }
  }
  // Built outside the lock: a worker's terrain does not hold up the main thread's torus.
  auto b = std::make_shared<ProceduralMesh::Built>();
  b->params = p;
  b->assetDir = assetDir;
  b->stamp = stamp;
  b->mesh = buildProcedural(p, assetDir, &b->grid, b->error);
  b->radius = meshBoundRadius(b->mesh);
  std::lock_guard<std::mutex> lock(m);
  built.push_back(b);
  if (built.size() > kBuilt) built.erase(built.begin());
  return b;
}

}  // namespace

namespace {

/// Gives mc the surface of b, as a MeshCollider next to the mesh takes it.
void fillFrom(const ProceduralMesh::Built& b, MeshCollider& mc) {
  if (b.params.shape == ProceduralParams::Shape::Terrain) {
    mc.setHeightGrid(b.grid.heights, b.grid.columns, b.grid.cell);
    return;
  }
  mc.vertices.clear();
  mc.triangles.clear();
  mc.vertices.reserve(b.mesh.vertices.size());
  for (const MeshVertex& v : b.mesh.vertices) mc.vertices.push_back(Vec3(v.px, v.py, v.pz));
  for (uint32_t i : b.mesh.indices) mc.triangles.push_back(int(i));
}

}  // namespace

void warmProceduralMesh(const Component& fields, const SceneManager::WarmContext& context) {
  auto b = sharedBuilt(static_cast<const ProceduralMesh&>(fields).params(), context.assetDir);
  // A MeshCollider beside it with empty lists takes this surface as it wakes: its tree too.
  const auto* mc = static_cast<const MeshCollider*>(context.sibling("MeshCollider"));
  if (!mc || !mc->vertices.empty() || !mc->triangles.empty() || !mc->heights.empty()) return;
  MeshCollider filled;
  filled.center = mc->center;
  fillFrom(*b, filled);
  warmMeshShape(filled, context.lossyScale);
}

void warmMeshCollider(const Component& fields, const SceneManager::WarmContext& context) {
  const auto& mc = static_cast<const MeshCollider&>(fields);
  if (!mc.vertices.empty() || !mc.triangles.empty() || !mc.heights.empty())
    warmMeshShape(mc, context.lossyScale);
}

// A new shape field has to be copied here and compared in matches, or changing it would not
// rebuild the mesh.
ProceduralParams ProceduralMesh::params() const {
  ProceduralParams p;
  p.shape = shape;
  p.seed = seed;
  p.size = size;
  p.radius = radius;
  p.thickness = thickness;
  p.segments = segments;
  p.octaves = octaves;
  p.frequency = frequency;
  p.heightmap = heightmap;
  p.color = color;
  p.secondColor = secondColor;
  return p;
}

bool ProceduralMesh::matches(const ProceduralParams& p) const {
  // Field by field: asked every frame, so no copy of the parameters (the path may allocate).
  return p.shape == shape && p.seed == seed && p.size == size && p.radius == radius &&
         p.thickness == thickness && p.segments == segments && p.octaves == octaves &&
         p.frequency == frequency && p.heightmap == heightmap && p.color == color &&
         p.secondColor == secondColor;
}

const ProceduralMesh::Built& ProceduralMesh::built() {
  if (built_ && matches(built_->params)) return *built_;
  built_ = &find(params());
  coarse_[0] = coarse_[1] = nullptr;
  return *built_;
}

const ProceduralMesh::Built& ProceduralMesh::find(const ProceduralParams& p) {
  static ProceduralCache headless;  // no app: a test building meshes directly
  ProceduralCache& cache = world().hasApp() ? app().shared<ProceduralCache>() : headless;
  for (const auto& b : cache.items)
    if (b->params == p) return *b;
  auto b = sharedBuilt(p, world().hasApp() ? app().assetDir() : std::string());
  if (!b->error.empty() && world().hasApp())
    app().log().error("ProceduralMesh on \"" + object().path() + "\": " + b->error);
  cache.items.push_back(std::move(b));
  return *cache.items.back();
}

const MeshData& ProceduralMesh::mesh() {
  return built().mesh;
}

const MeshData& ProceduralMesh::drawMesh(int detail) {
  const Built& full = built();
  using S = ProceduralParams::Shape;
  if (detail <= 0 || (shape != S::RoundedBox && shape != S::Torus && shape != S::Cone))
    return full.mesh;
  detail = std::min(detail, 2);
  const Built*& coarse = coarse_[detail - 1];
  if (!coarse) {
    // Half the segments a level: a rounded box's 12 x 12 cells a face become 6 x 6, then 2 x 2.
    ProceduralParams p = full.params;
    p.segments = std::max(shape == S::RoundedBox ? 4 : 6, p.segments >> detail);
    coarse = p.segments < full.params.segments ? &find(p) : &full;
  }
  return coarse->mesh;
}

float ProceduralMesh::boundRadius() {
  return built().radius;
}

// p and y are in world space. The lookup happens in the terrain's space, and the found point is
// carried back so the object's position and scale count.
bool ProceduralMesh::groundHeight(const Vec3& p, float& y) {
  if (shape != ProceduralParams::Shape::Terrain) return false;
  const Vec3 local = object().inverseTransformPoint(p);
  float h;
  if (!built().grid.heightAt(local.x, local.z, h)) return false;
  y = object().transformPoint(Vec3(local.x, h, local.z)).y;
  return true;
}

void ProceduralMesh::fillCollisionMesh(MeshCollider& mc) {
  fillFrom(built(), mc);
}

void ProceduralMesh::Awake() {
  // Only reported: the mesh can still serve collision and ground queries without being drawn.
  if (!object().get<MeshRenderer>() && world().hasApp())
    app().log().error("ProceduralMesh on \"" + object().path() +
                      "\": needs a MeshRenderer on the same object to be drawn");
}

void ProceduralMesh::OnEnable() {
  // Registers terrain so that SnapToGround can find it.
  if (world().hasApp() && shape == ProceduralParams::Shape::Terrain)
    RenderScene::add(RenderScene::of(app()).terrains, this);
}

void ProceduralMesh::OnDisable() {
  // Does not look at shape, which may have changed since OnEnable; otherwise the list could keep a
  // pointer to a disabled component.
  if (world().hasApp()) RenderScene::remove(RenderScene::of(app()).terrains, this);
}

// Takes the first active terrain in the list that lies under the point, not the highest. Only y
// changes, and without a hit the object stays put.
bool SnapToGround::snap() {
  if (!world().hasApp()) return false;
  Vec3 p = object().position();
  for (ProceduralMesh* t : RenderScene::of(app()).terrains) {
    float y;
    if (t->isActiveAndEnabled() && t->groundHeight(p, y)) {
      p.y = y + offset;
      object().setPosition(p);
      return true;
    }
  }
  return false;
}

void SnapToGround::reflect(ClassBuilder<SnapToGround>& c) {
  c.field("offset", &SnapToGround::offset);
}

void ProceduralMesh::reflect(ClassBuilder<ProceduralMesh>& c) {
  // Every field listed here is also compared by matches, so an edit takes effect the next time the
  // mesh is asked for.
  c.field("shape", &ProceduralMesh::shape,
          {"Terrain", "Torus", "Cone", "Wedge", "RoundedBox", "Rock", "Tree", "Cloud"})
      .field("seed", &ProceduralMesh::seed)
      .field("size", &ProceduralMesh::size)
      .field("radius", &ProceduralMesh::radius)
      .field("thickness", &ProceduralMesh::thickness)
      .field("segments", &ProceduralMesh::segments)
      .field("octaves", &ProceduralMesh::octaves)
      .field("frequency", &ProceduralMesh::frequency)
      .field("heightmap", &ProceduralMesh::heightmap)
      .field("color", &ProceduralMesh::color)
      .field("secondColor", &ProceduralMesh::secondColor);
}

}  // namespace gz
