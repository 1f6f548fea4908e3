#include "games/runner/game.h"

#include "engine/app.h"
#include "games/runner/player.h"
#include "games/runner/spawner.h"
#include "shared/wallet.h"

namespace gz {

void GSevenGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
  // The spawner and the panels wake with the scene (the spawner fills its pools then), so
  // that showing them later costs nothing; the spawner runs only during a run.
  setShown(Spawner, false);
  setShown(MainMenu, false);
}

void GSevenGameController::StartGame() {
  // The tutorial's lines stand beside the countdown, then wait for the first run.
  setShown(Tutorial, false);
  if (StarGamePlay) return;
  setShown(Pointer, true);
  setShown(PointViewer, true);
  setShown(MainMenu, true);
}

void GSevenGameController::run() {
  StarGamePlay = true;
  setShown(MainMenu, false);
  setShown(GameOverMenu, false);
  if (GSevenSpawner* s = Spawner.get()) {
    s->StartMoving();
    s->AllowSpawm = true;
  }
}

void GSevenGameController::StartGameButton() {
  setShown(Tutorial, true);
  invoke("StopTutorial", kTutorialSeconds);
  run();
  GSevenPlayerController* pc = PLC.get();
  if (pc) {
    pc->Score = 0;
    pc->ScoreKeeper = 0;
    pc->SetCommand(true);
  }
  if (Animation* a = FanceAnimator.get()) a->setEnabled(true);
}

void GSevenGameController::ResumeGameButton() {
  if (Wallet::shown(Gems) < kContinuePrice) return;
  CutGem(kContinuePrice);
  run();
  if (GSevenPlayerController* pc = PLC.get()) pc->SetCommand(true);
  if (Animation* a = FanceAnimator.get()) a->setEnabled(true);
}

void GSevenGameController::ExitButton() {
  GoHomeScene();
}

void GSevenGameController::StopTutorial() {
  setShown(Tutorial, false);
}

void GSevenGemLabel::Update() {
  const GMC* gmc = Gmc.get();
  TextMesh* label = object().get<TextMesh>();
  if (!gmc || !label) return;
  const int gems = Wallet::shown(gmc->Gems);
  if (!first_ && gems == shown_) return;
  first_ = false;
  shown_ = gems;
  label->text = std::to_string(gems);
}

GZ_REFLECT_DEFINE(GSevenGameController, PLC, Tutorial, Spawner, MainMenu, GameOverMenu,
                  FanceAnimator, Pointer, PointViewer, StarGamePlay, StartGameButton,
                  ResumeGameButton, ExitButton, StopTutorial)

void registerRunnerComponents(Registry& r) {
  r.add<GSevenGameController>();
  r.add<GSevenPlayerController>();
  r.add<GSevenSpawner>();
  r.add<GSevenMover>();
  r.add<GSevenPace>();
  r.add<GSevenSpin>();
  r.add<GSevenGemLabel>();
}

}  // namespace gz
