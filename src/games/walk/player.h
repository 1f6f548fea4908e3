// GFivePlayerController: the walker. Once the countdown has run it is walked by its
// navigation agent to a viewpoint drawn at random, stays there ViewTime seconds, and walks on
// to the next draw (which may be the same viewpoint: another stay), until the player leaves.
// Footsteps sound while it walks and the park's music plays, when sound is on.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/nav/nav.h"
#include "vr/plc.h"

namespace gz {

class GFiveGameController;

class GFivePlayerController : public PLC {
 public:
  Ref<GFiveGameController> GC;
  std::vector<Ref<Object>> Points;  ///< the viewpoints
  Ref<NavMeshAgent> agent;
  float ViewTime = 0;  ///< seconds to stay at a viewpoint
  float viewTimer = 0;
  bool GameRunning = false;
  bool IsSound = true;
  Ref<AudioSource> Footsteps;  ///< one step per StepLength metres walked
  float StepLength = 0.75f;    ///< metres
  float stepDistance = 0;      ///< metres walked since the last step sounded
  Ref<AudioSource> Music;      ///< played from the start when sound is on
  float TurnSpeed = 30;        ///< degrees per second the walker turns to a viewpoint's view

  void Awake() override;
  void Start() override;
  void Update() override;
  /// Called by the controller when the countdown ends: the walk begins.
  void StartGame();

  GZ_REFLECT_DECLARE(GFivePlayerController, PLC)

 private:
  void walkOn();
  void steps(float dt);
  const Object* view_ = nullptr;  // the viewpoint walked to: its facing is the view
};

}  // namespace gz
