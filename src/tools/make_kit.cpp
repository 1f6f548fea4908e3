// Writes the low-poly model kit (assets/models/*.gltf) from the engine's own mesh builders:
// primitives and procedural shapes, coloured from the hub's palette, grouped into named nodes.
// Usage: gazehub_kit OUTDIR. The output is deterministic: regenerating gives the same files.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/procedural.h"

namespace {

using namespace gz;
using json = nlohmann::json;

// Unpacks 0xRRGGBB by shifting each byte down and dividing by 255; alpha is fixed at 1. For
// 0x5B6CFF the bytes are 91, 108 and 255, giving about 0.357, 0.424 and 1.
Color hex(uint32_t v) {
  return Color{float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f,
               float(v & 255) / 255.0f, 1};
}

// The hub's palette.
const Color kIndigo = hex(0x5B6CFF), kDeepIndigo = hex(0x3F4FD9), kNight = hex(0x1C2147),
            kDusk = hex(0x262B52), kLavender = hex(0x8C9BFF), kMist = hex(0xDDE1FF),
            kGold = hex(0xFFC857), kMint = hex(0x3DDC97), kCyan = hex(0x47E5FF),
            kOrange = hex(0xFF7A45), kRed = hex(0xE8505B), kPurple = hex(0x9B59F6),
            kPink = hex(0xFF5C8A), kGreen = hex(0x43A857), kForest = hex(0x2E7D4F),
            kTeal = hex(0x2EC4B6), kBlue = hex(0x3D7BF7), kAmber = hex(0xE8913A),
            kWhite = hex(0xFFFFFF), kSlate = hex(0x6C7A9C), kBrown = hex(0x8A5A3C);

// A part of a model: its geometry in local space, plus child parts whose translation is relative
// to this node. The builders copy children into the list, so a child must be complete before it is
// assigned; later changes to the local variable would not reach the model.
struct Node {
  std::string name;
  Vec3 translation{0};
  MeshData mesh;
  std::vector<Node> children;
};

/// Adds m to node n, placed by position, rotation (Euler degrees) and scale, coloured c (times
/// the colours m already has).
void put(Node& n, const MeshData& m, const Color& c, Vec3 pos = Vec3(0), Vec3 euler = Vec3(0),
         Vec3 scale = Vec3(1)) {
  // The calls compose so that a vertex is scaled first, then turned about z, x and y, and moved
  // last. Scale therefore works along the mesh's own axes: a cylinder with euler (90, 0, 0) has
  // its y axis laid along +z, and its y scale becomes its extent along z.
  glm::mat4 t = glm::translate(glm::mat4(1), pos);
  t = glm::rotate(t, glm::radians(euler.y), Vec3(0, 1, 0));
  t = glm::rotate(t, glm::radians(euler.x), Vec3(1, 0, 0));
  t = glm::rotate(t, glm::radians(euler.z), Vec3(0, 0, 1));
  t = glm::scale(t, scale);
  // Normals need the inverse transpose, because a non-uniform scale would otherwise tilt them off
  // their surface. The matrix must be invertible, so no scale component may be zero.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(t)));
  // A negative determinant means an odd number of axes is mirrored, which reverses the winding of
  // every triangle; the index loop below swaps two corners to restore it.
  const bool flip = glm::determinant(glm::mat3(t)) < 0;
  // Taken before the first push, so that the indices of m can be shifted past the vertices that
  // earlier calls left in this node. That is what lets a builder stack many shapes into one mesh.
  const uint32_t base = uint32_t(n.mesh.vertices.size());
  for (MeshVertex v : m.vertices) {
    const Vec3 p = Vec3(t * glm::vec4(v.px, v.py, v.pz, 1));
    const Vec3 q = normalizeSafe(nm * Vec3(v.nx, v.ny, v.nz));
    v.px = p.x, v.py = p.y, v.pz = p.z, v.nx = q.x, v.ny = q.y, v.nz = q.z;
    // Channels multiply, with 0.5 added so the cast rounds to nearest instead of truncating: 255
    // times 91/255 gives 91. Vertex alpha is kept as it is, and c.a plays no part.
    v.r = uint8_t(float(v.r) * c.r + 0.5f);
    v.g = uint8_t(float(v.g) * c.g + 0.5f);
    v.b = uint8_t(float(v.b) * c.b + 0.5f);
    n.mesh.vertices.push_back(v);
  }
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const uint32_t a = base + m.indices[i], b = base + m.indices[i + 1],
                   cc = base + m.indices[i + 2];
    if (flip)
      n.mesh.indices.insert(n.mesh.indices.end(), {a, cc, b});
    else
      n.mesh.indices.insert(n.mesh.indices.end(), {a, b, cc});
  }
}

