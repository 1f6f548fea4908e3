#include "games/shooter/game.h"

#include <string>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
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
  showFrameRate(fps, c, f, dt);
  if (ShowStartTimer) countdown(dt);
}

void GOneGameController::countdown(float dt) {
  StartTimer -= dt;
  const float t = StartTimer;
  const char* digit = countdownDigit(t);
  if (t > -0.3f) {
    if (Text* v = StartTimerLeft.get()) v->text = digit;
    if (t <= 0)
      if (Object* b = BlackCover.get()) b->setActive(true);
    return;
  }
  ShowStartTimer = false;
  if (Object* w = WaitingPage.get()) w->setActive(false);
  if (Object* p = Pointer.get()) p->setActive(true);
  if (Object* m = Menu.get()) m->setActive(true);
  if (GyroController* g = gyroController.get()) g->ResetGyro();
  if (isFlatVariant(app())) {
    if (Object* m = MaskPage.get()) m->setActive(true);
  } else if (Object* l = Loader.get(); l && !l->activeSelf()) {
    l->setActive(true);  // starts the stereo session
  }
}

void GOneGameController::StartGame() {
  if (GOneEnemySpawner* s = EnemySpawner.get()) s->SetSpawnPermission(true);
  if (Object* m = Menu.get()) m->setActive(false);
  if (Object* p = Pointer.get()) p->setActive(false);
}

void GOneGameController::ResumeLevel() {
  if (Wallet::shown(gems) < kContinuePrice) return;
  GOneEnemySpawner::difficulty(app()).AllowSpawn = true;
  if (GOnePlayerController* pc = PC.get())
    if (Object* g = pc->MachineGun.get()) g->setActive(true);
  if (Object* s = GameOverScreen.get()) s->setActive(false);
  if (Object* p = Pointer.get()) p->setActive(false);
  gems -= kContinuePrice;
  saveGems();
  showGems();
}

void GOneGameController::RestartLevel() {
  if (GOnePlayerController* pc = PC.get()) {
    if (Object* g = pc->MachineGun.get()) g->setActive(true);
    if (TextMesh* t = pc->ScoreLive.get()) t->text = "0";
  }
  GOneDifficulty& d = GOneEnemySpawner::difficulty(app());
  d.resetValues();
  d.AllowSpawn = true;
  Kill = 0;
  if (Object* s = GameOverScreen.get()) s->setActive(false);
  if (Object* p = Pointer.get()) p->setActive(false);
}

void GOneGameController::ExitGame() {
  if (!isFlatVariant(app()))
    if (Object* l = Loader.get())
      if (CardBoardLoader* xr = l->get<CardBoardLoader>()) xr->StopXR();
  app().screen().orientation = Orientation::Portrait;
  app().scenes().load("Home");
}

void GOneGameController::GetGem() {
  gems += 1;
  saveGems();
  showGems();
  if (AudioSource* s = GemSound.get(); s && app().prefs().getInt(saved::SOUND_SETTINGS) == 0)
    s->play();
}

void GOneGem::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Fire")) return;
  if (Object* p = object().parent()) p->setActive(false);
  if (GOneGameController* gc = GC.get()) gc->GetGem();
}

void registerShooterComponents(Registry& r) {
  r.add<GOneEnemySpawner>();
  r.add<GOneEnemy>();
  r.add<GOnePlayerController>();
  r.add<GOneGameController>();
  r.add<GOneGem>();
}

void GOneGameController::reflect(ClassBuilder<GOneGameController>& builder) {
  GZ_FOR_EACH(GZ_REFLECT_MEMBER_, EnemySpawner, PC, Loader, Menu, GameOverScreen, Pointer,
              gyroController, MaskPage, WaitingPage, BlackCover, fps, StartTimerLeft, GemViewer,
              GemSound, StartTimer, ShowStartTimer, Kill, c, f, gems, StartGame, ResumeLevel,
              RestartLevel, ExitGame, GetGem)
}

void GOneGem::reflect(ClassBuilder<GOneGem>& builder) {
  GZ_FOR_EACH(GZ_REFLECT_MEMBER_, GC)
}

}  // namespace gz
