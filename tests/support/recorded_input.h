// Input for the game bots of the scene tests: each action is applied now, through the same code
// as `gazehub run --input`, and recorded, so that a bot's run is also a demo script.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "engine/app.h"

namespace gz::test {

class RecordedInput {
 public:
  explicit RecordedInput(App& app, float dt = 1.0f / 60) : app_(app), dt_(dt) {}

  /// One action now (before the next frame), as the runner would apply it; false on error.
  bool act(InputAction a) {
    a.at = std::round((app_.time().time + dt_ / 2) * 1000) / 1000;
    std::string e;
    if (!applyInputAction(app_, a, e)) {
      error = e;
      return false;
    }
    actions_.push_back(a);
    return true;
  }
  /// Before the first frame of a flat variant: the phone held upright.
  bool holdPhoneUpright() {
    InputAction a;
    a.verb = InputAction::Verb::Gyro;
    a.quat = quat(0.7071f, 0, 0, 0.7071f);
    return act(a);
  }
  /// Turns the head to path and keeps following it (empty: stops looking), unless it does
  /// already.
  bool look(const std::string& path) {
    if (path == looking_) return true;
    looking_ = path;
    InputAction a;
    a.verb = InputAction::Verb::Look;
    a.text = path;
    a.lookOff = path.empty();
    return act(a);
  }
  /// Holds the phone tilted sideways by ax g, unless it is already.
  bool tilt(float ax) {
    if (ax == 0) ax = 0;  // no "-0" in a script
    if (ax == tilt_) return true;
    tilt_ = ax;
    InputAction a;
    a.verb = InputAction::Verb::Accel;
    a.vec = Vec3(ax, 0, -1);
    return act(a);
  }
  /// Presses (or releases) the headset's close button.
  bool close(bool down = true) {
    InputAction a;
    a.verb = InputAction::Verb::Close;
    a.flag = down;
    return act(a);
  }
  /// Calls "Path#Component.Operation" with an integer.
  bool call(const std::string& operation, int arg) {
    InputAction a;
    a.verb = InputAction::Verb::Call;
    a.text = operation;
    a.arg = Arg::ofInt(arg);
    return act(a);
  }

  /// The recorded actions as an input file.
  std::string script() const {
    std::string s = "[\n";
    for (size_t i = 0; i < actions_.size(); ++i) {
      const InputAction& a = actions_[i];
      char at[32];
      std::snprintf(at, sizeof at, "%.3f", a.at);
      s += std::string(" {\"at\": ") + at + ", ";
      if (a.verb == InputAction::Verb::Gyro) {
        s += "\"gyro\": [0.7071, 0, 0, 0.7071]}";
      } else if (a.verb == InputAction::Verb::Call) {
        s += "\"call\": \"" + a.text + "\", \"arg\": " + std::to_string(a.arg->i) + "}";
      } else if (a.verb == InputAction::Verb::Accel) {
        char tilt[48];
        std::snprintf(tilt, sizeof tilt, "\"accel\": [%g, 0, -1]}", double(a.vec.x));
        s += tilt;
      } else if (a.verb == InputAction::Verb::Close) {
        s += std::string("\"close\": ") + (a.flag ? "true" : "false") + "}";
      } else if (a.lookOff) {
        s += "\"look\": null}";
      } else {
        s += "\"look\": \"" + a.text + "\"}";
      }
      s += i + 1 < actions_.size() ? ",\n" : "\n";
    }
    return s + "]\n";
  }
  std::string error;

 protected:
  App& app_;
  float dt_;

 private:
  std::string looking_;
  float tilt_ = 0;
  std::vector<InputAction> actions_;
};

}  // namespace gz::test
