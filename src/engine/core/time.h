// Game time: the clock every gameplay timer reads, and the pure fixed-step frame timer.
#pragma once

#include <cstdint>

namespace gz {

/// Splits frame time into fixed physics steps. Pure: frame time in, steps and blend out.
class FrameTimer {
 public:
  /// fixedStep in seconds (> 0); at most maxSteps steps are run per frame so a long hitch
  /// does not spiral, the rest of the backlog is dropped.
  explicit FrameTimer(float fixedStep = 0.02f, int maxSteps = 8)
      : step_(fixedStep), maxSteps_(maxSteps) {}
  /// Adds dt seconds of scaled time; returns how many fixed steps to run now.
  int advance(float dt);
  /// Fraction of a step left in the accumulator, 0..1, for interpolated rendering.
  float alpha() const { return accumulator_ / step_; }
  float step() const { return step_; }
  void setStep(float s) { step_ = s > 1e-4f ? s : 1e-4f; }
  void reset() { accumulator_ = 0; }

 private:
  float step_;
  int maxSteps_;
  float accumulator_ = 0;
};

/// The clocks of one process. All in seconds; "scaled" clocks follow timeScale.
struct Time {
  double time = 0;      ///< game clock: scaled seconds since the process started
  float deltaTime = 0;  ///< scaled duration of this frame (the fixed step inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0;  ///< game clock at the last fixed step
  double realtime = 0;   ///< unscaled seconds since the process started
  double timeSinceLevelLoad = 0;
  float timeScale = 1;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace gz
