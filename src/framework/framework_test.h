// The framework test scene's controller: the plainest game on the game master. It runs one
// countdown with the banner, then shows its gaze panel (home, view and inset buttons); in the
// flat variant the back key leads home (the stereo session's loader does so in the other).
#pragma once

#include "framework/gmc.h"

namespace gz {

class FrameworkTestController : public GMC {
 public:
  Ref<Object> PlayPanel;  ///< gaze controls shown once play starts
  Ref<Object> Pointer;    ///< the gaze pointer, switched on once play starts
  bool Playing = false;

  void Update() override;
  void StartLevel(int level) override;
  void StartGame() override;

  GZ_REFLECT(FrameworkTestController, GMC, PlayPanel, Pointer, Playing)
};

}  // namespace gz
