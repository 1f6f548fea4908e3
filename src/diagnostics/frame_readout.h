// The once-a-second frame counter shared by the game master's readout and `fpstst`: both show
// how many frames ran in (slightly more than) the last second.
#pragma once

namespace gz {

/// Counts one frame of dt seconds. When a second or more has gathered, returns true with the
/// count in shown and starts again from zero; otherwise returns false.
inline bool countSecond(int& frames, float& seconds, float dt, int& shown) {
  ++frames;
  seconds += dt;
  if (seconds < 1) return false;
  shown = frames;
  frames = 0;
  seconds = 0;
  return true;
}

}  // namespace gz