MeshData prim(PrimitiveMesh p) {
  return buildPrimitive(p, 2);  // the coarsest level: low-poly on purpose, and cheap
}
MeshData cube() {
  return prim(PrimitiveMesh::Cube);
}
MeshData sphere() {
  return prim(PrimitiveMesh::Sphere);
}
MeshData cylinder() {
  return prim(PrimitiveMesh::Cylinder);
}
MeshData capsule() {
  return prim(PrimitiveMesh::Capsule);
}

MeshData proc(ProceduralParams::Shape shape, Vec3 size, float radius = 0.5f, float thickness = 0.1f,
              int segments = 16, int seed = 1) {
  ProceduralParams p;
  p.shape = shape;
  p.size = size;
  p.radius = radius;
  p.thickness = thickness;
  p.segments = segments;
  p.seed = seed;
  std::string error;
  return buildProcedural(p, "", nullptr, error);
}
using S = ProceduralParams::Shape;
MeshData cone(Vec3 size, int segs = 8) {
  return proc(S::Cone, size, 0.5f, 0.1f, segs);
}
/// Every face its own vertices and normal: crisp facets for the chamfered boxes.
MeshData flat(const MeshData& m) {
  MeshData out;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    MeshVertex a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
               c = m.vertices[m.indices[i + 2]];
    // The cross product of the edges from a follows the right-hand rule, so the normal faces the
    // side from which a, b, c run counter-clockwise. The input winding thus decides which way a
    // facet points.
    const Vec3 n = normalizeSafe(cross(Vec3(b.px - a.px, b.py - a.py, b.pz - a.pz),
                                       Vec3(c.px - a.px, c.py - a.py, c.pz - a.pz)));
    for (MeshVertex* v : {&a, &b, &c}) {
      v->nx = n.x, v->ny = n.y, v->nz = n.z;
      out.indices.push_back(uint32_t(out.vertices.size()));
      out.vertices.push_back(*v);
    }
  }
  return out;
}
// Radii up to and including 0.04 take the plain path, so the door panels at 0.04 are ordinary
// boxes while the chest body at 0.05 gets a bevel.
MeshData rbox(Vec3 size, float r) {
  // A bevel too small to see is not worth its vertices: a plain box then.
  if (r <= 0.04f) {
    MeshData box = buildPrimitive(PrimitiveMesh::Cube);
    for (MeshVertex& v : box.vertices) v.px *= size.x, v.py *= size.y, v.pz *= size.z;
    return box;
  }
  return flat(proc(S::RoundedBox, size, 0.5f, r, 4));
}
MeshData torus(float R, float r, int segs = 18) {
  return proc(S::Torus, Vec3(1), R, r, segs);
}
MeshData wedge(Vec3 size) {
  return proc(S::Wedge, size);
}

/// Facets a gem-like solid: a ring of n points at height 0 (radius r), a crown up to top with
/// a table of radius rt, and a point at -bottom.
MeshData gemSolid(int n, float r, float rt, float top, float bottom) {
  MeshData m;
  auto tri = [&](Vec3 a, Vec3 b, Vec3 c) {
    // Callers may pass corners in either order. The origin lies inside the solid, so an outward
    // normal has a positive dot product with the triangle's centre. When it is negative, the comma
    // keeps both the corner swap and the normal's reversal under the one if; doing just one would
    // leave winding and lighting in disagreement.
    Vec3 nrm = normalizeSafe(cross(b - a, c - a));
    if (dot(nrm, (a + b + c) / 3.0f) < 0) std::swap(b, c), nrm = -nrm;
    const uint32_t base = uint32_t(m.vertices.size());
    for (const Vec3& p : {a, b, c})
      m.vertices.push_back(MeshVertex{p.x, p.y, p.z, nrm.x, nrm.y, nrm.z});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  };
  for (int i = 0; i < n; ++i) {
    const float a0 = float(i) / float(n) * 2 * kPi, a1 = float(i + 1) / float(n) * 2 * kPi;
    const Vec3 g0(std::cos(a0) * r, 0, std::sin(a0) * r), g1(std::cos(a1) * r, 0, std::sin(a1) * r);
    const Vec3 t0(std::cos(a0) * rt, top, std::sin(a0) * rt),
        t1(std::cos(a1) * rt, top, std::sin(a1) * rt);
    // Each slice is four triangles: one down to the bottom point, two for the sloping crown side
    // and one for the table. With n = 6 that makes 24 triangles and 72 vertices before
    // shareVertices merges equal corners.
    tri(g0, g1, Vec3(0, -bottom, 0));
    tri(g0, t0, g1);
    tri(g1, t0, t1);
    tri(t0, t1, Vec3(0, top, 0));
  }
  return m;
}

// ---- the kit: every model faces +z, stands on y = 0 unless it flies ----

