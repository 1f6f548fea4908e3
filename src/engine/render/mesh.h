// Geometry of the built-in primitive meshes, made once on the CPU. Triangles wind so that
// cross(b - a, c - a) points out of the surface.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render.h"

namespace gz {

struct MeshVertex {
  float px, py, pz;
  float nx, ny, nz;
  float u = 0, v = 0;                          ///< texture coordinates (models with a texture)
  uint8_t r = 255, g = 255, b = 255, a = 255;  ///< vertex colour, times the draw colour
};

/// A piece of a large mesh (a terrain's tile) that is culled on its own: its triangles
/// (indices firstIndex.. of the mesh's list) use only its own vertices (firstVertex..).
struct MeshCluster {
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;
  Vec3 centre{0};  ///< bounding sphere, model space
  float radius = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  /// Large meshes only: pieces that together hold every triangle once. Empty: one piece.
  std::vector<MeshCluster> clusters;
  /// Closes a cluster over the vertices and indices added since the last one (or the start).
  void endCluster();
};

/// Radius of the sphere about the origin that holds every vertex of m.
float meshBoundRadius(const MeshData& m);

constexpr int kPrimitiveCount = 6;

/// Builds the mesh of primitive p; detail 1 and 2 are coarser versions of the curved ones
/// (for meshes that cover few pixels).
MeshData buildPrimitive(PrimitiveMesh p, int detail = 0);
/// Radius of the primitive's bounding sphere about its origin, in its own units.
float primitiveBoundRadius(PrimitiveMesh p);
/// Name of p as scene files spell it ("Cube", ...).
const char* primitiveName(PrimitiveMesh p);

}  // namespace gz
