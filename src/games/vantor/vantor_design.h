// The path of a Vantor level as data: the path codes of a design, how each code steps from the
// brick before it, which borders a path brick shows, and where a continued run respawns. Pure
// functions of their inputs and of the draws handed in, so the rules can be checked alone.
#pragma once

#include <vector>

#include "engine/math/math.h"

namespace gz::vantor {

/// Path codes: where brick k lies relative to brick k - 1 (4 and 5 only exist inside the
/// generator and never reach a finished design).
enum PathCode : int {
  kPathStart = 0,
  kPathLeft = 1,
  kPathRight = 2,
  kPathForward = 3,
  kPathJump = 6
};

/// Integer draws r with a <= r < b (a when a >= b), in the order the rules ask for them.
class Draws {
 public:
  virtual ~Draws() = default;
  virtual int range(int a, int b) = 0;
};

/// The obstacle count divisor of a level: draw(clamp(20 - level, 2, 20), 20).
int obstacleDivisor(int level, Draws& d);

/// Fills design (minLength + 5 * level entries) and knife (design indices carrying an
/// obstacle, repeats allowed). Jumps inside the path only from minJumpLevel on. The vectors are
/// reused: they allocate only when a level is longer than any before.
void generateDesign(int level, int minLength, int minJumpLevel, Draws& d, std::vector<int>& design,
                    std::vector<int>& knife);

/// The world step of a code: 2 units left, right or forward, 4 forward for a jump, none else.
Vec3 stepOf(int code);

/// Which of a path brick's four borders show.
struct Borders {
  bool left = false, right = false, back = false, front = false;
  friend bool operator==(const Borders&, const Borders&) = default;
};
/// The borders of a path brick of code c whose previous entry is p and next entry is x.
Borders pathBorders(int c, int p, int x);

/// The first obstacle variant past the last one a level may use: 5 up to level 5, 6 up to 10,
/// 7 up to 20, else 8 (variants are the brick's children 4..7).
int obstacleVariantEnd(int level);

/// Where a continued run starts: 4 units above brick closeCounter, the sum of the steps of
/// entries 1..closeCounter. Counts past the end brick are bounded at the last entry, so a fall
/// after the end brick respawns over the end brick.
Vec3 respawnPoint(const std::vector<int>& design, int closeCounter);

}  // namespace gz::vantor
