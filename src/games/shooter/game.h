// GOneGameController: the shooter scene's controller. It runs its own start countdown, the
// start menu, the wallet view and the frame-rate label, and the game-over choices: continue
// for 5 gems, restart, or home. GOneGem is a gem target that pays one gem when shot.
#pragma once

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "shared/saved_keys.h"
#include "vr/gyro_controller.h"

namespace gz {

class App;
class GOneEnemySpawner;
class GOnePlayerController;

class GOneGameController : public Component {
 public:
  static constexpr const char* GEMS = saved::GEMS;
  static constexpr int kContinuePrice = 5;

  Ref<GOneEnemySpawner> EnemySpawner;
  Ref<GOnePlayerController> PC;
  Ref<Object> Loader;  ///< carries the stereo session loader; activating it starts the session
  Ref<Object> Menu;    ///< start menu
  Ref<Object> GameOverScreen;
  Ref<Object> Pointer;
  Ref<GyroController> gyroController;  ///< optional; re-centred when the countdown ends
  Ref<Object> MaskPage;                ///< shown after the countdown in the flat variant
  Ref<Object> WaitingPage;             ///< hidden after the countdown
  Ref<Object> BlackCover;              ///< shown during the countdown's last 0.3 s
  Ref<Text> fps;
  Ref<Text> StartTimerLeft;
  Ref<Text> GemViewer;
  Ref<AudioSource> GemSound;  ///< optional; chimes for a collected gem when sound is on
  float StartTimer = 5;
  bool ShowStartTimer = true;
  int Kill = 0;  ///< kills this run
  int c = 0;     ///< frames counted in the current second
  float f = 0;   ///< seconds accumulated in the current second
  int gems = 0;  ///< the wallet in stored form (Wallet)

  void Start() override;
  void Update() override;
  /// Start button of the start menu: spawning begins.
  void StartGame();
  /// Continue after game over for 5 gems; nothing happens with fewer.
  void ResumeLevel();
  /// A new run: the difficulty and the kill count start again.
  void RestartLevel();
  /// Back to the hub (stopping the stereo session in the stereo variant).
  void ExitGame();
  /// One gem collected: stored and saved at once.
  void GetGem();

  GZ_REFLECT_DECLARE(GOneGameController, Component)

 private:
  void showGems();
  void countdown(float dt);
  void saveGems();
};

/// Sits on a child of a gem target; a bullet entering its trigger hides the whole gem and
/// pays one gem.
class GOneGem : public Component {
 public:
  Ref<GOneGameController> GC;
  void OnTriggerEnter(Collider& other) override;
  GZ_REFLECT_DECLARE(GOneGem, Component)
};

void registerShooterComponents(Registry& r);

}  // namespace gz
