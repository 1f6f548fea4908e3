// The Recast pipeline: rasterise the triangles into voxels, keep the spans an agent fits on,
// shrink them by the agent radius, split them into regions, trace and simplify their outlines
// into polygons with a height detail mesh, and pack the result as Detour tile data.
#include "engine/nav/navmesh_build.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/core/file.h"

namespace gz {

namespace {

constexpr unsigned short kWalkFlag = 1;
/// Cells of the area at most (400 x 400): a build's time grows with the cell count, so big
/// outdoor areas are sampled coarser than the setting asks.
constexpr float kCellBudget = 400.0f * 400.0f;
/// Cells across the narrow side at least: fewer leave no room for an agent, and none crash the
/// rasteriser, so a long narrow area is sampled finer than the setting asks.
constexpr float kMinCellsAcross = 8;
/// Beyond this many cells an area is too long and narrow for one mesh.
constexpr double kMaxCells = 16e6;
/// Geometry beyond this size (metres, any axis) is not a scene an agent walks.
constexpr double kMaxExtent = 1e6;
/// An agent's height, climb or radius beyond this many cells.
constexpr float kMaxAgentCells = 4096;

struct HeightfieldDel {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDel {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursDel {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDel {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDel {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

}  // namespace

namespace {

/// Meshes made in this process, by their exact input: a scene loaded again (a restart, a return,
/// the next app of a test or fuzzer) copies its mesh instead of building or reading it again.
struct Kept {
  NavGeometry input;
  NavMeshBuildSettings settings;
  uint64_t hash = 0;
  std::vector<unsigned char> bytes;
  int polygons = 0;
};
constexpr size_t kKept = 16;
std::atomic<bool> readBaked{true};

std::mutex& keptMutex() {
  static std::mutex m;
  return m;
}
std::vector<Kept>& kept() {
  static std::vector<Kept> k;
  return k;
}

bool sameInput(const Kept& b, const NavGeometry& g, const NavMeshBuildSettings& st) {
  const NavMeshBuildSettings& a = b.settings;
  return a.agentRadius == st.agentRadius && a.agentHeight == st.agentHeight &&
         a.agentClimb == st.agentClimb && a.agentSlope == st.agentSlope &&
         a.cellSize == st.cellSize && a.cellHeight == st.cellHeight && b.input.verts == g.verts &&
         b.input.tris == g.tris && b.input.walkable == g.walkable;
}

/// Copies bytes into the navigation library's allocator, as a build hands them out.
bool give(const unsigned char* bytes, int size, int polygons, NavMeshData& out) {
  out.bytes = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  if (!out.bytes) return false;
  std::copy(bytes, bytes + size, out.bytes);
  out.size = size;
  out.polygons = polygons;
  return true;
}

constexpr uint64_t kHashSeed = 14695981039346656037ull;
constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xBF58476D1CE4E5B9ull,
                   kMul3 = 0x94D049BB133111EBull;

uint64_t rotl(uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

uint64_t mixWord(uint64_t h, uint64_t w) {
  return rotl(h ^ (w * kMul1), 29) * kMul2;
}

uint64_t finalMix(uint64_t h) {
  h = (h ^ (h >> 30)) * kMul2;
  h = (h ^ (h >> 27)) * kMul3;
  return h ^ (h >> 31);
}

/// Hashes n bytes on from h: eight bytes a step in four independent lanes, so a terrain's
/// input hashes in a few hundredths of a millisecond at the switch (a byte a step took most of
/// one). Words are read little-endian on every platform the game runs on, so the browser build
/// finds the same baked files.
uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t lane[4] = {h, h ^ kMul1, h ^ kMul2, h ^ kMul3};
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * size_t(k), 8);
      lane[k] = mixWord(lane[k], w);
    }
  for (int k = 0; i < n; i += 8, ++k) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, std::min<size_t>(8, n - i));
    lane[k] = mixWord(lane[k], w);
  }
  uint64_t out = finalMix(n ^ kMul3);
  for (uint64_t l : lane) out = finalMix(out ^ l);
  return out;
}

/// A baked file: this header, then the mesh's bytes.
struct BakedHeader {
  char magic[8] = {'G', 'Z', 'N', 'A', 'V', 'M', 'S', 'H'};
  uint32_t format = 2;  // 2: the hashes of hashBytes
  int32_t polygons = 0;
  uint64_t inputHash = 0;
  uint64_t bytesHash = 0;
  int32_t size = 0;
  int32_t pad = 0;
};

bool buildUncached(const NavGeometry& g, const NavMeshBuildSettings& st, NavMeshData& out,
                   std::string& error);

}  // namespace

uint64_t navInputHash(const NavGeometry& g, const NavMeshBuildSettings& st) {
  uint64_t h = kHashSeed;
  const float settings[] = {st.agentRadius, st.agentHeight, st.agentClimb,
                            st.agentSlope,  st.cellSize,    st.cellHeight};
  h = hashBytes(h, settings, sizeof settings);
  const uint64_t sizes[] = {g.verts.size(), g.tris.size(), g.walkable.size()};
  h = hashBytes(h, sizes, sizeof sizes);
  h = hashBytes(h, g.verts.data(), g.verts.size() * sizeof(float));
  h = hashBytes(h, g.tris.data(), g.tris.size() * sizeof(int));
  return hashBytes(h, g.walkable.data(), g.walkable.size());
}

std::string bakedNavMeshPath(const std::string& dir, uint64_t inputHash) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.nav", static_cast<unsigned long long>(inputHash));
  return dir + "/" + name;
}

bool readBakedNavMesh(const std::string& dir, uint64_t inputHash, NavMeshData& out) {
  std::string text;
  if (!readFile(bakedNavMeshPath(dir, inputHash), text) || text.size() < sizeof(BakedHeader))
    return false;
  BakedHeader h, want;
  std::memcpy(&h, text.data(), sizeof h);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + sizeof h;
  if (std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 || h.format != want.format ||
      h.inputHash != inputHash || h.size <= 0 || h.polygons < 0 ||
      size_t(h.size) != text.size() - sizeof h ||
      hashBytes(kHashSeed, bytes, size_t(h.size)) != h.bytesHash)
    return false;
  if (!give(bytes, h.size, h.polygons, out)) return false;
  out.origin = NavMeshOrigin::Baked;
  return true;
}

bool writeBakedNavMesh(const std::string& dir, uint64_t inputHash, const unsigned char* bytes,
                       int size, int polygons, std::string& error) {
  BakedHeader h;
  h.polygons = polygons;
  h.inputHash = inputHash;
  h.bytesHash = hashBytes(kHashSeed, bytes, size_t(size));
  h.size = size;
  const std::string path = bakedNavMeshPath(dir, inputHash);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(&h, sizeof h, 1, f) == 1 &&
            std::fwrite(bytes, 1, size_t(size), f) == size_t(size);
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) error = "cannot write " + path;
  return ok;
}

