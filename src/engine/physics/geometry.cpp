#include "engine/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gz {

namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();

/// First t >= 0 at which p + t d comes within r of c.
float raySphere(const Vec3& p, const Vec3& d, const Vec3& c, float r) {
  const Vec3 m = p - c;
  const float b = dot(m, d), k = dot(m, m) - r * r;
  if (k <= 0) return 0;
  if (b >= 0) return kNever;  // outside and moving away
  const float a = dot(d, d), disc = b * b - a * k;
  return disc < 0 ? kNever : (-b - std::sqrt(disc)) / a;
}

/// First t >= 0 at which p + t d comes within r of the box edge along axis k through corner
/// (whose own k coordinate does not matter), the edge running from -h[k] to h[k].
float rayEdge(const Vec3& p, const Vec3& d, float r, const Vec3& h, int k, Vec3 corner) {
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  const float mi = p[i] - corner[i], mj = p[j] - corner[j];
  const float a = d[i] * d[i] + d[j] * d[j], b = mi * d[i] + mj * d[j],
              c = mi * mi + mj * mj - r * r;
  // The edge's ends lie inside its infinite cylinder: a path missing the cylinder misses all.
  float t;
  if (c <= 0) {
    t = 0;
  } else {
    if (a < 1e-12f || b >= 0) return kNever;
    const float disc = b * b - a * c;
    if (disc < 0) return kNever;
    t = (-b - std::sqrt(disc)) / a;
  }
  const float along = p[k] + t * d[k];
  if (along >= -h[k] && along <= h[k]) return t;
  corner[k] = -h[k];
  const float t0 = raySphere(p, d, corner, r);
  corner[k] = h[k];
  return std::min(t0, raySphere(p, d, corner, r));
}

/// Outward normal of the face nearest to a point inside the box.
Vec3 nearestFace(const Vec3& p, const Vec3& h) {
  int best = 0;
  for (int i = 1; i < 3; ++i)
    if (h[i] - std::fabs(p[i]) < h[best] - std::fabs(p[best])) best = i;
  Vec3 n(0);
  n[best] = p[best] < 0 ? -1.0f : 1.0f;
  return n;
}

}  // namespace

bool sweepSphereBox(const Vec3& p, const Vec3& d, float r, const Vec3& h, float& t, Vec3& normal) {
  const Vec3 closest = glm::clamp(p, -h, h), off = p - closest;
  if (dot(off, off) <= r * r) {
    t = 0;
    normal = dot(off, off) > 1e-12f ? off / std::sqrt(dot(off, off)) : nearestFace(p, h);
    return true;
  }
  // The box grown by r on every side holds every centre that touches the box.
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (p[i] < -h[i] - r || p[i] > h[i] + r) return false;
      continue;
    }
    float ta = (-h[i] - r - p[i]) / d[i], tb = (h[i] + r - p[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  // Where the grown box is entered tells the part of the box met: beyond it on at most one
  // axis is a face; on two, an edge's rounding; on three, a corner's.
  const Vec3 e = p + d * t0;
  Vec3 corner(0);
  int beyond = 0, along = 0;
  for (int i = 0; i < 3; ++i) {
    if (e[i] < -h[i])
      corner[i] = -h[i];
    else if (e[i] > h[i])
      corner[i] = h[i];
    else {
      along = i;
      continue;
    }
    ++beyond;
  }
  float hit = t0;
  if (beyond == 2) {
    hit = rayEdge(p, d, r, h, along, corner);
  } else if (beyond == 3) {
    hit = kNever;
    for (int k = 0; k < 3; ++k) hit = std::min(hit, rayEdge(p, d, r, h, k, corner));
  }
  if (!(hit <= 1)) return false;
  t = hit;
  const Vec3 c = p + d * t;
  normal = normalizeSafe(c - glm::clamp(c, -h, h));
  if (sqrLength(normal) == 0) normal = nearestFace(c, h);
  return true;
}

bool overlapSphereSphere(const Vec3& a, float ra, const Vec3& b, float rb, float slack) {
  const float reach = ra + rb + slack;
  return sqrLength(a - b) <= reach * reach;
}

bool overlapSphereBox(const Vec3& c, float r, const Obb& box, float slack) {
  const Vec3 w = c - box.center;
  float d2 = 0;
  for (int i = 0; i < 3; ++i) {
    const float x = dot(w, box.axis[i]), over = std::fabs(x) - box.half[i];
    if (over > 0) d2 += over * over;
  }
  return d2 <= (r + slack) * (r + slack);
}

bool overlapBoxBox(const Obb& a, const Obb& b, float slack) {
  // Separating axes: the 3 + 3 face normals and the 9 edge-edge crossings.
  float rot[3][3], absRot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      rot[i][j] = dot(a.axis[i], b.axis[j]);
      absRot[i][j] = std::fabs(rot[i][j]) + 1e-6f;  // near-parallel edges give no false axis
    }
  const Vec3 w = b.center - a.center;
  const float t[3] = {dot(w, a.axis[0]), dot(w, a.axis[1]), dot(w, a.axis[2])};
  const Vec3& ha = a.half;
  const Vec3& hb = b.half;
  for (int i = 0; i < 3; ++i) {
    const float rb = hb[0] * absRot[i][0] + hb[1] * absRot[i][1] + hb[2] * absRot[i][2];
    if (std::fabs(t[i]) > ha[i] + rb + slack) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ha[0] * absRot[0][j] + ha[1] * absRot[1][j] + ha[2] * absRot[2][j];
    const float tj = t[0] * rot[0][j] + t[1] * rot[1][j] + t[2] * rot[2][j];
    if (std::fabs(tj) > ra + hb[j] + slack) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ha[i1] * absRot[i2][j] + ha[i2] * absRot[i1][j];
      const float rb = hb[j1] * absRot[i][j2] + hb[j2] * absRot[i][j1];
      const float tl = t[i2] * rot[i1][j] - t[i1] * rot[i2][j];
      if (std::fabs(tl) > ra + rb + slack) return false;
    }
  }
  return true;
}

namespace {

Vec3 closestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = b - a;
  const float len2 = dot(ab, ab);
  if (len2 < 1e-12f) return a;
  return a + ab * clamp01(dot(p - a, ab) / len2);
}

/// Squared distance between the segments p1-q1 and p2-q2.
float segmentDistance2(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return dot(r, r);
  if (a <= 1e-12f) {
    t = clamp01(f / e);
  } else {
    const float c = dot(d1, r);
    if (e <= 1e-12f) {
      s = clamp01(-c / a);
    } else {
      const float b = dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = clamp01((b - c) / a);
      }
    }
  }
  const Vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return dot(gap, gap);
}

}  // namespace

bool overlapCapsuleSphere(const CapsuleSeg& cap, const Vec3& c, float r, float slack) {
  return overlapSphereSphere(closestOnSegment(cap.a, cap.b, c), cap.radius, c, r, slack);
}

bool overlapCapsuleCapsule(const CapsuleSeg& a, const CapsuleSeg& b, float slack) {
  const float reach = a.radius + b.radius + slack;
  return segmentDistance2(a.a, a.b, b.a, b.b) <= reach * reach;
}

}  // namespace gz