Node bat() {
  Node n{"Bat"};
  put(n, sphere(), kDusk, Vec3(0), Vec3(0), Vec3(0.45f, 0.4f, 0.5f));
  put(n, sphere(), kDusk, Vec3(0, 0.22f, 0.12f), Vec3(0), Vec3(0.32f));
  put(n, cone(Vec3(0.12f, 0.22f, 0.12f), 4), kNight, Vec3(-0.1f, 0.42f, 0.1f), Vec3(0, 0, 15));
  put(n, cone(Vec3(0.12f, 0.22f, 0.12f), 4), kNight, Vec3(0.1f, 0.42f, 0.1f), Vec3(0, 0, -15));
  put(n, sphere(), kGold, Vec3(-0.07f, 0.26f, 0.26f), Vec3(0), Vec3(0.07f));
  put(n, sphere(), kGold, Vec3(0.07f, 0.26f, 0.26f), Vec3(0), Vec3(0.07f));
  Node left{"WingLeft", Vec3(-0.2f, 0.05f, 0)}, right{"WingRight", Vec3(0.2f, 0.05f, 0)};
  for (int i = 0; i < 3; ++i) {
    const float x = 0.18f + 0.2f * float(i);
    put(left, wedge(Vec3(0.26f, 0.04f, 0.42f - 0.08f * float(i))), kPurple,
        Vec3(-x, 0, -0.03f * float(i)), Vec3(0, 0, -8.0f * float(i)));
    put(right, wedge(Vec3(0.26f, 0.04f, 0.42f - 0.08f * float(i))), kPurple,
        Vec3(x, 0, -0.03f * float(i)), Vec3(0, 0, 8.0f * float(i)));
  }
  n.children = {left, right};
  return n;
}

Node creature() {
  // A walking creature; its head is a node of its own ("Head"), the weak point a game puts a
  // collider on. The root holds the body so the head can be drawn and hit separately.
  Node n{"Creature"};
  Node body{"Body"};
  put(body, rbox(Vec3(0.9f, 0.7f, 1.1f), 0.22f), kForest, Vec3(0, 0.75f, 0));
  put(body, rbox(Vec3(0.7f, 0.2f, 0.9f), 0.08f), kMint, Vec3(0, 0.42f, 0));
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 ? 0.3f : -0.3f, z = i < 2 ? 0.32f : -0.32f;
    put(body, capsule(), kNight, Vec3(x, 0.22f, z), Vec3(0), Vec3(0.2f, 0.22f, 0.2f));
  }
  for (int i = 0; i < 3; ++i)
    put(body, cone(Vec3(0.16f, 0.26f, 0.16f), 5), kGold, Vec3(0, 1.12f, 0.3f - 0.3f * float(i)));
  Node head{"Head", Vec3(0, 1.05f, 0.62f)};
  put(head, rbox(Vec3(0.55f, 0.45f, 0.5f), 0.16f), kRed, Vec3(0));
  put(head, sphere(), kWhite, Vec3(-0.14f, 0.08f, 0.22f), Vec3(0), Vec3(0.16f));
  put(head, sphere(), kWhite, Vec3(0.14f, 0.08f, 0.22f), Vec3(0), Vec3(0.16f));
  put(head, sphere(), kNight, Vec3(-0.14f, 0.08f, 0.29f), Vec3(0), Vec3(0.07f));
  put(head, sphere(), kNight, Vec3(0.14f, 0.08f, 0.29f), Vec3(0), Vec3(0.07f));
  put(head, cone(Vec3(0.1f, 0.22f, 0.1f), 5), kGold, Vec3(-0.18f, 0.3f, 0), Vec3(0, 0, 20));
  put(head, cone(Vec3(0.1f, 0.22f, 0.1f), 5), kGold, Vec3(0.18f, 0.3f, 0), Vec3(0, 0, -20));
  n.children = {body, head};
  return n;
}

Node bee() {
  Node n{"Bee"};
  put(n, sphere(), kGold, Vec3(0), Vec3(0), Vec3(0.36f, 0.34f, 0.5f));
  // The quarter turn about x lays the cylinder's axis along the body, so the middle scale value
  // sets the stripe's length along z and the other two its width and height.
  put(n, cylinder(), kNight, Vec3(0, 0, -0.06f), Vec3(90, 0, 0), Vec3(0.35f, 0.04f, 0.35f));
  put(n, cylinder(), kNight, Vec3(0, 0, 0.08f), Vec3(90, 0, 0), Vec3(0.355f, 0.035f, 0.355f));
  put(n, sphere(), kNight, Vec3(0, 0.04f, 0.27f), Vec3(0), Vec3(0.24f));
  put(n, cone(Vec3(0.08f, 0.14f, 0.08f), 5), kNight, Vec3(0, 0, -0.3f), Vec3(-90, 0, 0));
  Node wings{"Wings", Vec3(0, 0.16f, 0.02f)};
  put(wings, sphere(), kMist, Vec3(-0.2f, 0.04f, 0), Vec3(0, 0, 20), Vec3(0.32f, 0.04f, 0.2f));
  put(wings, sphere(), kMist, Vec3(0.2f, 0.04f, 0), Vec3(0, 0, -20), Vec3(0.32f, 0.04f, 0.2f));
  n.children = {wings};
  return n;
}

