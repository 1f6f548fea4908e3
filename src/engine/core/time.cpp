#include "engine/core/time.h"

namespace gz {

int FrameTimer::advance(float dt) {
  if (dt > 0) accumulator_ += dt;
  int steps = 0;
  // A small tolerance keeps 1/60 s frames from drifting a step late at 0.02 s steps.
  const float eps = step_ * 1e-4f;
  while (accumulator_ + eps >= step_ && steps < maxSteps_) {
    accumulator_ -= step_;
    ++steps;
  }
  if (steps == maxSteps_ && accumulator_ >= step_) accumulator_ = 0;
  if (accumulator_ < 0) accumulator_ = 0;
  return steps;
}

}  // namespace gz
