/*
 * Shows and hides the scene's menu and gaze objects and passes start and continue requests on to
 * the player controller. Starting or continuing a game sets StarGamePlay, and nothing here clears
 * it, so a later StartGame call no longer brings up the main menu.
 */
#include "games/waypoint/game.h"

#include "engine/core/reflect.h"
#include "games/waypoint/bullet.h"
#include "games/waypoint/enemy.h"
#include "games/waypoint/player.h"

namespace gz {

void GEightGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
}

void GEightGameController::StartGame() {
  if (StarGamePlay) return;
  setShown(Pointer, true);
  setShown(PointViewer, true);
  setShown(MainMenu, true);
}

void GEightGameController::hideMenus() {
  StarGamePlay = true;
  setShown(MainMenu, false);
  setShown(GameOverMenu, false);
}

void GEightGameController::StartGameButton() {
  hideMenus();
  if (GEightPlayerController* p = PLC.get()) p->StartGame();
}

void GEightGameController::ResumeGame() {
  // With 9 gems the call ends here, before any menu is hidden; with exactly 10 the run continues.
  if (GetGem() < kContinuePrice) return;
  hideMenus();
  if (GEightPlayerController* p = PLC.get()) p->ResumeGame();
  CutGem(kContinuePrice);
}

void GEightGameController::ExitButton() {
  GoHomeScene();
}

GZ_REFLECT_DEFINE(GEightGameController, PLC, MainMenu, GameOverMenu, Pointer, PointViewer,
                  StarGamePlay, StartGameButton, ResumeGame, ExitButton)

void registerWaypointComponents(Registry& r) {
  r.add<GEightBulletController>();
  r.add<GEightEnemySpawner>();
  r.add<GEightEnemyController>();
  r.add<GEightPlayerController>();
  r.add<GEightGameController>();
}

}  // namespace gz