Node butterfly() {
  Node n{"Butterfly"};
  put(n, capsule(), kNight, Vec3(0), Vec3(90, 0, 0), Vec3(0.06f, 0.18f, 0.06f));
  Node left{"WingLeft"}, right{"WingRight"};
  put(left, sphere(), kPink, Vec3(-0.17f, 0, 0.07f), Vec3(0, 20, 0), Vec3(0.3f, 0.02f, 0.24f));
  put(left, sphere(), kPurple, Vec3(-0.13f, 0, -0.12f), Vec3(0, -20, 0), Vec3(0.2f, 0.02f, 0.16f));
  put(right, sphere(), kPink, Vec3(0.17f, 0, 0.07f), Vec3(0, -20, 0), Vec3(0.3f, 0.02f, 0.24f));
  put(right, sphere(), kPurple, Vec3(0.13f, 0, -0.12f), Vec3(0, 20, 0), Vec3(0.2f, 0.02f, 0.16f));
  put(left, sphere(), kGold, Vec3(-0.2f, 0.012f, 0.08f), Vec3(0), Vec3(0.08f, 0.01f, 0.08f));
  put(right, sphere(), kGold, Vec3(0.2f, 0.012f, 0.08f), Vec3(0), Vec3(0.08f, 0.01f, 0.08f));
  n.children = {left, right};
  return n;
}

Node gun() {
  Node n{"Gun"};
  put(n, rbox(Vec3(0.12f, 0.14f, 0.42f), 0.03f), kSlate, Vec3(0, 0, 0.05f));
  put(n, cylinder(), kNight, Vec3(0, 0.02f, 0.32f), Vec3(90, 0, 0), Vec3(0.06f, 0.1f, 0.06f));
  put(n, cylinder(), kCyan, Vec3(0, 0.02f, 0.42f), Vec3(90, 0, 0), Vec3(0.07f, 0.012f, 0.07f));
  put(n, rbox(Vec3(0.1f, 0.22f, 0.1f), 0.03f), kNight, Vec3(0, -0.14f, -0.08f), Vec3(-12, 0, 0));
  put(n, rbox(Vec3(0.05f, 0.06f, 0.16f), 0.02f), kCyan, Vec3(0, 0.1f, 0.02f));
  return n;
}

Node car() {
  Node n{"Car"};
  put(n, rbox(Vec3(1.0f, 0.38f, 2.0f), 0.14f), kRed, Vec3(0, 0.42f, 0));
  put(n, rbox(Vec3(0.86f, 0.36f, 1.0f), 0.14f), kMist, Vec3(0, 0.76f, -0.12f));
  // The scale makes this dark box 0.889 wide against the cabin's 0.86, and 0.72 long against 1.0.
  // It therefore pokes out at the sides as windows but stays hidden within the front and back.
  put(n, rbox(Vec3(0.88f, 0.26f, 0.9f), 0.1f), kNight, Vec3(0, 0.78f, -0.12f), Vec3(0),
      Vec3(1.01f, 1, 0.8f));
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 ? 0.48f : -0.48f, z = i < 2 ? 0.62f : -0.62f;
    put(n, cylinder(), kNight, Vec3(x, 0.24f, z), Vec3(0, 0, 90), Vec3(0.44f, 0.09f, 0.44f));
    put(n, cylinder(), kSlate, Vec3(x * 1.02f, 0.24f, z), Vec3(0, 0, 90),
        Vec3(0.22f, 0.092f, 0.22f));
  }
  put(n, sphere(), kGold, Vec3(-0.32f, 0.46f, 1.0f), Vec3(0), Vec3(0.14f, 0.1f, 0.04f));
  put(n, sphere(), kGold, Vec3(0.32f, 0.46f, 1.0f), Vec3(0), Vec3(0.14f, 0.1f, 0.04f));
  return n;
}

Node plane() {
  Node n{"Plane"};
  put(n, capsule(), kMist, Vec3(0, 0, 0), Vec3(90, 0, 0), Vec3(0.34f, 0.8f, 0.34f));
  put(n, sphere(), kCyan, Vec3(0, 0.14f, 0.35f), Vec3(0), Vec3(0.24f, 0.2f, 0.36f));
  put(n, rbox(Vec3(2.2f, 0.06f, 0.42f), 0.03f), kIndigo, Vec3(0, -0.04f, 0.05f));
  put(n, rbox(Vec3(0.8f, 0.05f, 0.24f), 0.02f), kIndigo, Vec3(0, 0.05f, -0.68f));
  put(n, wedge(Vec3(0.05f, 0.36f, 0.3f)), kOrange, Vec3(0, 0.22f, -0.66f), Vec3(0, 180, 0));
  put(n, cone(Vec3(0.16f, 0.16f, 0.16f), 6), kOrange, Vec3(0, 0, 0.86f), Vec3(90, 0, 0));
  Node prop{"Propeller", Vec3(0, 0, 0.95f)};
  put(prop, rbox(Vec3(0.7f, 0.07f, 0.03f), 0.02f), kNight, Vec3(0), Vec3(0, 0, 20));
  n.children = {prop};
  return n;
}

