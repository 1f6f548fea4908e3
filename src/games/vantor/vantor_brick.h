// The parts of a Vantor brick, addressed by child position: the template's hierarchy is fixed.
//   0 border group: 0 left (-x), 1 right (+x), 2 back (-z), 3 front (+z) border
//   1 jump pad (its colliders, tagged "left_jumper" / "right_jumper", sit directly under it)
//   2 holder: 0 platform piece (first and last brick)
//   3 holder: 0 gem piece ("gem"), 1 end marker ("EndPoint")
//   4..7 obstacle variants ("enemy"), each with a "WeakPoint" part directly under it
#pragma once

#include <string>

#include "engine/core/object.h"
#include "games/vantor/vantor_design.h"

namespace gz::vantor {

inline constexpr size_t kBorderGroup = 0, kJumpPad = 1, kPlatformHolder = 2, kGemHolder = 3;
inline constexpr int kFirstObstacle = 4, kObstacleEnd = 8;

inline Object* part(const Object* brick, size_t i) {
  return brick ? brick->child(i) : nullptr;
}
inline Object* part(const Object* brick, size_t i, size_t j) {
  return part(part(brick, i), j);
}
inline Object* jumpPad(const Object* b) {
  return part(b, kJumpPad);
}
inline Object* platformPiece(const Object* b) {
  return part(b, kPlatformHolder, 0);
}
inline Object* gemPiece(const Object* b) {
  return part(b, kGemHolder, 0);
}
inline Object* endMarker(const Object* b) {
  return part(b, kGemHolder, 1);
}
inline Object* obstacle(const Object* b, int childIndex) {
  return part(b, size_t(childIndex));
}

/// True when the part is there and switched on itself (whatever its parents).
inline bool partOn(const Object* o) {
  return o && o->activeSelf();
}

/// Shows the four borders as b says.
void setBorders(Object* brick, const Borders& b);
Borders bordersOf(const Object* brick);

/// What the brick lacks of the fixed hierarchy, or "" when it has every part.
std::string checkBrick(const Object& brick);

}  // namespace gz::vantor
