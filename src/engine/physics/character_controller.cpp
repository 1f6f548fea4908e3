#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/physics_world.h"

namespace gz {

namespace {

constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-6f;

/// Move-and-slide against the world by shape sweeps: every motion is swept before it is
/// taken, so no speed carries the capsule through a wall.
class Mover {
 public:
  Mover(const CharacterController& cc, const PhysicsWorld& pw) : cc_(cc), pw_(pw) {
    skin_ = std::max(cc.skinWidth, 1e-3f);
    cosLimit_ = std::cos(clamp(cc.slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
  }

  bool walkable(const Vec3& n) const { return dot(n, kUp) >= cosLimit_ - 1e-4f; }

  /// Whether the capsule can stand where it touched: on a walkable face, or on the rim of one
  /// (a step's edge gives a steep contact normal, but the face beyond it is flat) no higher
  /// than a step above where the feet were when the move began.
  bool standable(const SweepHit& hit, const Vec3& p) const {
    if (walkable(hit.normal)) return true;
    if (dot(hit.normal, kUp) <= 0.05f || hit.point.y > foot_ + cc_.stepOffset + 1e-3f) return false;
    Vec3 out = hit.point - p;
    out.y = 0;
    RaycastHit below;
    const Vec3 from = hit.point + normalizeSafe(out) * 0.02f + kUp * 0.05f;
    return pw_.raycastFor(cc_, from, -kUp, 0.1f, below) && walkable(below.normal);
  }

  /// Moves p along delta up to the first surface (keeping the skin gap). Returns whether a
  /// surface was met within delta (or within the skin beyond it).
  bool advance(Vec3& p, const Vec3& delta, SweepHit& hit) const {
    const float len = length(delta);
    if (len < kTiny) return false;
    const Vec3 dir = delta / len;
    if (!pw_.sweepCharacter(cc_, p, p + dir * (len + skin_), hit)) {
      p += delta;
      return false;
    }
    p += dir * clamp(hit.distance - skin_, 0.0f, len);
    return true;
  }

  /// Slides across surfaces; steep ones act as upright walls so they are not climbed.
  void slide(Vec3& p, Vec3 rest, int& flags) const {
    for (int i = 0; i < kSlideIterations && sqrLength(rest) > kTiny * kTiny; ++i) {
      const Vec3 before = p;
      SweepHit hit;
      if (!advance(p, rest, hit)) return;
      Vec3 n = hit.normal;
      const float left = length(rest) - length(p - before);
      if (walkable(n)) {
        flags |= CharacterController::Below;
      } else if (dot(n, kUp) < -0.7f) {
        flags |= CharacterController::Above;
      } else {
        flags |= CharacterController::Sides;
        n = normalizeSafe(n - kUp * dot(n, kUp));
        if (sqrLength(n) == 0) return;
      }
      if (left <= kTiny) return;
      rest = normalizeSafe(rest) * left;
      rest -= n * dot(rest, n);
    }
  }

  /// Falls by rest, sliding down faces too steep to stand on (slopes, the edge of a ledge)
  /// until something walkable is met.
  void fall(Vec3& p, Vec3 rest, int& flags, bool& grounded) const {
    for (int i = 0; i < kSlideIterations && sqrLength(rest) > kTiny * kTiny; ++i) {
      const Vec3 before = p;
      SweepHit hit;
      if (!advance(p, rest, hit)) return;
      const Vec3 n = hit.normal;
      if (standable(hit, p)) {
        grounded = true;
        flags |= CharacterController::Below;
        return;
      }
      flags |= CharacterController::Sides;
      const float left = length(rest) - length(p - before);
      if (left <= kTiny) return;
      rest = normalizeSafe(rest) * left;
      rest -= n * dot(rest, n);
    }
  }

  struct Result {
    Vec3 p{0};
    int flags = CharacterController::None;
    bool grounded = false;
  };

  Result run(const Vec3& start, const Vec3& motion, bool wasGrounded, bool allowStep) {
    Result r;
    foot_ = start.y - 0.5f * cc_.worldHeight();
    Vec3 p = start;
    const float vertical = dot(motion, kUp);
    const Vec3 horizontal = motion - kUp * vertical;
    SweepHit hit;
    // Step up first so ledges up to stepOffset are walked onto rather than hit.
    float climbed = 0;
    if (allowStep && wasGrounded && cc_.stepOffset > 0 && sqrLength(horizontal) > kTiny * kTiny &&
        vertical <= 0) {
      const float y0 = p.y;
      if (advance(p, kUp * cc_.stepOffset, hit)) r.flags |= CharacterController::Above;
      climbed = p.y - y0;
    }
    slide(p, horizontal, r.flags);
    if (vertical > 0) {
      if (advance(p, kUp * vertical, hit)) r.flags |= CharacterController::Above;
    }
    const float down = climbed + std::max(0.0f, -vertical);
    // While walking on the ground, follow it down small steps and slopes instead of flying off.
    const float snap = (wasGrounded && vertical <= 0) ? cc_.stepOffset : 0.0f;
    if (down + snap > kTiny) {
      Vec3 q = p;
      const bool met = advance(q, -kUp * (down + snap), hit);
      const bool stand = met && standable(hit, q);
      if (met && (stand || p.y - q.y <= down + 1e-5f)) {
        if (stand) {
          r.grounded = true;
          r.flags |= CharacterController::Below;
          p = q;
        } else {
          // A steep face under the capsule: slide down along it with what is left of the fall.
          r.flags |= CharacterController::Sides;
          const float left = std::max(down - (p.y - q.y), kTiny * 10);
          p = q;
          fall(p, -kUp * left, r.flags, r.grounded);
        }
      } else {
        p -= kUp * down;
      }
    }
    r.p = p;
    return r;
  }

 private:
  const CharacterController& cc_;
  const PhysicsWorld& pw_;
  float skin_ = 0.02f;
  float cosLimit_ = 0.7f;
  float foot_ = 0;  // lowest point of the capsule when the move began
};

}  // namespace

int CharacterController::move(const Vec3& motion) {
  if (!isActiveAndEnabled() || !inWorld()) return None;
  if (sqrLength(motion) < minMoveDistance * minMoveDistance) return None;
  PhysicsWorld* pw = app().module<PhysicsWorld>();
  if (!pw) return None;
  Mover mover(*this, *pw);
  const Vec3 start = worldCenter();
  Mover::Result r = mover.run(start, motion, grounded_, false);
  // Blocked on the ground: try again stepping up first, and keep that if it gets further and
  // ends standing (a step ends on its top; a slope too steep ends on nothing standable).
  const Vec3 across = motion - kUp * dot(motion, kUp);
  if (grounded_ && stepOffset > 0 && (r.flags & Sides) && sqrLength(across) > 0) {
    const Mover::Result stepped = mover.run(start, motion, grounded_, true);
    if (stepped.grounded && dot(stepped.p - r.p, across) > 0) r = stepped;
  }
  const Vec3 moved = r.p - start;
  object().setPosition(object().position() + moved);
  const float dt = world().time().deltaTime;
  velocity_ = dt > 0 ? moved / dt : Vec3(0);
  grounded_ = r.grounded;
  flags_ = r.flags;
  pw->characterMoved(*this);
  return flags_;
}

Vec3 CharacterController::worldCenter() const {
  return object().transformPoint(center);
}

float CharacterController::worldRadius() const {
  const Vec3 s = glm::abs(object().lossyScale());
  return std::max(std::fabs(radius) * std::max(s.x, s.z), 1e-3f);
}

float CharacterController::worldHeight() const {
  return std::max(std::fabs(height) * std::fabs(object().lossyScale().y), 2 * worldRadius());
}

void CharacterController::appendTriangles(std::vector<Vec3>& verts,
                                          std::vector<int>& indices) const {
  appendBox(center, Vec3(std::fabs(radius), std::fabs(height) * 0.5f, std::fabs(radius)), verts,
            indices);
}

void CharacterController::reflect(ClassBuilder<CharacterController>& c) {
  c.field("radius", &CharacterController::radius)
      .field("height", &CharacterController::height)
      .field("stepOffset", &CharacterController::stepOffset)
      .field("slopeLimit", &CharacterController::slopeLimit)
      .field("skinWidth", &CharacterController::skinWidth)
      .field("minMoveDistance", &CharacterController::minMoveDistance);
}

}  // namespace gz