Node boat() {
  Node n{"Boat"};
  // Hull: a wide box with a wedge bow, shallow and round-edged.
  put(n, rbox(Vec3(1.1f, 0.42f, 1.6f), 0.14f), kOrange, Vec3(0, 0.21f, -0.2f));
  // Negating y and z together equals a half turn about x, so put sees a positive determinant and
  // leaves the winding alone.
  put(n, wedge(Vec3(1.1f, 0.42f, 0.8f)), kOrange, Vec3(0, 0.21f, 0.98f), Vec3(0, 0, 0),
      Vec3(1, -1, -1));
  put(n, rbox(Vec3(0.98f, 0.06f, 1.5f), 0.02f), kBrown, Vec3(0, 0.4f, -0.2f));
  put(n, rbox(Vec3(1.14f, 0.08f, 1.64f), 0.04f), kMist, Vec3(0, 0.34f, -0.2f));
  put(n, cylinder(), kBrown, Vec3(0, 1.05f, 0), Vec3(0), Vec3(0.06f, 0.65f, 0.06f));
  put(n, wedge(Vec3(0.04f, 1.0f, 0.75f)), kWhite, Vec3(0, 1.08f, -0.38f), Vec3(0, 180, 0));
  put(n, wedge(Vec3(0.05f, 0.16f, 0.24f)), kRed, Vec3(0, 1.72f, -0.1f), Vec3(0, 180, 0));
  return n;
}

Node rocket() {
  Node n{"Rocket"};
  put(n, cylinder(), kMist, Vec3(0, 0.8f, 0), Vec3(0), Vec3(0.44f, 0.5f, 0.44f));
  put(n, cone(Vec3(0.44f, 0.5f, 0.44f), 10), kRed, Vec3(0, 1.55f, 0));
  put(n, cylinder(), kIndigo, Vec3(0, 1.0f, 0), Vec3(0), Vec3(0.45f, 0.05f, 0.45f));
  put(n, sphere(), kCyan, Vec3(0, 1.05f, 0.2f), Vec3(0), Vec3(0.18f, 0.18f, 0.06f));
  Node fins{"Fins"};
  for (int i = 0; i < 3; ++i) {
    // Fins stand 120 degrees apart on a circle of radius 0.3, starting at +z; the next is at x
    // 0.26, z -0.15. Adding 180 to the yaw turns each wedge's local +z towards the rocket's axis.
    const float a = glm::radians(120.0f * float(i));
    put(fins, wedge(Vec3(0.05f, 0.4f, 0.32f)), kRed,
        Vec3(std::sin(a) * 0.3f, 0.45f, std::cos(a) * 0.3f), Vec3(0, 120.0f * float(i) + 180, 0));
  }
  put(n, cone(Vec3(0.34f, 0.26f, 0.34f), 8), kSlate, Vec3(0, 0.2f, 0), Vec3(180, 0, 0));
  Node flame{"Flame", Vec3(0, 0.05f, 0)};
  put(flame, cone(Vec3(0.26f, 0.4f, 0.26f), 7), kGold, Vec3(0, -0.1f, 0), Vec3(180, 0, 0));
  put(flame, cone(Vec3(0.16f, 0.28f, 0.16f), 6), kOrange, Vec3(0, -0.2f, 0), Vec3(180, 0, 0));
  n.children = {fins, flame};
  return n;
}

Node chest() {
  Node n{"Chest"};
  put(n, rbox(Vec3(0.9f, 0.5f, 0.6f), 0.05f), kBrown, Vec3(0, 0.25f, 0));
  put(n, rbox(Vec3(0.94f, 0.08f, 0.64f), 0.02f), kGold, Vec3(0, 0.12f, 0));
  // The lid's origin is the top back edge of the box, half its 0.6 depth behind the centre. The
  // 0.3 in the z of the lid's main parts brings them back over the box, so rotating the node about
  // x opens it like a hinge.
  Node lid{"Lid", Vec3(0, 0.5f, -0.3f)};
  put(lid, rbox(Vec3(0.92f, 0.24f, 0.62f), 0.1f), kAmber, Vec3(0, 0.08f, 0.3f));
  put(lid, rbox(Vec3(0.1f, 0.3f, 0.66f), 0.03f), kGold, Vec3(-0.3f, 0.08f, 0.3f));
  put(lid, rbox(Vec3(0.1f, 0.3f, 0.66f), 0.03f), kGold, Vec3(0.3f, 0.08f, 0.3f));
  put(lid, rbox(Vec3(0.14f, 0.16f, 0.06f), 0.02f), kGold, Vec3(0, -0.02f, 0.62f));
  n.children = {lid};
  return n;
}

