// The start countdown of any controller: the digit bands are shared ("5" above 4 s left, ...,
// "1" above 0, then "0"); where the cover comes down and where the count is over are each
// controller's own thresholds, given as data.
#pragma once

#include "engine/core/object.h"

namespace gz {

struct Countdown {
  /// Where the count stands after a step.
  enum class Phase {
    Counting,  ///< above the cover's threshold
    Covered,   ///< at or below the cover's threshold, not yet over
    Over       ///< at or below the end's threshold
  };
  float cover = 0;    ///< seconds left at (and below) which the cover shows
  float end = -0.3f;  ///< seconds left at (and below) which the count is over

  /// The digit shown with t seconds left.
  static const char* digit(float t) {
    return t > 4 ? "5" : t > 3 ? "4" : t > 2 ? "3" : t > 1 ? "2" : t > 0 ? "1" : "0";
  }
  /// Takes dt seconds off timeLeft and says where the count stands now.
  Phase step(float& timeLeft, float dt) const {
    timeLeft -= dt;
    if (timeLeft <= end) return Phase::Over;
    return timeLeft <= cover ? Phase::Covered : Phase::Counting;
  }
  /// A step that shows itself: the digit goes into view's text (a text or text mesh reference)
  /// and the cover shows in its band. True once the count is over (the view keeps its digit).
  template <class View>
  bool show(float& timeLeft, float dt, const View& view, const Ref<Object>& coverObject) const {
    const Phase phase = step(timeLeft, dt);
    if (phase == Phase::Over) return true;
    if (auto* v = view.get()) v->text = digit(timeLeft);
    if (phase == Phase::Covered) setShown(coverObject, true);
    return false;
  }
};

}  // namespace gz
