// Building navigation mesh data from triangles (engine internal, used by NavMeshWorld).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/nav.h"

namespace gz {

/// World-space input triangles; walkable[t] says whether triangle t may be walked on (it still
/// must be flat enough); the others only block.
struct NavGeometry {
  std::vector<float> verts;  // x, y, z per vertex
  std::vector<int> tris;     // three vertex indices per triangle
  std::vector<uint8_t> walkable;
};

/// One tile of navigation mesh data. The bytes come from the navigation library's allocator
/// and belong to whoever holds this until they are given to a mesh or freed.
struct NavMeshData {
  unsigned char* bytes = nullptr;
  int size = 0;
  int polygons = 0;
};

/// Builds a single-tile mesh covering the geometry. False with error set when nothing is
/// walkable or the mesh would be too large for one tile.
bool buildNavMeshData(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                      NavMeshData& out, std::string& error);
void freeNavMeshData(NavMeshData& data);

}  // namespace gz