Node key() {
  Node n{"Key"};
  put(n, torus(0.12f, 0.04f, 10), kGold, Vec3(0, 0.5f, 0));
  put(n, cylinder(), kGold, Vec3(0, 0.22f, 0), Vec3(0), Vec3(0.06f, 0.16f, 0.06f));
  put(n, cube(), kGold, Vec3(0.06f, 0.12f, 0), Vec3(0), Vec3(0.1f, 0.05f, 0.05f));
  put(n, cube(), kGold, Vec3(0.05f, 0.2f, 0), Vec3(0), Vec3(0.08f, 0.05f, 0.05f));
  put(n, sphere(), kRed, Vec3(0, 0.62f, 0.01f), Vec3(0), Vec3(0.06f, 0.06f, 0.04f));
  return n;
}

Node gem() {
  Node n{"Gem"};
  // The height equals the bottom depth, 0.3, so the lower point rests on y = 0; the two must
  // change together.
  put(n, gemSolid(6, 0.22f, 0.13f, 0.12f, 0.3f), kMint, Vec3(0, 0.3f, 0));
  return n;
}

Node diamond() {
  Node n{"Diamond"};
  put(n, gemSolid(8, 0.3f, 0.17f, 0.14f, 0.42f), kCyan, Vec3(0, 0.42f, 0));
  return n;
}

Node door() {
  Node n{"Door"};
  put(n, cube(), kDusk, Vec3(-0.65f, 1.15f, 0), Vec3(0), Vec3(0.2f, 2.3f, 0.3f));
  put(n, cube(), kDusk, Vec3(0.65f, 1.15f, 0), Vec3(0), Vec3(0.2f, 2.3f, 0.3f));
  put(n, cube(), kDusk, Vec3(0, 2.4f, 0), Vec3(0), Vec3(1.5f, 0.22f, 0.32f));
  Node leaf{"Leaf", Vec3(-0.55f, 0, 0)};  // hinged on its left edge
  // Shifted by half of its 1.1 width, which puts the panel's edge on the node's origin and keeps
  // the hinge line fixed when the leaf turns about y.
  put(leaf, rbox(Vec3(1.1f, 2.2f, 0.12f), 0.04f), kIndigo, Vec3(0.55f, 1.1f, 0));
  put(leaf, rbox(Vec3(0.8f, 0.8f, 0.14f), 0.04f), kDeepIndigo, Vec3(0.55f, 1.55f, 0));
  put(leaf, rbox(Vec3(0.8f, 0.7f, 0.14f), 0.04f), kDeepIndigo, Vec3(0.55f, 0.55f, 0));
  put(leaf, sphere(), kGold, Vec3(0.95f, 1.05f, 0.09f), Vec3(0), Vec3(0.1f));
  n.children = {leaf};
  return n;
}

Node switchModel() {
  Node n{"Switch"};
  put(n, rbox(Vec3(0.5f, 0.16f, 0.5f), 0.05f), kSlate, Vec3(0, 0.08f, 0));
  put(n, cylinder(), kNight, Vec3(0, 0.18f, 0), Vec3(0), Vec3(0.34f, 0.03f, 0.34f));
  Node lever{"Lever", Vec3(0, 0.18f, 0)};
  put(lever, cylinder(), kMist, Vec3(0, 0.2f, 0), Vec3(0), Vec3(0.05f, 0.2f, 0.05f));
  put(lever, sphere(), kRed, Vec3(0, 0.42f, 0), Vec3(0), Vec3(0.14f));
  n.children = {lever};
  return n;
}

Node teleporter() {
  Node n{"Teleporter"};
  put(n, cylinder(), kDusk, Vec3(0, 0.08f, 0), Vec3(0), Vec3(1.6f, 0.08f, 1.6f));
  put(n, torus(0.72f, 0.05f, 12), kCyan, Vec3(0, 0.17f, 0), Vec3(90, 0, 0));
  put(n, cylinder(), kIndigo, Vec3(0, 0.17f, 0), Vec3(0), Vec3(1.2f, 0.02f, 1.2f));
  for (int i = 0; i < 4; ++i) {
    const float a = glm::radians(45.0f + 90.0f * float(i));
    put(n, gemSolid(5, 0.09f, 0.05f, 0.28f, 0.04f), kLavender,
        Vec3(std::sin(a) * 0.9f, 0.2f, std::cos(a) * 0.9f), Vec3(8, 0, 0));
  }
  Node glow{"Glow", Vec3(0, 0.2f, 0)};
  put(glow, torus(0.5f, 0.03f, 10), kMint, Vec3(0, 0.3f, 0), Vec3(90, 0, 0));
  put(glow, torus(0.36f, 0.025f, 10), kMint, Vec3(0, 0.6f, 0), Vec3(90, 0, 0));
  n.children = {glow};
  return n;
}

