// Path queries on the built mesh: nearest point and corner paths.
#include "engine/nav/nav_world_impl.h"

namespace gz {

bool NavMeshWorld::samplePosition(const Vec3& p, float maxDistance, Vec3& onMesh) {
  // Written as a negation so that NaN is refused as well.
  if (!ensureBuilt() || !(maxDistance > 0)) return false;
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref;
  Vec3 at;
  // The lookup searches a box, whose corners reach beyond maxDistance. With 1 m, a point offset by
  // 0.9 on two axes is 1.27 m away and is refused.
  if (!impl_->nearest(p, ext, ref, at) || distance(at, p) > maxDistance) return false;
  onMesh = at;
  return true;
}

bool NavMeshWorld::calculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) {
  corners.clear();
  if (!ensureBuilt()) return false;
  Impl& I = *impl_;
  dtPolyRef a, b;
  Vec3 pa, pb;
  if (!I.nearest(from, kAgentExtents, a, pa) || !I.nearest(to, kTargetExtents, b, pb)) return false;
  int n = 0;
  if (dtStatusFailed(I.query->findPath(a, b, ptr(pa), ptr(pb), &I.filter, I.path, &n, kMaxPath)) ||
      n == 0)
    return false;
  // The goal was not reached, so the path ends at the closest point of its last polygon.
  if (I.path[n - 1] != b) {
    float at[3];
    if (dtStatusSucceed(I.query->closestPointOnPoly(I.path[n - 1], ptr(pb), at, nullptr)))
      pb = vec(at);
  }
  int m = 0;
  I.query->findStraightPath(ptr(pa), ptr(pb), I.path, n, I.straight, nullptr, nullptr, &m,
                            kMaxStraight);
  // Copied out because the agents' planning overwrites the same buffers.
  for (int i = 0; i < m; ++i) corners.push_back(vec(&I.straight[3 * i]));
  return true;
}

}  // namespace gz
