/*
 * Runs the walk scene's start countdown, then hands over to the play view and sets the walker
 * going. Update refreshes the frame-rate label throughout, but calls countdown only while
 * ShowStartTimer is set.
 */
#include "games/walk/game.h"

#include <string>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "framework/countdown.h"
#include "games/walk/park.h"
#include "games/walk/player.h"
#include "shared/readouts.h"
#include "vr/card_board_loader.h"
#include "vr/plc.h"

namespace gz {

void GFiveGameController::Update() {
  const float dt = world().time().deltaTime;
  showFrameRate(fps, c, f, dt, kFpsUnit);
  if (ShowStartTimer) countdown(dt);
}

void GFiveGameController::countdown(float dt) {
  // The cover comes down with the "0"; the count is over 0.3 s later.
  static constexpr Countdown kCount{0, -0.3f};
  if (!kCount.show(StartTimer, dt, StartTimerLeft, BlackCover)) return;
  // Cleared so that the hand-over below runs once and Update stops counting; with StartTimer at 5
  // and the end at -0.3, that comes about 5.3 seconds in.
  ShowStartTimer = false;
  enterPlayView(app(), WaitingPage, MaskPage, gyroController.get(), Loader);
  if (GFivePlayerController* pc = PC.get()) pc->StartGame();
}

void GFiveGameController::ExitGame() {
  leaveForHub(app(), Loader);
}

void registerWalkComponents(Registry& r) {
  r.add<GFivePlayerController>();
  r.add<GFiveGameController>();
  r.add<GFiveButterfly>();
  r.add<GFiveDrift>();
}

GZ_REFLECT_DEFINE(GFiveGameController, Loader, PC, gyroController, MaskPage, WaitingPage,
                  BlackCover, StartTimerLeft, fps, StartTimer, ShowStartTimer, c, f, ExitGame)

}  // namespace gz
