#include "engine/xr/head_tracker.h"

#include <algorithm>
#include <cmath>

namespace gz {

namespace {

// Rotation vector (axis times angle in radians) of a unit quaternion, and back.
Vec3 toRotationVector(Quat q) {
  if (q.w < 0) q = -q;
  const Vec3 v(q.x, q.y, q.z);
  const float s = glm::length(v);
  if (s < 1e-9f) return 2.0f * v;
  return v * (2.0f * std::atan2(s, q.w) / s);
}

Quat fromRotationVector(const Vec3& r) {
  const float angle = glm::length(r);
  if (angle < 1e-9f) return normalize(quat(r.x * 0.5f, r.y * 0.5f, r.z * 0.5f, 1));
  const Vec3 axis = r / angle;
  const float s = std::sin(angle * 0.5f);
  return quat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

}  // namespace

Quat headingOf(const Quat& q) {
  Vec3 f = q * kForward;
  f.y = 0;
  if (sqrLength(f) < 1e-8f) return identityQuat();
  return fromToRotation(kForward, glm::normalize(f));
}

void HeadTracker::reset() {
  *this = HeadTracker();
}

Quat HeadTracker::update(const Quat& measuredIn, float dt) {
  const Quat measured = normalize(measuredIn);
  if (!primed_ || !(dt > 0)) {
    if (!primed_) corrected_ = smoothed_ = measured;
    primed_ = true;
    lastMeasured_ = measured;
    out_ = normalize(yawOffset_ * smoothed_);
    return out_;
  }
  // Body-frame change since the last sample, as a rate.
  const Quat delta = normalize(inverse(lastMeasured_) * measured);
  lastMeasured_ = measured;
  const Vec3 rate = toRotationVector(delta) / dt;
  const float speed = glm::length(rate - bias_);
  if (speed < kStillSpeed) {
    // Still: what the gyroscope reports now is its bias. The first samples are averaged
    // (the estimate is good after a frame), later ones follow slowly so tremor averages out.
    ++stillSamples_;
    const float weight = std::max(1.0f / float(stillSamples_), dt / kBiasSeconds);
    bias_ += (rate - bias_) * weight;
  }
  corrected_ = normalize(corrected_ * delta * fromRotationVector(-bias_ * dt));
  // Smooth jitter at rest; follow at once when turning. The weight never falls below a half,
  // so the smoothed pose trails a steady turn by at most one frame.
  const float follow = clamp(0.5f + speed * 0.5f, 0.5f, 1.0f);
  smoothed_ = slerp(smoothed_, corrected_, follow);
  out_ = normalize(yawOffset_ * smoothed_);
  return out_;
}

Quat HeadTracker::predict(const Quat& measured) const {
  if (!primed_) return out_;
  return normalize(out_ * (inverse(lastMeasured_) * normalize(measured)));
}

void HeadTracker::recenter() {
  yawOffset_ = inverse(headingOf(smoothed_));
  out_ = normalize(yawOffset_ * smoothed_);
}

}  // namespace gz
