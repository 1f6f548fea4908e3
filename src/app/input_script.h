// The input file of `gazehub run`: a JSON list of timed actions (keys, sensors, taps, looks,
// operation calls, headset buttons, dumps). Checked as a whole before the run starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/math/math.h"

namespace gz {

class App;

struct InputAction {
  enum class Verb { Key, Accel, Gyro, Tap, Look, Call, Trigger, Gear, Close, Dump };
  double at = 0;  ///< game-clock seconds
  Verb verb = Verb::Key;
  std::string text;            ///< key name, object path, "Path#Component.Operation" or dump file
  bool flag = false;           ///< key down / trigger held
  Vec3 vec{0};                 ///< accelerometer
  Quat quat = identityQuat();  ///< gyroscope attitude
  bool lookOff = false;        ///< look: null stops looking
  std::optional<Arg> arg;      ///< call: the argument as written (converted at call time)
};

/// Parses an input file's text; on error returns false with a message naming the action index.
bool parseInputScript(const std::string& text, std::vector<InputAction>& out, std::string& error);

/// One line saying what the action does ("tap Canvas/Button").
std::string describeAction(const InputAction& a);

/// Runs one action against app; on error returns false with a message (without the index).
bool applyInputAction(App& app, const InputAction& a, std::string& error);

/// Before each frame: a look that is held keeps facing its object as the object or the head
/// moves.
void followLook(App& app);

}  // namespace gz
