#include "engine/input/input.h"

namespace gz {

// Automation re-aims the look mid-game; most object names then fit without a new buffer.
Input::Input() {
  lookTarget.reserve(64);
}

bool Input::key(std::string_view name) const {
  return held_.count(std::string(name)) != 0;
}
bool Input::keyDown(std::string_view name) const {
  return pressed_.count(std::string(name)) != 0;
}

void Input::setKey(std::string_view name, bool down) {
  std::string k(name);
  if (down) {
    if (held_.insert(k).second) pressed_.insert(std::move(k));
  } else {
    held_.erase(k);
  }
}

void Input::endFrame() {
  pressed_.clear();
  gearPressed = false;
  closePressed = false;
}

}  // namespace gz
