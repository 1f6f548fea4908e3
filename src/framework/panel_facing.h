// Game-over panels that open where the player looks: the player may lose looking anywhere, and a
// panel fixed to the start heading is then out of sight or, worse, has a control under the gaze.
#pragma once

#include <algorithm>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace gz {

/// Puts panel at the head, square to it. The panel's children are laid out in the head's own
/// frame (x right, y up, z ahead): its middle (the score) is where the gaze rests as it opens,
/// its controls sit below, off the gaze, until the player looks at one.
inline void faceHead(Object& panel, const Object& head) {
  panel.setPosition(head.position());
  panel.setRotation(head.rotation());
}

/// faceHead over a floor at floorY: a head looking down would put the panel's lowest point
/// (lowest, in the panel's frame) into the ground, so the panel comes nearer, shrunk to keep
/// its size in view, until that point stays a hand above the floor.
inline void faceHead(Object& panel, const Object& head, float floorY, const Vec3& lowest) {
  faceHead(panel, head);
  constexpr float kClearance = 0.1f;
  const float drop = head.position().y - (head.position() + head.rotation() * lowest).y;
  const float room = head.position().y - floorY - kClearance;
  const float k = drop > room && drop > 0 ? std::max(room, 0.05f) / drop : 1.0f;
  panel.setLocalScale(Vec3(k, k, k));
}

}  // namespace gz
