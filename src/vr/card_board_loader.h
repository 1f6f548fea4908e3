// Drives the headset stereo kit in a stereo scene: starts stereo rendering when it starts,
// polls the kit's buttons every frame, and stops the kit and returns home on the back key or
// the kit's close button.
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/xr/xr.h"

namespace gz {

class CardBoardLoader : public Component {
 public:
  /// The kit's loader for this scene: made when the component starts, owned here (in place:
  /// the component starts mid-game, when its object is switched on).
  std::optional<StereoLoader> loader;

  void Start() override;
  void Update() override;
  /// Deinitialises the kit's loader, then stops it.
  void StopXR();
  /// Portrait, then loads "Home".
  void GoHomeScene();
  GZ_REFLECT(CardBoardLoader, Component, StopXR, GoHomeScene)

 private:
  bool goingHome_ = false;  // a held back key asks on every frame; the scene changes once
};

class GyroController;

/// The hand-over at the end of a game's start countdown: the waiting screen goes; the flat
/// variant shows its gaze mask; the gyro rig (optional) is re-centred; the stereo variant
/// switches on the loader object, which starts the headset session.
void enterPlayView(App& app, const Ref<Object>& waiting, const Ref<Object>& mask,
                   GyroController* gyro, const Ref<Object>& loader);

/// Leaves a game for the hub: in the stereo variant stops the headset kit of the loader object
/// (when it carries a CardBoardLoader), then turns the screen to portrait and loads "Home".
void leaveForHub(App& app, const Ref<Object>& loader);

void registerCardBoardLoader(Registry& r);

}  // namespace gz
