#include "games/vantor/vantor_design.h"

namespace gz::vantor {

int obstacleDivisor(int level, Draws& d) {
  return d.range(clamp(20 - level, 2, 20), 20);
}

namespace {

/// One inner entry from the two before it (p2 = entry i + 2, p1 = entry i + 3).
int innerEntry(int p2, int p1, int hi, Draws& d) {
  int v;
  if (p1 == kPathForward && p2 != kPathLeft && p2 != kPathRight) {
    v = d.range(1, hi);
  } else {
    v = d.range(3, hi);
    // A run never flips straight from one side to the other.
    if (p1 == kPathRight && v == 4)
      v = 5;
    else if (p1 == kPathLeft && v == 5)
      v = 4;
  }
  if (v == kPathJump) {
    // Most drawn jumps are taken back; the draw is made whatever it gives.
    if (d.range(1, 100) > 20) v = d.range(3, hi - 1);
  }
  if (v == 4)
    v = (p1 == kPathLeft || (p1 == kPathForward && p2 == kPathForward)) ? kPathLeft : kPathForward;
  if (v == 5)
    v = (p1 == kPathRight || (p1 == kPathForward && p2 == kPathForward)) ? kPathRight
                                                                         : kPathForward;
  return v;
}

}  // namespace

void generateDesign(int level, int minLength, int minJumpLevel, Draws& d, std::vector<int>& design,
                    std::vector<int>& knife) {
  const int n = minLength + 5 * level;
  design.assign(size_t(n > 0 ? n : 0), kPathStart);
  const int a = obstacleDivisor(level, d);
  knife.assign(size_t(n > 0 ? n / a : 0), 0);
  for (int& k : knife) k = d.range(1, n - 1);
  if (n < 5) return;  // too short for a path; the controller refuses such levels
  design[1] = design[2] = design[3] = kPathForward;
  design[size_t(n - 1)] = kPathJump;
  const int hi = level >= minJumpLevel ? 7 : 6;
  for (int i = 0; i + 4 < n - 1; ++i)
    design[size_t(i + 4)] = innerEntry(design[size_t(i + 2)], design[size_t(i + 3)], hi, d);
}

Vec3 stepOf(int code) {
  switch (code) {
    case kPathLeft:
      return Vec3(-2, 0, 0);
    case kPathRight:
      return Vec3(2, 0, 0);
    case kPathForward:
      return Vec3(0, 0, 2);
    case kPathJump:
      return Vec3(0, 0, 4);
    default:
      return Vec3(0);
  }
}

Borders pathBorders(int c, int p, int x) {
  Borders b;
  switch (c) {
    case kPathLeft:
    case kPathRight: {
      // A turn brick: the outer side is walled unless the run goes on that way; back and front
      // close the corner it turns out of and the corner it turns into.
      const bool same = p == c;
      b.left = c == kPathLeft && x != kPathLeft;
      b.right = c == kPathRight && x != kPathRight;
      b.back = same;
      b.front = x == kPathJump ? true : (x == kPathForward ? false : same);
      break;
    }
    case kPathForward:
      b.left = !(p == kPathRight || x == kPathLeft);
      b.right = !(p == kPathLeft || x == kPathRight);
      b.back = false;
      b.front = x == kPathLeft || x == kPathRight || x == kPathJump;
      break;
    case kPathJump:
      b.left = b.right = b.back = true;
      b.front = x == kPathJump;
      break;
    default:
      break;
  }
  return b;
}

int obstacleVariantEnd(int level) {
  if (level <= 5) return 5;
  if (level <= 10) return 6;
  if (level <= 20) return 7;
  return 8;
}

Vec3 respawnPoint(const std::vector<int>& design, int closeCounter) {
  const int last = int(design.size()) - 1;
  const int upTo = closeCounter < last ? closeCounter : last;
  Vec3 p(0, 4, 0);
  for (int k = 1; k <= upTo; ++k) p += stepOf(design[size_t(k)]);
  return p;
}

}  // namespace gz::vantor
