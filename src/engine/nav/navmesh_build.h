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
  NavMeshOrigin origin = NavMeshOrigin::Built;
};

/// Builds a single-tile mesh covering the geometry. False with error set when nothing is
/// walkable or the mesh would be too large for one tile. A mesh this process made for the same
/// input is copied; else, with bakedDir set, the baked file of this input there is read when it
/// is whole; else the mesh is built.
bool buildNavMeshData(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                      NavMeshData& out, std::string& error, const std::string& bakedDir = "");
/// Builds without looking at what is kept or baked (what a bake writes, and tests compare).
bool buildNavMeshDataFresh(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                           NavMeshData& out, std::string& error);
void freeNavMeshData(NavMeshData& data);

/// Hash of a build's whole input (every vertex, triangle and flag, and the settings): a baked
/// mesh is found by it, so a change of the scene's geometry finds none and builds.
uint64_t navInputHash(const NavGeometry& geometry, const NavMeshBuildSettings& settings);
/// The baked mesh file of the input with that hash under dir.
std::string bakedNavMeshPath(const std::string& dir, uint64_t inputHash);
/// Reads the baked mesh of the input with that hash from dir; false when there is none or the
/// file is not whole (its header or its checksum disagree), which callers take as "build it".
bool readBakedNavMesh(const std::string& dir, uint64_t inputHash, NavMeshData& out);
/// Writes bytes as the baked mesh of the input with that hash under dir; false with error.
bool writeBakedNavMesh(const std::string& dir, uint64_t inputHash, const unsigned char* bytes,
                       int size, int polygons, std::string& error);
/// Whether builds read baked files (on by default). Off, what the process kept is dropped too, so
/// every mesh is built: what a bake does, as a baked file must be what a build makes.
void setBakedNavMeshesRead(bool on);
/// Calls fn with the input hash, bytes and polygon count of every mesh this process keeps.
void forEachKeptNavMesh(void (*fn)(void* user, uint64_t inputHash, const unsigned char* bytes,
                                   int size, int polygons),
                        void* user);

}  // namespace gz
