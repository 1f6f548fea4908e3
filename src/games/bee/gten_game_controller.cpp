#include "games/bee/gten_game_controller.h"

#include "engine/app.h"
#include "games/bee/gten_bee.h"
#include "games/bee/gten_player_controller.h"

namespace gz {

void GTenGameController::Awake() {
  if (GTenPlayerController* p = Player.get(); p && !p->UiPointer) p->UiPointer = Pointer;
}

void GTenGameController::Start() {
  // The bees' switch outlives the scene: a game left while the bees chased would otherwise
  // let them chase through the next visit's countdown.
  GTenBee::AllowMove(app()) = false;
  GMC::Start();
}

void GTenGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
}

void GTenGameController::StartGame() {
  if (GTenPlayerController* p = Player.get()) p->StartGame();
  GTenBee::AllowMove(app()) = true;
}

GZ_REFLECT_DEFINE(GTenGameController, Player, Pointer)

}  // namespace gz
