// The gyroscope attitude between the sensor's frame and the engine's. The sensor frame is
// right-handed and lies with the screen up; the engine's is left-handed with y up and z
// forward. Every reader of the attitude converts through here.
#pragma once

#include "engine/math/math.h"

namespace gz {

/// The same rotation seen in the mirror between a right-handed and a left-handed frame (x and y
/// kept, z and w negated); its own inverse.
inline Quat mirrorHandedness(const Quat& q) {
  return quat(q.x, q.y, -q.z, -q.w);
}

/// The attitude of a phone upright in landscape, screen facing the user: the sensor frame's
/// quarter turn from lying screen up.
inline Quat uprightAttitude() {
  return euler(90, 0, 0);
}

/// The attitude as an engine rotation from straight ahead: the phone upright and facing +z
/// gives identity.
inline Quat attitudeToEngine(const Quat& sensor) {
  // Undo the quarter turn, then mirror; the sign is the one with w kept.
  return normalize(-mirrorHandedness(inverse(uprightAttitude()) * sensor));
}

/// The inverse: the attitude that reads as the engine rotation r (for front ends that make
/// attitudes from a mouse or a script).
inline Quat engineToAttitude(const Quat& r) {
  return normalize(uprightAttitude() * -mirrorHandedness(r));
}

}  // namespace gz
