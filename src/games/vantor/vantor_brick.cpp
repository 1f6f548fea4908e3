/*
 * Shows, reads back and checks the parts of a brick by child position. setBorders and bordersOf
 * share one child order, left, right, back, front, which must also match the field order of
 * Borders.
 */
#include "games/vantor/vantor_brick.h"

namespace gz::vantor {

void setBorders(Object* brick, const Borders& b) {
  setShown(part(brick, kBorderGroup, 0), b.left);
  setShown(part(brick, kBorderGroup, 1), b.right);
  setShown(part(brick, kBorderGroup, 2), b.back);
  setShown(part(brick, kBorderGroup, 3), b.front);
}

Borders bordersOf(const Object* brick) {
  return Borders{partOn(part(brick, kBorderGroup, 0)), partOn(part(brick, kBorderGroup, 1)),
                 partOn(part(brick, kBorderGroup, 2)), partOn(part(brick, kBorderGroup, 3))};
}

// Gathers every gap instead of stopping at the first: a brick without its jump pad and end marker
// gives "the jump pad (child 1), the end marker (child 3/1)".
std::string checkBrick(const Object& brick) {
  std::string missing;
  auto need = [&](const Object* o, const char* what) {
    if (!o) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  for (size_t i = 0; i < 4; ++i) need(part(&brick, kBorderGroup, i), "a border (child 0/0..3)");
  need(jumpPad(&brick), "the jump pad (child 1)");
  need(platformPiece(&brick), "the platform piece (child 2/0)");
  need(gemPiece(&brick), "the gem piece (child 3/0)");
  need(endMarker(&brick), "the end marker (child 3/1)");
  for (int i = kFirstObstacle; i < kObstacleEnd; ++i)
    need(obstacle(&brick, i), "an obstacle (children 4..7)");
  return missing;
}

}  // namespace gz::vantor
