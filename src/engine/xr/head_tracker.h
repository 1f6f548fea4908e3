// Head tracking from the gyroscope attitude: jitter smoothing that adds at most one frame of
// lag, removal of a slow gyroscope bias estimated while the head is still, and re-centring.
// A pure class (no App) so its quality can be tested alone.
#pragma once

#include "engine/math/math.h"

namespace gz {

class HeadTracker {
 public:
  /// Angular speed below which the head counts as still, radians per second.
  static constexpr float kStillSpeed = 0.06f;
  /// Time constant of the bias estimate once the first still period has been averaged, s.
  static constexpr float kBiasSeconds = 4.0f;

  /// Forgets the history: the next sample is taken as it is.
  void reset();
  /// Feeds the attitude (engine frame, as a rotation from straight ahead) measured dt seconds
  /// after the previous one. Returns the tracked rotation: bias removed, smoothed, re-centred.
  Quat update(const Quat& measured, float dt);
  /// The last tracked rotation.
  const Quat& rotation() const { return out_; }
  /// The tracked rotation with measured as the newest sample, changing nothing: the turn the
  /// gyroscope made since the last update, on top of the last tracked rotation.
  Quat predict(const Quat& measured) const;
  /// The current heading becomes straight ahead.
  void recenter();
  /// Estimated gyroscope bias, radians per second about the body axes.
  const Vec3& bias() const { return bias_; }

 private:
  bool primed_ = false;
  Quat lastMeasured_ = identityQuat();
  Quat corrected_ = identityQuat();  // integrated from bias-free deltas
  Quat smoothed_ = identityQuat();
  Quat yawOffset_ = identityQuat();
  Quat out_ = identityQuat();
  Vec3 bias_{0};
  long stillSamples_ = 0;
};

/// Rotation about the vertical axis that has q's heading (yaw only); identity when q looks
/// straight up or down.
Quat headingOf(const Quat& q);

}  // namespace gz
