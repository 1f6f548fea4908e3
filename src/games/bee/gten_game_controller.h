// GTenGameController: the bee game's scene controller. The game master's countdown runs once;
// at its end the player starts and the bees are let loose, with no menu in between.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "framework/gmc.h"

namespace gz {

class GTenPlayerController;

class GTenGameController : public GMC {
 public:
  Ref<GTenPlayerController> Player;  ///< may be absent: the countdown then only frees the bees
  /// The rig's gaze pointer, handed to the player (which sits inside the game body and cannot
  /// name the rig itself).
  Ref<Object> Pointer;

  void Awake() override;
  void Start() override;
  void StartLevel(int level) override;
  void StartGame() override;

  GZ_REFLECT_DECLARE(GTenGameController, GMC)
};

}  // namespace gz
