// A control that reacts to a tap (a click on the desktop, a "tap" action in an input file).
#pragma once

namespace gz {

class Tappable {
 public:
  virtual ~Tappable() = default;
  /// Runs the control's bound click; false when the control is not interactable now.
  virtual bool OnTap() = 0;
};

}  // namespace gz
