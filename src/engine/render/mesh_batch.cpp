/*
 * Turns the scene's mesh renderers into pieces, culls them for each view, lights the wanted ones
 * once and writes index lists of front faces. Pieces sit in entries_, each view owns a slice of
 * seen_ that names entries, and lit vertices go to verts_, which the index lists point into. A
 * frame runs prepare, addView for its views, light, then emit for each view. The wanted flag
 * carries the cull's result to lighting, and first tells emit where a piece's lit copy starts.
 * Pieces already lit are skipped, so light can run again after more views are added.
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

uint8_t byte(float v) {
  return uint8_t((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f);
}

/// Detail level by the radius a mesh covers on screen, in pixels.
int detailFor(float radiusPx) {
  return radiusPx >= 32 ? 0 : radiusPx >= 12 ? 1 : 2;
}

/// x^p for x in [0, 1] with p one of 8, 16, 32, 64: a few squarings instead of pow.
float powSquarings(float x, int p) {
  // For p = 32 the loop squares x^8 twice, at k = 8 and k = 16.
  float r = x * x;  // 2
  r *= r;           // 4
  r *= r;           // 8
  for (int k = 8; k < p; k *= 2) r *= r;
  return r;
}

}  // namespace

MeshBatch::MeshBatch() {
  for (int p = 0; p < kPrimitiveCount; ++p)
    for (int d = 0; d < kLevels; ++d) lods_[p][d] = buildPrimitive(PrimitiveMesh(p), d);
  // Sized, not just reserved, because lightEntry writes through a raw pointer.
  verts_.resize(1 << 17);  // a large scene's count: growing costs its first frame a copy
  entries_.reserve(1024);
  seen_.reserve(2048);
  views_.reserve(8);
}

// Entries keep pointers to the meshes gathered here, so those meshes must stay in place until the
// frame's last emit.
void MeshBatch::prepare(App& app, const SceneLights& lights, const Vec3& eye, float pxPerUnit) {
  RenderScene& rs = RenderScene::of(app);
  lights_ = lights;
  eye_ = eye;
  litCount_ = 0;
  entries_.clear();
  seen_.clear();
  views_.clear();
  for (MeshRenderer* mr : rs.meshes) {
    const Material* mat = mr->sharedMaterial();
    if (!mat && !mr->material.empty() && rs.firstReport("material:", mr->material))
      app.log().error(
          "MeshRenderer on \"" + mr->object().path() + "\": no material \"" + mr->material +
          "\" (define it with a MaterialAsset or Materials::get); drawn with its own colour");
    // A material's colour replaces the renderer's own, while its emission is added to it.
    const Color c = mat ? mat->color : mr->color;
    if (c.a <= 0) continue;
    Color em = mr->emission;
    if (mat) em = Color{em.r + mat->emission.r, em.g + mat->emission.g, em.b + mat->emission.b, 1};
    const Mat4 m = worldMatrix(mr->object());
    // Squared lengths of the matrix's three axis columns. The largest axis scale sizes the
    // bounding sphere: scales 1, 2, 3 give 3.
    const float s2 = std::max(dot(Vec3(m[0]), Vec3(m[0])),
                              std::max(dot(Vec3(m[1]), Vec3(m[1])), dot(Vec3(m[2]), Vec3(m[2]))));
    const float scale = std::sqrt(s2);
    // Keeps the shift of the culling mask in addView within 0 to 31.
    const int layer = mr->object().layer() & 31;
    // The detail level for a piece of this radius (world units) at this object's distance.
    auto detail = [&](float radius) {
      // With radius 2, 600 pixels per unit and distance 50 this is 24 pixels, so level 1. The
      // floor avoids dividing by zero when the eye is at the object's origin.
      return detailFor(radius * pxPerUnit / std::max(distance(Vec3(m[3]), eye), 1e-3f));
    };
    if (const Model* model = mr->resolvedModel()) {
      for (const ModelPart& part : model->parts)
        add(part.mesh, part.texture, m, c, em, mat, layer, model->radius * scale, scale);
      continue;
    }
    if (ProceduralMesh* p = mr->procedural()) {
      const float radius = p->boundRadius() * scale;
      add(p->drawMesh(detail(radius)), -1, m, c, em, mat, layer, radius, scale);
      continue;
    }
    const float radius = primitiveBoundRadius(mr->mesh) * scale;
    add(lods_[int(mr->mesh)][detail(radius)], -1, m, c, em, mat, layer, radius, scale);
  }
}

void MeshBatch::add(const MeshData& mesh, int texture, const Mat4& m, const Color& c,
                    const Color& em, const Material* mat, int layer, float radius, float scale) {
  Entry e;
  e.m = m;
  e.mesh = &mesh;
  e.color = c;
  e.emission = em;
  e.unlit = mat && mat->unlit;
  e.smooth = mat ? clamp01(mat->smoothness) : 0.3f;
  e.layer = layer;
  e.texture = texture;
  // Judged by the draw colour alone: vertex and texture alpha do not move a piece to the
  // transparent group.
  e.transparent = c.a < 0.999f;
  e.wanted = false;
  e.first = 0;
  if (mesh.clusters.empty()) {
    e.meshFirstVertex = 0;
    e.vertexCount = uint32_t(mesh.vertices.size());
    e.firstIndex = 0;
    e.indexCount = uint32_t(mesh.indices.size());
    // The whole mesh's radius is measured about the model's origin, which the matrix puts at its
    // translation column.
    e.centre = Vec3(m[3]);
    e.radius = radius;
    entries_.push_back(e);
    return;
  }
  for (const MeshCluster& k : mesh.clusters) {
    e.meshFirstVertex = k.firstVertex;
    e.vertexCount = k.vertexCount;
    e.firstIndex = k.firstIndex;
    e.indexCount = k.indexCount;
    e.centre = Vec3(m * Vec4(k.centre, 1));
    e.radius = k.radius * scale;
    entries_.push_back(e);
  }
}

int MeshBatch::addView(const ViewCull& v) {
  // Slices are kept as offsets because seen_ may move when it grows.
  View view{v, uint32_t(seen_.size()), 0};
  const Mat4& vp = v.viewProj;
  auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
  // Clip space's -w <= x becomes row(3) + row(0) >= 0 and x <= w becomes row(3) - row(0) >= 0; y
  // and z follow suit, so inside is each plane's positive side.
  Vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                    row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // With unit normals the plane test gives a distance in world units, comparable to a radius.
  for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-8f);
  for (uint32_t i = 0; i < uint32_t(entries_.size()); ++i) {
    Entry& e = entries_[i];
    if (!((unsigned(v.cullingMask) >> unsigned(e.layer)) & 1u)) continue;
    // A sphere is dropped once it lies wholly behind one plane: with radius 2, a centre 1.5 behind
    // stays and 2.5 behind goes.
    bool inside = true;
    for (const Vec4& p : planes)
      if (dot(Vec3(p), e.centre) + p.w < -e.radius) {
        inside = false;
        break;
      }
    if (!inside) continue;
    e.wanted = true;
    seen_.push_back(Seen{i, e.transparent ? sqrLength(e.centre - v.position) : 0.0f});
  }
  view.count = uint32_t(seen_.size()) - view.first;
  // Opaque pieces by texture (one draw each; untextured first) in scene order, then the
  // transparent ones far to near.
  std::sort(seen_.begin() + long(view.first), seen_.end(), [&](const Seen& a, const Seen& b) {
    const Entry &ea = entries_[a.entry], &eb = entries_[b.entry];
    if (ea.transparent != eb.transparent) return eb.transparent;
    if (ea.transparent) return a.key > b.key;
    return ea.texture != eb.texture ? ea.texture < eb.texture : a.entry < b.entry;
  });
  views_.push_back(view);
  return int(views_.size()) - 1;
}

void MeshBatch::light() {
  // All the room is made before any piece is lit, so storage does not move under lightEntry's
  // pointer. Growth can still outdate a vertexData() pointer taken earlier.
  size_t need = litCount_;
  for (const Entry& e : entries_)
    if (e.wanted && e.first == 0 && e.vertexCount) need += e.vertexCount;
  if (need > verts_.size()) verts_.resize(std::max(need, verts_.size() * 2));
  for (Entry& e : entries_)
    if (e.wanted && e.first == 0 && e.vertexCount) lightEntry(e);
}

void MeshBatch::lightEntry(Entry& e) {
  // first is one past the start, so 0 means "not lit yet".
  e.first = uint32_t(litCount_) + 1;
  LitVertex* out = verts_.data() + litCount_;
  litCount_ += e.vertexCount;
  const Mat4& m = e.m;
  const Color& c = e.color;
  const Color& em = e.emission;
  const SceneLights& lights = lights_;
  const Vec3& eye = eye_;
  const bool unlit = e.unlit;
  const float smooth = e.smooth;
  const int power = smooth < 0.25f ? 8 : smooth < 0.5f ? 16 : smooth < 0.75f ? 32 : 64;
  const Vec3 s2(dot(Vec3(m[0]), Vec3(m[0])), dot(Vec3(m[1]), Vec3(m[1])),
                dot(Vec3(m[2]), Vec3(m[2])));
  // Written out by hand: this loop runs for every vertex of every piece seen, every frame.
  const float* M = &m[0][0];  // column-major
  // The floor keeps the inverse finite for an axis scaled to zero.
  const float ix = 1 / std::max(s2.x, 1e-12f), iy = 1 / std::max(s2.y, 1e-12f),
              iz = 1 / std::max(s2.z, 1e-12f);
  constexpr float k255 = 1.0f / 255.0f;
  const MeshVertex* in = e.mesh->vertices.data() + e.meshFirstVertex;
  // Flat-shaded faces give their three vertices one normal: the normal's transform and the
  // ambient and diffuse light are worked out once for such a run (only the highlight, which
  // depends on where the vertex is, is per vertex).
  bool cached = false;
  float cx = 0, cy = 0, cz = 0;              // the model-space normal the values below are for
  float nx = 0, ny = 0, nz = 0;              // world normal
  float dr = 0, dg = 0, db = 0, nd[4] = {};  // ambient plus diffuse; each light's n.l
  for (uint32_t k = 0; k < e.vertexCount; ++k) {
    const MeshVertex& v = in[k];
    const float px = M[0] * v.px + M[4] * v.py + M[8] * v.pz + M[12];
    const float py = M[1] * v.px + M[5] * v.py + M[9] * v.pz + M[13];
    const float pz = M[2] * v.px + M[6] * v.py + M[10] * v.pz + M[14];
    float r = c.r * float(v.r) * k255, g = c.g * float(v.g) * k255, b = c.b * float(v.b) * k255;
    if (!unlit) {
      // The flag is needed besides the comparison: a first normal of zero would match the starting
      // values and skip the work.
      if (!cached || v.nx != cx || v.ny != cy || v.nz != cz) {
        cached = true;
        cx = v.nx, cy = v.ny, cz = v.nz;
        // Normal through rotation and inverse scale: M * (n / s^2).
        const float ax = v.nx * ix, ay = v.ny * iy, az = v.nz * iz;
        // With scale (2, 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0), still at right angles
        // to the stretched surface.
        nx = M[0] * ax + M[4] * ay + M[8] * az;
        ny = M[1] * ax + M[5] * ay + M[9] * az;
        nz = M[2] * ax + M[6] * ay + M[10] * az;
        const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (nl > 0) nx /= nl, ny /= nl, nz /= nl;
        // Blends ambient from ground to sky: 0 for a normal facing down, 0.5 sideways, 1 up.
        const float up = ny * 0.5f + 0.5f;
        dr = lights.ambientGround.r + (lights.ambientSky.r - lights.ambientGround.r) * up;
        dg = lights.ambientGround.g + (lights.ambientSky.g - lights.ambientGround.g) * up;
        db = lights.ambientGround.b + (lights.ambientSky.b - lights.ambientGround.b) * up;
        // nd and the light arrays have four slots, so lights.count must not exceed 4.
        for (int i = 0; i < lights.count; ++i) {
          const Vec3& L = lights.dir[i];
          // Negated because dir is the way the light travels. Stored even when not positive, since
          // the highlight loop reads it to skip lights behind the surface.
          nd[i] = -(nx * L.x + ny * L.y + nz * L.z);
          if (nd[i] <= 0) continue;
          const Vec3& lc = lights.color[i];
          dr += lc.x * nd[i], dg += lc.y * nd[i], db += lc.z * nd[i];
        }
      }
      float sr = 0, sg = 0, sb = 0;
      if (smooth > 0) {
        float vx = eye.x - px, vy = eye.y - py, vz = eye.z - pz;
        const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
        if (vl > 0) vx /= vl, vy /= vl, vz /= vl;
        for (int i = 0; i < lights.count; ++i) {
          if (nd[i] <= 0) continue;
          const Vec3& L = lights.dir[i];
          const Vec3& lc = lights.color[i];
          // Half vector between the directions to the eye and to the light; the latter is -L,
          // hence the subtraction.
          float hx = vx - L.x, hy = vy - L.y, hz = vz - L.z;
          const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
          if (hl <= 0) continue;
          const float nh = (nx * hx + ny * hy + nz * hz) / hl;
          if (nh <= 0) continue;
          const float k = powSquarings(nh, power) * smooth * 0.5f;
          sr += lc.x * k, sg += lc.y * k, sb += lc.z * k;
        }
      }
      // The highlight is added after the surface colour is applied, so a black surface still
      // shines.
      r = r * dr + sr, g = g * dg + sg, b = b * db + sb;
    }
    out[k] = LitVertex{
        px,  py, pz, byte(r + em.r), byte(g + em.g), byte(b + em.b), byte(c.a * float(v.a) * k255),
        v.u, v.v};
  }
}

void MeshBatch::emit(int viewIndex, std::vector<uint32_t>& out, std::vector<DrawRun>& runs) {
  const View& view = views_[size_t(viewIndex)];
  const ViewCull& v = view.cull;
  const Vec3& camPos = v.position;
  const Vec3& viewDir = v.forward;
  const bool ortho = v.ortho;
  // Runs of earlier views may already be in the list; this mark keeps them from being extended or
  // removed here.
  const size_t firstRun = runs.size();
  // Back faces are dropped here: a software rasteriser pays for every triangle it is handed,
  // culled or not, and this halves them for a few multiplications each.
  const LitVertex* vs = verts_.data();
  for (uint32_t s = view.first; s < view.first + view.count; ++s) {
    const Entry& e = entries_[seen_[s].entry];
    if (e.first == 0) continue;  // not lit: added after light()
    if (runs.size() == firstRun || runs.back().texture != e.texture ||
        runs.back().transparent != e.transparent) {
      // Drops a run whose triangles all faced away, so no empty draw is left behind.
      if (runs.size() > firstRun && runs.back().count == 0) runs.pop_back();
      runs.push_back(DrawRun{uint32_t(out.size()), 0, e.texture, e.transparent});
    }
    const size_t before = out.size();
    // Mesh indices point into the mesh's vertices; the piece's lit copy starts at base.
    const uint32_t base = e.first - 1 - e.meshFirstVertex;
    const uint32_t* idx = e.mesh->indices.data() + e.firstIndex;
    for (uint32_t t = 0; t + 2 < e.indexCount; t += 3) {
      const uint32_t a = base + idx[t], b = base + idx[t + 1], c = base + idx[t + 2];
      const LitVertex &A = vs[a], &B = vs[b], &C = vs[c];
      const float ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
      const float wx = C.x - A.x, wy = C.y - A.y, wz = C.z - A.z;
      const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      // Parallel views compare with one direction; otherwise the vector from a corner to the
      // camera decides. Edge-on and zero-area triangles give 0 and are dropped.
      const float facing =
          ortho ? -(nx * viewDir.x + ny * viewDir.y + nz * viewDir.z)
                : nx * (camPos.x - A.x) + ny * (camPos.y - A.y) + nz * (camPos.z - A.z);
      if (facing <= 0) continue;
      out.push_back(a);
      out.push_back(b);
      out.push_back(c);
    }
    runs.back().count += uint32_t(out.size() - before);
  }
  if (runs.size() > firstRun && runs.back().count == 0) runs.pop_back();
}

}  // namespace gz
