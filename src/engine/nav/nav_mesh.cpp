// The navigation mesh: gathered from the scene's walkable colliders, built when that geometry
// changes, and the world's module lifetime.
#include <algorithm>
#include <chrono>

#include "engine/nav/nav_world_impl.h"

namespace gz {

// Turns the scene's colliders into a Detour mesh and the query that searches it. ensureBuilt
// compares the geometry's version with the last attempt and calls build when it differs; build
// gathers triangles, picks settings, obtains the tile bytes and swaps the new mesh in. The outcome
// is kept in the shared Impl, where a rise in generation marks every agent's corridor as stale.
// NavMeshWorld forwards to it, passing its own settings as the fallback for a scene without an
// active NavMeshSettings.
NavMeshBuildSettings NavMeshWorld::Impl::sceneSettings(const NavMeshBuildSettings& fallback) {
  std::vector<NavMeshSettings*> found;
  for (Object* r : app.world().roots()) r->getAllInChildren(found);
  // The first active one in root order wins; further ones are ignored.
  for (NavMeshSettings* s : found)
    if (s->isActiveAndEnabled()) return s->settings();
  return fallback;
}

void NavMeshWorld::Impl::gather(App& app, NavGeometry& g) {
  std::vector<Collider*> colliders;
  for (Object* r : app.world().roots()) r->getAllInChildren(colliders);
  std::vector<Vec3> verts;
  std::vector<int> idx;
  for (Collider* c : colliders) {
    if (!c->isActiveAndEnabled() || c->isTrigger || dynamic_cast<CharacterController*>(c)) continue;
    if (c->object().get<Rigidbody>()) continue;  // moving things are not ground
    verts.clear();
    idx.clear();
    c->appendTriangles(verts, idx);
    // A count of points, not floats: with 24 floats gathered already, base is 8 and this
    // collider's index 2 becomes 10.
    const int base = int(g.verts.size() / 3);
    // In one piece each (a terrain is tens of thousands of points), growing as vectors do.
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    const float* xyz = &verts.data()->x;
    g.verts.insert(g.verts.end(), xyz, xyz + 3 * verts.size());
    const size_t first = g.tris.size();
    g.tris.insert(g.tris.end(), idx.begin(), idx.end());
    for (size_t i = first; i < g.tris.size(); ++i) g.tris[i] += base;
    // One flag per triangle, so 12 indices add 4. Colliders not marked walkable stay in with 0,
    // because they still fill voxels and block the ground.
    g.walkable.insert(g.walkable.end(), idx.size() / 3, c->walkable ? 1 : 0);
  }
}

bool NavMeshWorld::Impl::build(const NavMeshBuildSettings& fallback) {
  const auto t0 = std::chrono::steady_clock::now();
  const uint32_t version = walkableVersion();
  NavGeometry g;
  gather(app, g);
  NavMeshData data;
  std::string error;
  const NavMeshBuildSettings st = sceneSettings(fallback);
  bool ok = buildNavMeshData(g, st, data, error, app.assetDir() + "/navmesh");
  dtNavMesh* fresh = nullptr;
  if (ok) {
    fresh = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA a successful init makes the mesh owner of the bytes; after a failure
    // they are still ours to free.
    if (!fresh || dtStatusFailed(fresh->init(data.bytes, data.size, DT_TILE_FREE_DATA))) {
      error = "the navigation library refused the mesh";
      ok = false;
      if (fresh) dtFreeNavMesh(fresh);
      freeNavMeshData(data);
    }
  }
  ++generation;  // agents find their place again on the new mesh (or lose it)
  // The old mesh goes even after a failed build, so no path runs over outdated ground; mesh and
  // query are then null.
  dropMesh();
  if (!ok) {
    app.log().error("navigation mesh: " + error);
    hasBuilt = false;
    failed = true;
    failedVersion = version;
    polygons = 0;
    return false;
  }
  mesh = fresh;
  query = dtAllocNavMeshQuery();
  query->init(mesh, kMaxNodes);
  hasBuilt = true;
  builtVersion = version;
  failed = false;
  polygons = data.polygons;
  origin = data.origin;
  buildMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The build time stays out of the log: the log is part of the state dump, which holds only
  // what the run determines (lastBuildMs() reports it).
  app.log().info("navigation mesh: " + std::to_string(polygons) + " polygons");
  return true;
}

// Built at version 5, it returns at once until the version is 6; if that build fails, it answers
// false without retrying until the version changes again. Settings are not compared, so changing
// them alone needs build().
bool NavMeshWorld::Impl::ensureBuilt(const NavMeshBuildSettings& fallback) {
  const uint32_t version = walkableVersion();
  if (hasBuilt && version == builtVersion) return true;
  if (failed && version == failedVersion) return false;  // tried for this geometry already
  return build(fallback);
}

// --- NavMeshSettings ---

NavMeshBuildSettings NavMeshSettings::settings() const {
  NavMeshBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentClimb = agentClimb;
  s.agentSlope = agentSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

void NavMeshSettings::reflect(ClassBuilder<NavMeshSettings>& c) {
  c.field("agentRadius", &NavMeshSettings::agentRadius)
      .field("agentHeight", &NavMeshSettings::agentHeight)
      .field("agentClimb", &NavMeshSettings::agentClimb)
      .field("agentSlope", &NavMeshSettings::agentSlope)
      .field("cellSize", &NavMeshSettings::cellSize)
      .field("cellHeight", &NavMeshSettings::cellHeight);
}

// --- NavMeshWorld ---

NavMeshWorld& NavMeshWorld::of(App& app) {
  // Created on first use; later calls find the installed module.
  if (NavMeshWorld* w = app.module<NavMeshWorld>()) return *w;
  return app.installModule(std::make_unique<NavMeshWorld>(app));
}

NavMeshWorld::NavMeshWorld(App& app) : impl_(std::make_unique<Impl>(app)) {
  app.world().addSubsystem(this);
}

// Agents can outlive the world, so their handles become -1, which slotOf treats as having no slot.
// Free slots hold no agent.
NavMeshWorld::~NavMeshWorld() {
  impl_->app.world().removeSubsystem(this);
  for (auto& s : impl_->agents)
    if (s->agent) s->agent->handle_ = -1;
}

bool NavMeshWorld::build() {
  return impl_->build(settings);
}
bool NavMeshWorld::ensureBuilt() {
  return impl_->ensureBuilt(settings);
}
// Builds ahead only if some slot is in use, sparing scenes without agents the cost.
void NavMeshWorld::reserveForPlay(size_t) {
  if (std::any_of(impl_->agents.begin(), impl_->agents.end(),
                  [](const auto& s) { return s->agent; }))
    ensureBuilt();
}
bool NavMeshWorld::built() const {
  return impl_->hasBuilt;
}
double NavMeshWorld::lastBuildMs() const {
  return impl_->buildMs;
}
// Describes the last successful build; a failure leaves it unchanged, unlike the polygon count,
// which drops to 0.
NavMeshOrigin NavMeshWorld::origin() const {
  return impl_->origin;
}
int NavMeshWorld::polygonCount() const {
  return impl_->polygons;
}

void registerNavComponents(Registry& r) {
  r.add<NavMeshSettings, Component>("NavMeshSettings");
  r.add<NavMeshAgent, Component>("NavMeshAgent");
}

}  // namespace gz