Node pillar() {
  Node n{"Pillar"};
  put(n, rbox(Vec3(0.8f, 0.2f, 0.8f), 0.04f), kMist, Vec3(0, 0.1f, 0));
  put(n, prim(PrimitiveMesh::Cylinder), kMist, Vec3(0, 1.3f, 0), Vec3(0), Vec3(0.52f, 1.0f, 0.52f));
  put(n, rbox(Vec3(0.8f, 0.2f, 0.8f), 0.04f), kMist, Vec3(0, 2.4f, 0));
  put(n, rbox(Vec3(0.66f, 0.1f, 0.66f), 0.03f), kLavender, Vec3(0, 0.25f, 0));
  put(n, rbox(Vec3(0.66f, 0.1f, 0.66f), 0.03f), kLavender, Vec3(0, 2.25f, 0));
  return n;
}

Node brick() {
  Node n{"Brick"};
  put(n, rbox(Vec3(0.5f, 0.25f, 0.25f), 0.03f), kOrange, Vec3(0, 0.125f, 0));
  return n;
}

// ---- glTF output ----

std::string base64(const std::vector<uint8_t>& data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    // Three bytes form one 24-bit group, which is cut into four 6-bit indices into k. Bytes past
    // the end count as zero bits, and their output places become '='. A lone 0x4D gives the
    // indices 19 and 16, so the result is TQ==.
    const uint32_t b = uint32_t(data[i]) << 16 |
                       (i + 1 < data.size() ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < data.size() ? data[i + 2] : 0);
    out += k[(b >> 18) & 63];
    out += k[(b >> 12) & 63];
    out += i + 1 < data.size() ? k[(b >> 6) & 63] : '=';
    out += i + 2 < data.size() ? k[b & 63] : '=';
  }
  return out;
}

/// One vertex for corners that are the same point with the same normal and colour (the two
/// triangles of a flat quad): fewer vertices to transform and light every frame.
MeshData shareVertices(const MeshData& m) {
  MeshData out;
  // The map is used for lookup alone. Output vertices follow the order in which the indices first
  // meet them, so the result does not depend on how the keys sort. A box of 12 triangles drops
  // from 36 corners to 24 vertices, since each of its 8 points keeps three normals.
  std::map<std::array<int32_t, 7>, uint32_t> seen;
  // Rounding to a grid lets values that differ by float noise compare equal: at a step of 1e-5,
  // both 0.25 and 0.250001 become 25000. Normals use the coarser 2e-3. Colours go into the key
  // exactly, so corners of different colour stay apart.
  auto q = [](float v, float step) { return int32_t(std::lround(v / step)); };
  for (uint32_t i : m.indices) {
    const MeshVertex& v = m.vertices[i];
    const std::array<int32_t, 7> key = {q(v.px, 1e-5f),
                                        q(v.py, 1e-5f),
                                        q(v.pz, 1e-5f),
                                        q(v.nx, 2e-3f),
                                        q(v.ny, 2e-3f),
                                        q(v.nz, 2e-3f),
                                        int32_t(v.r) << 24 | v.g << 16 | v.b << 8 | v.a};
    // The offered index is the one the vertex will have if it is new. For a known key emplace
    // changes nothing and returns the earlier entry, so its index is reused.
    auto [it, fresh] = seen.emplace(key, uint32_t(out.vertices.size()));
    if (fresh) out.vertices.push_back(v);
    out.indices.push_back(it->second);
  }
  return out;
}

// Builds one glTF document: write lays out doc, node walks the tree, mesh turns geometry into
// arrays, and view and accessor append those to bin and describe them. Entries refer to one
// another by array index, so they are only appended, never moved. write does not clear bin, so
// each model needs a new Writer.
struct Writer {
  json doc;
  std::vector<uint8_t> bin;

