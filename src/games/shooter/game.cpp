/*
 * Takes the shooter scene from its countdown through the start menu to the choices after a game
 * over. The buttons steer play mostly through shared state: they set the AllowSpawn switch that
 * the spawner polls, and show or hide the gun, the panels and the pointer. The wallet is read once
 * in Start; after that each change alters gems, saves it and refreshes the label, in that order.
 */
#include "games/shooter/game.h"

#include <string>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "framework/countdown.h"
#include "games/shooter/enemies.h"
#include "games/shooter/player.h"
#include "shared/bullet.h"
#include "shared/readouts.h"
#include "shared/wallet.h"
#include "vr/card_board_loader.h"

namespace gz {

void GOneGameController::Start() {
  gems = Wallet::open(app().prefs());
  showGems();
}

void GOneGameController::showGems() {
  if (Text* t = GemViewer.get()) t->text = std::to_string(Wallet::shown(gems));
}

void GOneGameController::saveGems() {
  Wallet::save(app().prefs(), gems);
}

void GOneGameController::Update() {
  const float dt = world().time().deltaTime;
  showFrameRate(fps, c, f, dt, kFpsUnit);
  if (ShowStartTimer) countdown(dt);
}

void GOneGameController::countdown(float dt) {
  // The cover comes down with the "0"; the count is over 0.3 s later.
  static constexpr Countdown kCount{0, -0.3f};
  if (!kCount.show(StartTimer, dt, StartTimerLeft, BlackCover)) return;
  // Cleared so that Update stops calling this and the play view is entered only once, about 5.3 s
  // after the start with the default timer.
  ShowStartTimer = false;
  setShown(Pointer, true);
  setShown(Menu, true);
  enterPlayView(app(), WaitingPage, MaskPage, gyroController.get(), Loader);
}

void GOneGameController::StartGame() {
  // The difficulty is not reset here, so a run begun after coming back to the scene goes on at the
  // level reached before.
  if (GOneEnemySpawner* s = EnemySpawner.get()) s->SetSpawnPermission(true);
  setShown(Menu, false);
  setShown(Pointer, false);
}

void GOneGameController::ResumeLevel() {
  // The price is compared with the shown amount because gems holds the stored form. Kill and the
  // difficulty stay as they are, so the paid run continues the old one.
  if (Wallet::shown(gems) < kContinuePrice) return;
  GOneEnemySpawner::difficulty(app()).AllowSpawn = true;
  if (GOnePlayerController* pc = PC.get()) {
    setShown(pc->MachineGun, true);
    pc->ShowScoreBoard(true);
  }
  setShown(GameOverScreen, false);
  setShown(Pointer, false);
  gems -= kContinuePrice;
  saveGems();
  showGems();
}

void GOneGameController::RestartLevel() {
  if (GOnePlayerController* pc = PC.get()) {
    setShown(pc->MachineGun, true);
    pc->ShowScoreBoard(true);
    // DoScore rewrites the label only at a kill, so without this the old count would stand until
    // the first kill of the new run.
    if (TextMesh* t = pc->ScoreLive.get()) t->text = "0";
  }
  GOneDifficulty& d = GOneEnemySpawner::difficulty(app());
  d.resetValues();
  d.AllowSpawn = true;
  Kill = 0;
  setShown(GameOverScreen, false);
  setShown(Pointer, false);
}

void GOneGameController::ExitGame() {
  leaveForHub(app(), Loader);
}

void GOneGameController::GetGem() {
  gems += 1;
  saveGems();
  showGems();
  if (AudioSource* s = GemSound.get(); s && app().prefs().getInt(saved::SOUND_SETTINGS) == 0)
    s->play();
}

void GOneGem::OnTriggerEnter(Collider& other) {
  // Other colliders, such as a passing flyer's, neither hide the gem nor pay.
  if (!other.object().compareTag("Fire")) return;
  setShown(object().parent(), false);
  if (GOneGameController* gc = GC.get()) gc->GetGem();
}

void registerShooterComponents(Registry& r) {
  r.add<GOneEnemySpawner>();
  r.add<GOneEnemy>();
  r.add<GOnePlayerController>();
  r.add<GOneGameController>();
  r.add<GOneGem>();
}

GZ_REFLECT_DEFINE(GOneGameController, EnemySpawner, PC, Loader, Menu, GameOverScreen, Pointer,
                  gyroController, MaskPage, WaitingPage, BlackCover, fps, StartTimerLeft, GemViewer,
                  GemSound, StartTimer, ShowStartTimer, Kill, c, f, gems, StartGame, ResumeLevel,
                  RestartLevel, ExitGame, GetGem)

GZ_REFLECT_DEFINE(GOneGem, GC)

}  // namespace gz