void forEachKeptNavMesh(void (*fn)(void*, uint64_t, const unsigned char*, int, int), void* user) {
  std::lock_guard<std::mutex> lock(keptMutex());
  for (const Kept& k : kept()) fn(user, k.hash, k.bytes.data(), int(k.bytes.size()), k.polygons);
}

void setBakedNavMeshesRead(bool on) {
  std::lock_guard<std::mutex> lock(keptMutex());
  readBaked = on;
  if (!on) kept().clear();
}

bool buildNavMeshDataFresh(const NavGeometry& g, const NavMeshBuildSettings& st, NavMeshData& out,
                           std::string& error) {
  return buildUncached(g, st, out, error);
}

bool buildNavMeshData(const NavGeometry& g, const NavMeshBuildSettings& st, NavMeshData& out,
                      std::string& error, const std::string& bakedDir) {
  {
    std::lock_guard<std::mutex> lock(keptMutex());
    for (const Kept& k : kept())
      if (sameInput(k, g, st) && give(k.bytes.data(), int(k.bytes.size()), k.polygons, out)) {
        out.origin = NavMeshOrigin::Kept;
        return true;
      }
  }
  const uint64_t hash = navInputHash(g, st);
  if (bakedDir.empty() || !readBaked || !readBakedNavMesh(bakedDir, hash, out))
    if (!buildUncached(g, st, out, error)) return false;
  Kept k{g, st, hash, std::vector<unsigned char>(out.bytes, out.bytes + out.size), out.polygons};
  std::lock_guard<std::mutex> lock(keptMutex());
  kept().push_back(std::move(k));
  if (kept().size() > kKept) kept().erase(kept().begin());
  return true;
}