  int view(const void* data, size_t bytes, int target) {
    while (bin.size() % 4) bin.push_back(0);
    // The offset is read after the padding, so every view starts on a multiple of four, which glTF
    // needs for float and 32-bit index data. With 10 bytes stored, two zeros go in and the view
    // starts at 12.
    const size_t at = bin.size();
    bin.insert(bin.end(), static_cast<const uint8_t*>(data),
               static_cast<const uint8_t*>(data) + bytes);
    doc["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}, {"target", target}});
    return int(doc["bufferViews"].size() - 1);
  }
  // count is in elements, not bytes: a VEC3 is one element. The normalized flag is written only
  // when set, and makes readers map bytes from 0 to 255 onto 0 to 1, as the colours need.
  int accessor(int v, int componentType, size_t count, const char* type, bool normalized = false) {
    json a = {
        {"bufferView", v}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    doc["accessors"].push_back(a);
    return int(doc["accessors"].size() - 1);
  }

  int mesh(const MeshData& raw) {
    const MeshData m = shareVertices(raw);
    // Our frame is glTF's mirrored in x: mirror back and turn the faces the other way.
    std::vector<float> pos, nrm;
    std::vector<uint8_t> col;
    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
      const Vec3 p(-v.px, v.py, v.pz);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      pos.insert(pos.end(), {p.x, p.y, p.z});
      nrm.insert(nrm.end(), {-v.nx, v.ny, v.nz});
      // Linear colours (the loader turns them back into display values).
      for (uint8_t c : {v.r, v.g, v.b})
        col.push_back(uint8_t(std::lround(std::pow(float(c) / 255.0f, 2.2f) * 255.0f)));
      // Alpha is not a colour and skips the 2.2 power, which turns a channel of 91 into 26, for
      // example. It also fills each colour up to the four components that VEC4 promises.
      col.push_back(v.a);
    }
    std::vector<uint32_t> idx;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
      idx.insert(idx.end(), {m.indices[i], m.indices[i + 2], m.indices[i + 1]});
    const int pa =
        accessor(view(pos.data(), pos.size() * 4, 34962), 5126, m.vertices.size(), "VEC3");
    // glTF requires these bounds on a position accessor, and they have to describe the mirrored
    // positions actually stored. node skips empty meshes, so the starting values of lo and hi do
    // not reach the file.
    doc["accessors"][size_t(pa)]["min"] = {lo.x, lo.y, lo.z};
    doc["accessors"][size_t(pa)]["max"] = {hi.x, hi.y, hi.z};
    const int na =
        accessor(view(nrm.data(), nrm.size() * 4, 34962), 5126, m.vertices.size(), "VEC3");
    const int ca =
        accessor(view(col.data(), col.size(), 34962), 5121, m.vertices.size(), "VEC4", true);
    const int ia = accessor(view(idx.data(), idx.size() * 4, 34963), 5125, idx.size(), "SCALAR");
    doc["meshes"].push_back(
        {{"primitives",
          json::array({{{"attributes", {{"POSITION", pa}, {"NORMAL", na}, {"COLOR_0", ca}}},
                        {"indices", ia},
                        {"material", 0}}})}});
    return int(doc["meshes"].size() - 1);
  }

  // Children are written before their parent, because the parent lists their indices. The parent's
  // own mesh is stored first, though: for the door, Leaf is node 0 and Door node 1, while the
  // frame is mesh 0 and the leaf mesh 1.
  int node(const Node& n) {
    json j = {{"name", n.name}};
    // x is negated to match the mirroring of the vertices in mesh; without it, left and right
    // parts would swap sides. A zero translation is glTF's default and is left out.
    if (n.translation != Vec3(0))
      j["translation"] = {-n.translation.x, n.translation.y, n.translation.z};
    if (!n.mesh.indices.empty()) j["mesh"] = mesh(n.mesh);
    std::vector<int> kids;
    for (const Node& c : n.children) kids.push_back(node(c));
    if (!kids.empty()) j["children"] = kids;
    doc["nodes"].push_back(j);
    return int(doc["nodes"].size() - 1);
  }

  // The scene and buffer entries are made after node returns, since the root's index and the full
  // length of bin are known only then. The binary data is embedded as a base64 URI, so each model
  // is a single file.
  std::string write(const Node& root) {
    doc = {{"asset", {{"version", "2.0"}, {"generator", "gazehub kit"}}},
           {"scene", 0},
           {"materials", json::array({{{"name", "Kit"},
                                       {"pbrMetallicRoughness",
                                        {{"metallicFactor", 0.0}, {"roughnessFactor", 0.8}}}}})},
           {"meshes", json::array()},
           {"nodes", json::array()},
           {"accessors", json::array()},
           {"bufferViews", json::array()}};
    const int r = node(root);
    doc["scenes"] = json::array({{{"nodes", {r}}}});
    doc["buffers"] =
        json::array({{{"byteLength", bin.size()},
                      {"uri", "data:application/octet-stream;base64," + base64(bin)}}});
    return doc.dump(1);
  }
};

}  // namespace

// Exit code 2 means wrong arguments, 1 a file that could not be written and 0 success. The first
// failure ends the run, and files already written stay.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gazehub_kit OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Item {
    const char* file;
    Node (*make)();
  };
  const Item items[] = {{"bat", bat},
                        {"creature", creature},
                        {"bee", bee},
                        {"butterfly", butterfly},
                        {"gun", gun},
                        {"car", car},
                        {"plane", plane},
                        {"boat", boat},
                        {"rocket", rocket},
                        {"chest", chest},
                        {"key", key},
                        {"gem", gem},
                        {"diamond", diamond},
                        {"door", door},
                        {"switch", switchModel},
                        {"teleporter", teleporter},
                        {"pillar", pillar},
                        {"brick", brick}};
  for (const Item& it : items) {
    Writer w;
    const std::string path = dir + "/" + it.file + ".gltf";
    // Binary mode keeps newlines as single bytes on every platform. The stream does not create
    // OUTDIR, which must exist; a failed open shows up in the test after the write.
    std::ofstream out(path, std::ios::binary);
    out << w.write(it.make()) << "\n";
    if (!out) {
      std::fprintf(stderr, "gazehub_kit: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("gazehub_kit: %zu models in %s\n", sizeof items / sizeof items[0], dir.c_str());
  return 0;
}
