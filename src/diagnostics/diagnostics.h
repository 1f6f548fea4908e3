// Diagnostics any scene may carry: a frame-rate guard that switches its own object off for good
// on a device too slow for it, two frame-rate readouts for testing, and a slider that moves a
// camera sideways.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui.h"

namespace gz {

class Registry;

/// Measures the average frame rate over windows of 101 frames (after skipping the first four
/// frames of the scene, which load and stall) and switches its object off when a window falls
/// below MinFps. Nothing switches it on again.
class PerformancerKeeper : public Component {
 public:
  static constexpr int kWindow = 101;
  int MinFps = 25;
  int frames = 0;
  float start_time = 0;
  int first_three = 0;

  void Start() override;
  void Update() override;
  GZ_REFLECT(PerformancerKeeper, Component, MinFps, frames, start_time, first_three)
};

/// Shows on t the frames counted in each second of game time.
class fpstst : public Component {
 public:
  Ref<Text> t;
  int fcount = 0;
  float timer = 0;

  void Update() override;
  GZ_REFLECT(fpstst, Component, t, fcount, timer)
};

/// An immediate-mode label in the top-right area with the frame rate over each updateInterval
/// of real time, as "59.80FPS".
class ShowFps : public Component {
 public:
  float updateInterval = 1;
  double lastInterval = 0;  ///< real time of the last reading (double: not a scene field)
  int frames = 0;
  std::string text;
  GuiStyle style;

  void Start() override;
  void Update() override;
  void OnGUI() override;
  GZ_REFLECT(ShowFps, Component, updateInterval, frames, text)
};

/// Moves cam sideways to the value of the slider on this object and shows the offset on t.
class test_move : public Component {
 public:
  Ref<Object> cam;
  Ref<Text> t;
  float dis = 0;

  void Start() override;
  /// Bound to the slider's value change.
  void Slide();
  GZ_REFLECT(test_move, Component, cam, t, dis, Slide)

 private:
  void showDis();
};

void registerDiagnosticsComponents(Registry& r);

}  // namespace gz
