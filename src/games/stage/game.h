// GSixGameController: the flight game's scene controller. It holds the three-by-three grid of
// stage cells and rotates it after every wrap of the craft, runs its own start countdown, the
// start menu with its 2 s tutorial, the frame-rate label and the game-over choices: continue
// for 5 gems, restart (the scene again) or home.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "shared/saved_keys.h"
#include "vr/gyro_controller.h"

namespace gz {

class GameSixCellController;
class GSixPlayerController;

class GSixGameController : public Component {
 public:
  static constexpr const char* GEMS = saved::GEMS;
  static constexpr int kContinuePrice = 5;
  static constexpr float kCellPitch = 100;  ///< cell size and spacing, both directions

  // The grid: entry r of a column is row r, at z = 100 r; columns at x = -100, 0, +100.
  std::vector<Ref<GameSixCellController>> LeftBlocks;
  std::vector<Ref<GameSixCellController>> MiddleBlocks;
  std::vector<Ref<GameSixCellController>> RightBlocks;

  Ref<GyroController> GYC;  ///< flat variant's gyro rig; may be absent
  Ref<Object> Loader;       ///< carries the stereo session loader
  Ref<Object> Tutorial;     ///< shown for 2 s at every start
  Ref<Object> Player;       ///< carries GSixPlayerController
  Ref<Object> Pointer;
  Ref<Object> Menu;
  Ref<Object> GameOverMenu;
  Ref<Object> WaitingScreen;
  Ref<Object> Mask;
  Ref<Object> BlackCover;
  // Labels are drawn in the world, so that both eyes of the stereo variant see them.
  Ref<TextMesh> StartTimerView;
  Ref<TextMesh> GemViewer;
  Ref<TextMesh> fps;
  bool ShowStartTimer = true;
  float StartTimer = 5;
  int c = 0;
  float f = 0;

  void Update() override;
  /// Start control of the menu: the tutorial shows for 2 s and the first flight starts.
  void StartGame();
  /// Continue control: another flight for 5 gems; nothing happens with fewer.
  void ResumeGame();
  /// Restart control: the scene loads again by its name.
  void ReLoadGame();
  /// Home control (and the back key): the hub, in portrait.
  void GoHomeScene();
  /// The crash's panel and the pointer show.
  void GameOver();
  void StopTutorial();
  /// Rotates the grid after a wrap: 0 forward, 1 past the right side, -1 past the left side;
  /// any other value changes nothing. Recycled cells get a new layout.
  void ReArrangeStage(int i);

  GZ_REFLECT_DECLARE(GSixGameController, Component)

 private:
  GSixPlayerController* player() const;
  void countdown(float dt);
  bool gridComplete() const;
};

void registerStageComponents(Registry& r);

}  // namespace gz
