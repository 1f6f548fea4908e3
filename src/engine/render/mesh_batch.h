// The frame's meshes as one batch: each camera (or eye) culls the mesh renderers against its
// view, then every piece some view sees is transformed and lit on the CPU once (shared by all
// views), and each view draws what it sees with one index list. Pieces no view sees cost a
// sphere test; a large mesh (a terrain) is culled tile by tile.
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

/// A stretch of a view's index list drawn with one texture (-1: none) in one state.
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

/// What one view looks through.
struct ViewCull {
  Mat4 viewProj{1};
  Vec3 position{0};  ///< where the view looks from (back faces are judged from here)
  Vec3 forward{0, 0, 1};
  bool ortho = false;
  int cullingMask = -1;
};

class MeshBatch {
 public:
  MeshBatch();
  /// Gathers every enabled mesh renderer of app for this frame (nothing is lit yet). eye gives
  /// highlights and the level of detail; pxPerUnit is how many screen pixels one unit covers
  /// at distance 1. Forgets the last frame's views.
  void prepare(App& app, const SceneLights& lights, const Vec3& eye, float pxPerUnit);
  /// Culls the gathered pieces against a view; returns the view's number for emit.
  int addView(const ViewCull& view);
  /// Transforms and lights every piece some view added so far sees, each once, into
  /// vertexData().
  void light();
  /// Appends the indices (into vertexData()) of the front-facing triangles view sees to out:
  /// opaque ones first (grouped by texture), then the transparent ones far to near; runs gets
  /// the draws, their first counted from the start of out. Call after light().
  void emit(int view, std::vector<uint32_t>& out, std::vector<DrawRun>& runs);
  /// The lit vertices of this frame, litVertexCount() of them.
  const LitVertex* vertexData() const { return verts_.data(); }
  size_t litVertexCount() const { return litCount_; }
  /// Pieces gathered this frame (a clustered mesh counts each piece).
  size_t pieceCount() const { return entries_.size(); }
  /// Pieces that passed view's cull.
  int drawn(int view) const { return int(views_[size_t(view)].count); }
  /// The geometry used for primitive p at detail level 0 (full) to 2 (coarsest).
  const MeshData& lod(PrimitiveMesh p, int level) const { return lods_[int(p)][level]; }
  static constexpr int kLevels = 3;

 private:
  struct Entry {
    Mat4 m;  // object to world
    const MeshData* mesh;
    uint32_t meshFirstVertex, vertexCount, firstIndex, indexCount;
    Vec3 centre;  // world
    float radius;
    Color color, emission;
    float smooth;
    int layer;
    int texture;
    bool unlit;
    bool transparent;
    bool wanted;     // some view sees it
    uint32_t first;  // in verts_, once lit
  };
  struct Seen {
    uint32_t entry;
    float key;  // transparent: squared distance, drawn far to near
  };
  struct View {
    ViewCull cull;
    uint32_t first, count;  // in seen_
  };
  /// Appends one mesh (model space, matrix m), or a piece per cluster of a clustered one.
  void add(const MeshData& mesh, int texture, const Mat4& m, const Color& c, const Color& em,
           const Material* mat, int layer, float radius, float scale);
  void lightEntry(Entry& e);
  MeshData lods_[kPrimitiveCount][kLevels];
  SceneLights lights_;
  Vec3 eye_{0};
  std::vector<LitVertex> verts_;  // only grows: its first litCount_ are this frame's
  size_t litCount_ = 0;
  std::vector<Entry> entries_;
  std::vector<Seen> seen_;
  std::vector<View> views_;
};

}  // namespace gz
