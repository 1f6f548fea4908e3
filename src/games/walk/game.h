// GFiveGameController: the guided walk's scene controller. It keeps its own start countdown
// (no game master: there is no wallet and no banner), the frame-rate label, the hand-over to
// the stereo session or the flat mask at zero, and the way home.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "vr/gyro_controller.h"

namespace gz {

class GFivePlayerController;

class GFiveGameController : public Component {
 public:
  Ref<Object> Loader;  ///< carries the stereo session loader; activating it starts the session
  Ref<GFivePlayerController> PC;       ///< the walker, started when the countdown ends
  Ref<GyroController> gyroController;  ///< optional; re-centred when the countdown ends
  Ref<Object> MaskPage;                ///< shown after the countdown in the flat variant
  Ref<Object> WaitingPage;             ///< hidden after the countdown
  Ref<Object> BlackCover;              ///< shown during the countdown's last 0.3 s
  Ref<Text> StartTimerLeft;
  Ref<Text> fps;
  float StartTimer = 5;
  bool ShowStartTimer = true;
  int c = 0;    ///< frames counted in the current second
  float f = 0;  ///< seconds accumulated in the current second

  void Update() override;
  /// Back to the hub, stopping the stereo session first in the stereo variant.
  void ExitGame();

  GZ_REFLECT_DECLARE(GFiveGameController, Component)

 private:
  void countdown(float dt);
};

void registerWalkComponents(Registry& r);

}  // namespace gz
