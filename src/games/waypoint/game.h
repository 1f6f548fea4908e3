// GEightGameController: the waypoint shooter's scene controller, a game master. Its countdown
// runs once without the banner, then the main menu shows; the gaze controls start (and
// restart) a game, continue after game over for 10 gems, or lead home.
#pragma once

#include "framework/gmc.h"

namespace gz {

class GEightPlayerController;
class Registry;

class GEightGameController : public GMC {
 public:
  static constexpr int kContinuePrice = 10;

  Ref<GEightPlayerController> PLC;
  Ref<Object> MainMenu;
  Ref<Object> GameOverMenu;
  Ref<Object> Pointer;
  Ref<Object> PointViewer;
  bool StarGamePlay = false;  ///< a game has been started in this scene

  void StartLevel(int level) override;
  void StartGame() override;
  /// Start and restart: the route from its first waypoint, score 0.
  void StartGameButton();
  /// Continue after game over for 10 gems, keeping the score; nothing with fewer.
  void ResumeGame();
  void ExitButton();

  GZ_REFLECT_DECLARE(GEightGameController, gz::GMC)

 private:
  void hideMenus();
};

void registerWaypointComponents(Registry& r);

}  // namespace gz
