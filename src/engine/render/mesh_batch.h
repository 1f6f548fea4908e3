// The frame's meshes as one batch: every mesh renderer is transformed and lit on the CPU once
// per frame (shared by all cameras), then each camera draws what it sees with one index list.
// Software rasterisers (CI, the benchmark) pay per draw, per instance and per vertex shaded in
// their one vertex thread, so this beats instancing there; desktop GPUs do not mind either way.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/render.h"

namespace gz {

class App;

/// A vertex ready to draw: world position, lit colour and texture coordinates.
struct LitVertex {
  float x, y, z;
  uint8_t r, g, b, a;
  float u, v;
};

/// A stretch of a camera's index list drawn with one texture (-1: none) in one state.
struct DrawRun {
  uint32_t first = 0, count = 0;  ///< in indices
  int texture = -1;
  bool transparent = false;
};

/// Lighting of one frame.
struct SceneLights {
  int count = 0;
  Vec3 dir[4];    ///< direction the light travels
  Vec3 color[4];  ///< colour times intensity
  Color ambientSky, ambientGround;
};

class MeshBatch {
 public:
  MeshBatch();
  /// Transforms and lights every enabled mesh renderer of app. eye gives highlights and the
  /// level of detail; pxPerUnit is how many screen pixels one unit covers at distance 1.
  void prepare(App& app, const SceneLights& lights, const Vec3& eye, float pxPerUnit);
  /// Indices (into vertices()) of the front-facing triangles a camera sees: opaque ones first
  /// (grouped by texture), then the transparent ones far to near. runs splits the list into
  /// draws. viewDir is the camera's forward (used for orthographic cameras).
  void cull(const Mat4& viewProj, const Vec3& camPos, const Vec3& viewDir, bool ortho,
            int cullingMask, std::vector<uint32_t>& out, std::vector<DrawRun>& runs);
  const std::vector<LitVertex>& vertices() const { return verts_; }
  size_t meshCount() const { return entries_.size(); }
  /// Meshes that passed the last cull.
  int lastDrawn() const { return lastDrawn_; }
  /// The geometry used for primitive p at detail level 0 (full) to 2 (coarsest).
  const MeshData& lod(PrimitiveMesh p, int level) const { return lods_[int(p)][level]; }
  static constexpr int kLevels = 3;

 private:
  struct Entry {
    uint32_t firstVertex;
    const MeshData* mesh;
    Vec3 centre;
    float radius;
    int layer;
    bool transparent;
    float sortKey;
    int texture;
  };
  /// Lights and appends one mesh (model space, matrix m) as an entry.
  void add(const MeshData& mesh, int texture, const Mat4& m, const Color& c, const Color& em,
           const Material* mat, int layer, float radius, const SceneLights& lights,
           const Vec3& eye);
  MeshData lods_[kPrimitiveCount][kLevels];
  std::vector<LitVertex> verts_;
  std::vector<Entry> entries_;
  std::vector<const Entry*> transparent_, opaque_;
  int lastDrawn_ = 0;
};

}  // namespace gz
