// GSevenGameController: the runner scene's controller on the game master. After the
// countdown it shows the start control; it starts a new run, continues a lost one for 5 gems
// (the score carries on) and leads home.
#pragma once

#include "engine/anim/anim.h"
#include "framework/gmc.h"

namespace gz {

class Registry;
class GSevenPlayerController;
class GSevenSpawner;

class GSevenGameController : public GMC {
 public:
  static constexpr int kContinuePrice = 5;
  /// Seconds the tutorial stays up at the start of a run.
  static constexpr float kTutorialSeconds = 6;

  Ref<GSevenPlayerController> PLC;
  Ref<Object> Tutorial;
  Ref<GSevenSpawner> Spawner;
  Ref<Object> MainMenu;
  Ref<Object> GameOverMenu;
  Ref<Animation> FanceAnimator;
  Ref<Object> Pointer;
  Ref<Object> PointViewer;
  bool StarGamePlay = false;  ///< a run has been started in this scene

  void StartLevel(int level) override;
  void StartGame() override;
  /// The start control, and the new-run control of the run-over panel.
  void StartGameButton();
  /// Continue for 5 gems; nothing happens with fewer.
  void ResumeGameButton();
  /// Home (stopping the stereo session in the stereo variant).
  void ExitButton();
  void StopTutorial();

  GZ_REFLECT_DECLARE(GSevenGameController, GMC)

 private:
  void run();
};

/// The wallet in the world, for the headset where the screen overlay cannot be read: shows
/// the game master's shown gems on the TextMesh of its object whenever they change.
class GSevenGemLabel : public Component {
 public:
  Ref<GMC> Gmc;
  void Update() override;
  GZ_REFLECT(GSevenGemLabel, Component, Gmc)

 private:
  int shown_ = -1;
  bool first_ = true;
};

void registerRunnerComponents(Registry& r);

}  // namespace gz
