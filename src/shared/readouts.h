// The two readouts every scene controller keeps the same way: the frame-rate count and the
// digit of the five-second start countdown.
#pragma once

#include <cstdio>

namespace gz {

/// Counts one frame of dt seconds into c frames over f seconds. Once f reaches a second it
/// returns the frames of that second and sets both to 0; otherwise it returns -1.
inline int countFrameRate(int& c, float& f, float dt) {
  c += 1;
  f += dt;
  if (f < 1) return -1;
  const int frames = c;
  c = 0;
  f = 0;
  return frames;
}

/// The unit a game's frame-rate readout carries, so that a number in a corner reads as what it
/// is ("61 fps"); the diagnostics counter shows bare digits.
inline constexpr const char* kFpsUnit = " fps";

/// Counts the frame and, once a second, writes the frame rate and unit into view's text (a text
/// or text mesh reference; none: only counted). The digits go into the text's own buffer.
template <class View>
void showFrameRate(View& view, int& c, float& f, float dt, const char* unit = "") {
  const int frames = countFrameRate(c, f, dt);
  if (frames < 0) return;
  if (auto* t = view.get()) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%d%s", frames, unit);
    t->text = digits;
  }
}

}  // namespace gz
