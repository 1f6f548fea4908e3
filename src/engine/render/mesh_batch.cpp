/*
 * Transforms and lights the scene's meshes into one shared world-space vertex array per frame,
 * then picks for a camera the triangles it can see. prepare empties the vertex and entry lists and
 * refills them through add, which records where each mesh's vertices start. cull runs after
 * prepare, once per camera: it tests entries against the view, drops back faces and writes indices
 * into the shared array, split into runs. Entries only point at their geometry, so the meshes must
 * stay alive and in place until the frame's last cull.
 */
#include "engine/render/mesh_batch.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/model.h"
#include "engine/render/procedural.h"
#include "engine/render/render_scene.h"

namespace gz {

namespace {

// Clamps before rounding, so overbright light saturates at 255 instead of wrapping. 0.5 gives
// 127.5 + 0.5, stored as 128.
uint8_t byte(float v) {
  return uint8_t((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f);
}

/// Detail level by the radius a mesh covers on screen, in pixels.
int detailFor(float radiusPx) {
  // A sphere of radius 1 at distance 30 with 600 pixels per unit covers 20 pixels and gets level
  // 1.
  return radiusPx >= 32 ? 0 : radiusPx >= 12 ? 1 : 2;
}

/// x^p for x in [0, 1] with p one of 8, 16, 32, 64: a few squarings instead of pow.
float powSquarings(float x, int p) {
  // The three fixed squarings reach x^8, the lowest power on offer. For p = 32 the loop runs at k
  // = 8 and k = 16, giving x^16 and then x^32.
  float r = x * x;  // 2
  r *= r;           // 4
  r *= r;           // 8
  for (int k = 8; k < p; k *= 2) r *= r;
  return r;
}

}  // namespace

MeshBatch::MeshBatch() {
  // All levels are built up front because entries keep the addresses of these meshes.
  for (int p = 0; p < kPrimitiveCount; ++p)
    for (int d = 0; d < kLevels; ++d) lods_[p][d] = buildPrimitive(PrimitiveMesh(p), d);
  // Starting capacities only. Clearing a vector keeps its storage, so later frames seldom
  // allocate.
  verts_.reserve(1 << 15);
  entries_.reserve(512);
  opaque_.reserve(512);
  transparent_.reserve(128);
}

// Fills the batch for one frame. The eye given here sets detail and highlights for every camera
// that culls afterwards.
void MeshBatch::prepare(App& app, const SceneLights& lights, const Vec3& eye, float pxPerUnit) {
  RenderScene& rs = RenderScene::of(app);
  verts_.clear();
  entries_.clear();
  for (MeshRenderer* mr : rs.meshes) {
    const Material* mat = mr->sharedMaterial();
    if (!mat && !mr->material.empty() && rs.firstReport("material:", mr->material))
      app.log().error(
          "MeshRenderer on \"" + mr->object().path() + "\": no material \"" + mr->material +
          "\" (define it with a MaterialAsset or Materials::get); drawn with its own colour");
    // A material's colour replaces the renderer's own, alpha included, while the two emissions
    // below are added together.
    const Color c = mat ? mat->color : mr->color;
    // Fully transparent meshes leave before any vertex work.
    if (c.a <= 0) continue;
    Color em = mr->emission;
    if (mat) em = Color{em.r + mat->emission.r, em.g + mat->emission.g, em.b + mat->emission.b, 1};
    const Mat4 m = worldMatrix(mr->object());
    // The longest matrix column is the largest axis scale, so the scaled radius still encloses an
    // unevenly stretched mesh: scales 1, 2, 3 give s2 = 9 and scale 3.
    const float s2 = std::max(dot(Vec3(m[0]), Vec3(m[0])),
                              std::max(dot(Vec3(m[1]), Vec3(m[1])), dot(Vec3(m[2]), Vec3(m[2]))));
    const float scale = std::sqrt(s2);
    // Keeps the layer within 0 to 31, the range cull can shift a 32-bit mask by.
    const int layer = mr->object().layer() & 31;
    // A model wins over a procedural mesh, and that over the primitive. Each part becomes its own
    // entry but carries the whole model's radius, because the sphere is centred on the model's
    // origin.
    if (const Model* model = mr->resolvedModel()) {
      for (const ModelPart& part : model->parts)
        add(part.mesh, part.texture, m, c, em, mat, layer, model->radius * scale, lights, eye);
      continue;
    }
    if (ProceduralMesh* p = mr->procedural()) {
      const MeshData& mesh = p->mesh();
      add(mesh, -1, m, c, em, mat, layer, p->boundRadius() * scale, lights, eye);
      continue;
    }
    const float radius = primitiveBoundRadius(mr->mesh) * scale;
    // The floor keeps the division below finite when the eye sits at the mesh's centre.
    const float dist = std::max(distance(Vec3(m[3]), eye), 1e-3f);
    add(lods_[int(mr->mesh)][detailFor(radius * pxPerUnit / dist)], -1, m, c, em, mat, layer,
        radius, lights, eye);
  }
}

void MeshBatch::add(const MeshData& mesh, int texture, const Mat4& m, const Color& c,
                    const Color& em, const Material* mat, int layer, float radius,
                    const SceneLights& lights, const Vec3& eye) {
  const Vec3 s2(dot(Vec3(m[0]), Vec3(m[0])), dot(Vec3(m[1]), Vec3(m[1])),
                dot(Vec3(m[2]), Vec3(m[2])));
  Entry e;
  e.centre = Vec3(m[3]);
  e.radius = radius;
  e.mesh = &mesh;
  // Must be read before the loop appends: mesh indices count from 0 and cull adds this offset.
  e.firstVertex = uint32_t(verts_.size());
  e.layer = layer;
  e.transparent = c.a < 0.999f;
  e.sortKey = 0;
  e.texture = texture;
  {
    const bool unlit = mat && mat->unlit;
    const float smooth = mat ? clamp01(mat->smoothness) : 0.3f;
    // Smoother surfaces get tighter highlights. Without a material, smoothness 0.3 selects power
    // 16.
    const int power = smooth < 0.25f ? 8 : smooth < 0.5f ? 16 : smooth < 0.75f ? 32 : 64;
    // Written out by hand: this loop runs for every vertex of every mesh, every frame.
    const float* M = &m[0][0];  // column-major
    // The floor avoids dividing by zero when an axis is scaled flat.
    const float ix = 1 / std::max(s2.x, 1e-12f), iy = 1 / std::max(s2.y, 1e-12f),
                iz = 1 / std::max(s2.z, 1e-12f);
    constexpr float k255 = 1.0f / 255.0f;
    for (const MeshVertex& v : e.mesh->vertices) {
      const float px = M[0] * v.px + M[4] * v.py + M[8] * v.pz + M[12];
      const float py = M[1] * v.px + M[5] * v.py + M[9] * v.pz + M[13];
      const float pz = M[2] * v.px + M[6] * v.py + M[10] * v.pz + M[14];
      float r = c.r * float(v.r) * k255, g = c.g * float(v.g) * k255, b = c.b * float(v.b) * k255;
      if (!unlit) {
        // Normal through rotation and inverse scale: M * (n / s^2).
        const float ax = v.nx * ix, ay = v.ny * iy, az = v.nz * iz;
        float nx = M[0] * ax + M[4] * ay + M[8] * az;
        float ny = M[1] * ax + M[5] * ay + M[9] * az;
        float nz = M[2] * ax + M[6] * ay + M[10] * az;
        const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (nl > 0) nx /= nl, ny /= nl, nz /= nl;
        // Maps the normal's height from -1..1 to 0..1: facing down takes the ground colour, facing
        // up the sky colour, sideways half of each.
        const float up = ny * 0.5f + 0.5f;
        float lr = lights.ambientGround.r + (lights.ambientSky.r - lights.ambientGround.r) * up;
        float lg = lights.ambientGround.g + (lights.ambientSky.g - lights.ambientGround.g) * up;
        float lb = lights.ambientGround.b + (lights.ambientSky.b - lights.ambientGround.b) * up;
        float sr = 0, sg = 0, sb = 0;
        float vx = eye.x - px, vy = eye.y - py, vz = eye.z - pz;
        const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
        if (vl > 0) vx /= vl, vy /= vl, vz /= vl;
        for (int i = 0; i < lights.count; ++i) {
          const Vec3& L = lights.dir[i];
          // L is the way the light travels, so the sign is turned to make surfaces facing the
          // light positive.
          const float nd = -(nx * L.x + ny * L.y + nz * L.z);
          if (nd <= 0) continue;
          const Vec3& lc = lights.color[i];
          lr += lc.x * nd, lg += lc.y * nd, lb += lc.z * nd;
          if (smooth <= 0) continue;
          // Half vector between the directions to the eye and to the light; subtracting L adds the
          // direction to the light.
          float hx = vx - L.x, hy = vy - L.y, hz = vz - L.z;
          const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
          if (hl <= 0) continue;
          const float nh = (nx * hx + ny * hy + nz * hz) / hl;
          if (nh <= 0) continue;
          // Smoothness also scales the strength, up to half the light's colour.
          const float k = powSquarings(nh, power) * smooth * 0.5f;
          sr += lc.x * k, sg += lc.y * k, sb += lc.z * k;
        }
        // The highlight is added after the surface colour is multiplied in, so it keeps the
        // light's colour.
        r = r * lr + sr, g = g * lg + sg, b = b * lb + sb;
      }
      verts_.push_back(LitVertex{px, py, pz, byte(r + em.r), byte(g + em.g), byte(b + em.b),
                                 byte(c.a * float(v.a) * k255), v.u, v.v});
    }
  }
  entries_.push_back(e);
}

// Needs a finished prepare. Both output vectors are emptied first, so callers can reuse them.
void MeshBatch::cull(const Mat4& vp, const Vec3& camPos, const Vec3& viewDir, bool ortho,
                     int cullingMask, std::vector<uint32_t>& out, std::vector<DrawRun>& runs) {
  out.clear();
  runs.clear();
  transparent_.clear();
  opaque_.clear();
  lastDrawn_ = 0;
  auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
  // A point is in view while -w <= x, y, z <= w in clip space. Each bound becomes a plane in world
  // space, such as w + x >= 0 from row 3 plus row 0.
  Vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                    row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // Unit normals turn the plane equation into a distance in world units, which can be compared
  // with a radius.
  for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-8f);
  // Back faces are dropped here: a software rasteriser pays for every triangle it is handed,
  // culled or not, and this halves them for a few multiplications each.
  const LitVertex* vs = verts_.data();
  auto emit = [&](const Entry& e) {
    if (runs.empty() || runs.back().texture != e.texture ||
        runs.back().transparent != e.transparent) {
      // The previous run stays empty when all its triangles faced away; dropping it avoids a draw
      // of nothing.
      if (!runs.empty() && runs.back().count == 0) runs.pop_back();
      runs.push_back(DrawRun{uint32_t(out.size()), 0, e.texture, e.transparent});
    }
    const size_t before = out.size();
    const std::vector<uint32_t>& idx = e.mesh->indices;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t a = e.firstVertex + idx[t], b = e.firstVertex + idx[t + 1],
                     c = e.firstVertex + idx[t + 2];
      const LitVertex &A = vs[a], &B = vs[b], &C = vs[c];
      const float ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
      const float wx = C.x - A.x, wy = C.y - A.y, wz = C.z - A.z;
      const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      // Orthographic rays are parallel, so the view direction serves every triangle; in
      // perspective the direction from the triangle to the camera decides. Edge-on triangles give
      // 0 and are dropped.
      const float facing =
          ortho ? -(nx * viewDir.x + ny * viewDir.y + nz * viewDir.z)
                : nx * (camPos.x - A.x) + ny * (camPos.y - A.y) + nz * (camPos.z - A.z);
      if (facing <= 0) continue;
      out.push_back(a);
      out.push_back(b);
      out.push_back(c);
    }
    runs.back().count += uint32_t(out.size() - before);
  };
  for (Entry& e : entries_) {
    if (!((unsigned(cullingMask) >> unsigned(e.layer)) & 1u)) continue;
    bool inside = true;
    // Rejects a mesh only when its sphere lies wholly beyond one plane, so a sphere near a corner
    // may pass while out of sight.
    for (const Vec4& p : planes)
      if (dot(Vec3(p), e.centre) + p.w < -e.radius) {
        inside = false;
        break;
      }
    if (!inside) continue;
    ++lastDrawn_;
    if (e.transparent) {
      // Squared distance sorts the same way as distance and saves the root.
      e.sortKey = sqrLength(e.centre - camPos);
      transparent_.push_back(&e);
    } else {
      opaque_.push_back(&e);
    }
  }
  // Opaque meshes by texture (one draw each; untextured first), then the transparent ones far
  // to near.
  std::sort(opaque_.begin(), opaque_.end(), [](const Entry* a, const Entry* b) {
    // firstVertex breaks ties, so meshes with one texture keep the order prepare added them in.
    return a->texture != b->texture ? a->texture < b->texture : a->firstVertex < b->firstVertex;
  });
  for (const Entry* e : opaque_) emit(*e);
  std::sort(transparent_.begin(), transparent_.end(),
            [](const Entry* a, const Entry* b) { return a->sortKey > b->sortKey; });
  for (const Entry* e : transparent_) emit(*e);
  // emit drops an empty run only when the next one opens, so the last needs its own check.
  if (!runs.empty() && runs.back().count == 0) runs.pop_back();
}

}  // namespace gz