namespace {

bool buildUncached(const NavGeometry& g, const NavMeshBuildSettings& st, NavMeshData& out,
                   std::string& error) {
  const int nverts = int(g.verts.size() / 3), ntris = int(g.tris.size() / 3);
  if (ntris == 0) {
    error = "no walkable ground (mark the ground's colliders walkable)";
    return false;
  }
  if (!(st.cellSize > 0) || !(st.cellHeight > 0) || !(st.agentRadius >= 0) ||
      !(st.agentHeight > 0) || !(st.agentClimb >= 0)) {
    error = "cell sizes and agent height must be above 0, agent radius and climb not below";
    return false;
  }
  // Settings come from scene files: agent sizes in cells must stay countable (and convertible).
  if (!(st.agentHeight / st.cellHeight <= kMaxAgentCells) ||
      !(st.agentClimb / st.cellHeight <= kMaxAgentCells) ||
      !(st.agentRadius / st.cellSize <= kMaxAgentCells)) {
    error = "the agent is too large for the cell sizes (more than " +
            std::to_string(int(kMaxAgentCells)) + " cells)";
    return false;
  }
  // Which triangles an agent can stand on: marked walkable and flat enough.
  const float minUp = std::cos(clamp(st.agentSlope, 0.0f, 89.9f) * kDeg2Rad);
  std::vector<unsigned char> areas(size_t(ntris), RC_NULL_AREA);
  bool anyWalkable = false;
  for (int t = 0; t < ntris; ++t) {
    if (!g.walkable[size_t(t)]) continue;
    const float* a = &g.verts[size_t(g.tris[size_t(3 * t)]) * 3];
    const float* b = &g.verts[size_t(g.tris[size_t(3 * t + 1)]) * 3];
    const float* c = &g.verts[size_t(g.tris[size_t(3 * t + 2)]) * 3];
    const Vec3 n = cross(Vec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                         Vec3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
    const float len = length(n);
    if (len > 0 && n.y / len >= minUp) {
      areas[size_t(t)] = RC_WALKABLE_AREA;
      anyWalkable = true;
    }
  }
  if (!anyWalkable) {
    error = "no walkable ground (no walkable collider has a face flat enough to stand on)";
    return false;
  }

  rcConfig cfg{};
  rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
  const float sizeX = cfg.bmax[0] - cfg.bmin[0], sizeZ = cfg.bmax[2] - cfg.bmin[2];
  if (!(double(sizeX) <= kMaxExtent && double(sizeZ) <= kMaxExtent &&
        std::fabs(double(cfg.bmax[1]) - double(cfg.bmin[1])) <= kMaxExtent)) {
    error = "the walkable geometry spans more than " + std::to_string(int(kMaxExtent)) + " m";
    return false;
  }
  cfg.cs = std::max(st.cellSize, std::sqrt(sizeX * sizeZ / kCellBudget));
  const float narrow = std::min(sizeX, sizeZ);
  if (narrow > 0 && narrow / cfg.cs < kMinCellsAcross) cfg.cs = narrow / kMinCellsAcross;
  cfg.ch = st.cellHeight;
  cfg.walkableSlopeAngle = st.agentSlope;
  cfg.walkableHeight = int(std::ceil(st.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(st.agentClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(st.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  // Room above the highest ground for the agents standing on it.
  cfg.bmax[1] += st.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // A flat line of ground (no extent on one side) still gets one row.
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);
  if (double(cfg.width) * double(cfg.height) > kMaxCells) {
    char size[64];
    std::snprintf(size, sizeof size, "%g x %g m", double(sizeX), double(sizeZ));
    error = std::string("the walkable area (") + size + ") is too long and narrow for one mesh";
    return false;
  }

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    error = "out of memory for a " + std::to_string(cfg.width) + " x " +
            std::to_string(cfg.height) + " voxel grid";
    return false;
  }
  if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris,
                            *solid, cfg.walkableClimb)) {
    error = "rasterising the geometry failed";
    return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    error = "building the compact heightfield failed";
    return false;
  }
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = "eroding by the agent radius failed";
    return false;
  }
  // Monotone partitioning: far faster than watershed on big open ground, at the price of
  // longer thin polygons, which paths do not mind.
  if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "building regions failed";
    return false;
  }
  std::unique_ptr<rcContourSet, ContoursDel> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "tracing contours failed";
    return false;
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDel> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "building polygons failed";
    return false;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    error = "building the height detail failed";
    return false;
  }
  if (pmesh->npolys == 0) {
    error = "no walkable ground is large enough for an agent";
    return false;
  }
  if (pmesh->nverts >= 0xffff) {
    error = "the mesh has too many vertices for one tile; raise cellSize";
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = st.agentHeight;
  params.walkableRadius = st.agentRadius;
  params.walkableClimb = st.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &out.bytes, &out.size)) {
    error = "packing the mesh failed";
    return false;
  }
  out.polygons = pmesh->npolys;
  return true;
}

}  // namespace

void freeNavMeshData(NavMeshData& data) {
  if (data.bytes) dtFree(data.bytes);
  data = NavMeshData{};
}

}  // namespace gz
