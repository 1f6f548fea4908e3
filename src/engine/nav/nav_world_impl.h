// Internals of the navigation world shared by its parts: the mesh build (nav_mesh.cpp), path
// queries (nav_query.cpp) and agents (nav_agents.cpp). Included by those sources only, never by a
// public header, so Detour stays out of what gameplay sees.
#pragma once

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/nav/nav.h"
#include "engine/nav/navmesh_build.h"
#include "engine/physics/physics.h"

namespace gz {

constexpr int kMaxPath = 256;      // polygons in a corridor
constexpr int kMaxStraight = 128;  // corners measured for remainingDistance
constexpr int kMaxCorners = 4;     // corners looked at for steering
constexpr int kMaxNodes = 4096;    // search nodes of a path query
constexpr float kArrived = 1e-3f;  // closer than this to the destination counts as there
constexpr float kAgentExtents[3] = {2, 4, 2};
constexpr float kTargetExtents[3] = {10, 20, 10};

inline const float* ptr(const Vec3& v) {
  return &v.x;
}
inline Vec3 vec(const float* f) {
  return Vec3(f[0], f[1], f[2]);
}
inline Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

struct AgentSlot {
  NavMeshAgent* agent = nullptr;  // null: free
  dtPathCorridor corridor;
  bool onMesh = false;
  int meshGeneration = -1;  // the build the corridor belongs to
  Vec3 lastWritten{0};      // where we last put the agent (on the mesh)
  Vec3 plannedTarget{0};    // the destination of the last full path search
};

struct NavMeshWorld::Impl {
  explicit Impl(App& a) : app(a) {}
  ~Impl() { dropMesh(); }

  App& app;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  int generation = 0;
  bool hasBuilt = false;
  uint32_t builtVersion = 0;
  bool failed = false;
  uint32_t failedVersion = 0;
  double buildMs = 0;
  NavMeshOrigin origin = NavMeshOrigin::Built;
  int polygons = 0;
  std::vector<std::unique_ptr<AgentSlot>> agents;
  std::vector<int> freeAgents;
  // Query scratch, so steps allocate nothing.
  dtPolyRef path[kMaxPath];
  float straight[kMaxStraight * 3];
  float corners[kMaxCorners * 3];
  unsigned char cornerFlags[kMaxCorners];
  dtPolyRef cornerPolys[kMaxCorners];

  void dropMesh() {
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
  }

  uint32_t walkableVersion() const {
    const PhysicsWorld* pw = app.module<PhysicsWorld>();
    return pw ? pw->walkableVersion() : 0;
  }

  AgentSlot* slotOf(const NavMeshAgent& a) {
    if (a.handle_ < 0 || size_t(a.handle_) >= agents.size() ||
        agents[size_t(a.handle_)]->agent != &a)
      return nullptr;
    return agents[size_t(a.handle_)].get();
  }

  bool nearest(const Vec3& p, const float* extents, dtPolyRef& ref, Vec3& out) const {
    ref = 0;
    float at[3];
    if (dtStatusFailed(query->findNearestPoly(ptr(p), extents, &filter, &ref, at)) || !ref)
      return false;
    out = vec(at);
    return true;
  }

  // The mesh build (nav_mesh.cpp).
  NavMeshBuildSettings sceneSettings(const NavMeshBuildSettings& fallback);
  static void gather(App& app, NavGeometry& g);
  bool build(const NavMeshBuildSettings& fallback);
  bool ensureBuilt(const NavMeshBuildSettings& fallback);

  // Agents (nav_agents.cpp).
  /// Puts the agent at the nearest point of the mesh to p (and its object there too).
  bool place(AgentSlot& s, const Vec3& p);
  void refreshRemaining(AgentSlot& s);
  /// A path from the agent to end (on the mesh, in polygon endRef): a cheap nudge of the
  /// current one when the destination only moved a little (a chased target), else a search.
  bool plan(AgentSlot& s, dtPolyRef endRef, const Vec3& end, bool allowNudge);
  /// Makes sure the agent stands on the current mesh where its object is; false when it cannot.
  bool settle(AgentSlot& s);
  void update(AgentSlot& s, float dt);
};

}  // namespace gz
