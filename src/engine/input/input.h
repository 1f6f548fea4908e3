// Input state as the phone reports it; the window front end and the headless runner write it,
// gameplay reads it. Held keys act on every frame while held.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace gz {

class Object;

class Input {
 public:
  Input();
  /// True while the key is held. Names: "escape" (the phone's back key), "a", "d", "space", ...
  bool key(std::string_view name) const;
  /// True on the first frame the key is held.
  bool keyDown(std::string_view name) const;
  void setKey(std::string_view name, bool down);
  /// Call at the end of a frame: "down this frame" edges expire.
  void endFrame();

  /// Accelerometer in g, device frame (x right across the screen, y up the screen, z out).
  Vec3 acceleration{0, 0, -1};
  /// Gyroscope attitude as the sensor reports it: right-handed sensor frame (x, y, z, w).
  Quat attitude = identityQuat();
  /// Reads the gyroscope again within a frame (a front end that can: the window pumps its
  /// events): true with the attitude now, in the sensor frame as attitude is; false when
  /// nothing newer than attitude is known. Unset: attitude is the newest. Main thread only.
  std::function<bool(Quat&)> sampleAttitude;
  /// Whether the gyroscope is switched on (gameplay switches it on).
  bool gyroEnabled = false;

  /// Headset kit buttons: trigger held, settings (gear) and close pressed this frame.
  bool trigger = false;
  bool gearPressed = false;
  bool closePressed = false;

  /// A head pose asked for by automation ("look at"): the world rotation the camera should
  /// take. Head trackers (gyro rig, headset kit) honour it while set.
  std::optional<Quat> lookOverride;
  /// Object the automated look aims at (for diagnostics).
  std::string lookTarget;
  /// The looked-at object and the head looking, kept so the look follows either as it moves
  /// (a control riding in a car): automation re-aims lookOverride before each frame.
  Ref<Object> lookObject;
  Ref<Object> lookHead;

 private:
  std::unordered_set<std::string> held_;
  std::unordered_set<std::string> pressed_;
};

}  // namespace gz
