/*
 * Aiming and firing run on separate clocks: FixedUpdate casts the gaze ray and leaves its result
 * in shoot, and Update fires for as long as shoot is set. Flyers call in from their contact
 * callbacks, DoScore for a kill and GameOver when one reaches the player. The kill count itself
 * belongs to the game controller, so without one no kill is counted and the final screen shows 0.
 */
#include "games/shooter/player.h"

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "framework/panel_facing.h"
#include "games/shooter/enemies.h"
#include "games/shooter/game.h"
#include "shared/best_score.h"
#include "shared/bullet.h"
#include "shared/gun.h"
#include "shared/saved_keys.h"

namespace gz {

void GOnePlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GOnePlayerController::Start() {
  GOneBulletController::fillPool(app(), Bullets, Bullet, kBulletPool, uint32_t(mask));
}

void GOnePlayerController::FixedUpdate() {
  raytimer += world().time().deltaTime;
  // With 0.02 s steps the ray is cast on every 17th one (0.34 s). In between shoot keeps its last
  // value, so the gun can go on firing for about a third of a second after the gaze leaves a
  // target.
  if (raytimer < 1.0f / 3) return;
  raytimer = 0;
  const Object* h = headOr(app(), Head);
  const Object& head = h ? *h : object();
  // The default mask of -1 becomes all 32 bits set in the cast below, so no layer is excluded.
  RaycastHit hit;
  // Gems are trigger volumes, so the ray has to see triggers; the mask keeps it to targets.
  const bool met = PhysicsWorld::of(app()).raycast(
      head.position(), head.forward(), hit, kRayUnlimited, uint32_t(mask), QueryTriggers::Collide);
  aim(met, hit.point);
}

void GOnePlayerController::aim(bool hit, const Vec3& point) {
  shoot = aimGun({MachineGun.get(), GunAnimation.get(), GunSound.get(), MuzzelEffect.get()}, hit,
                 point, IsSound);
}

void GOnePlayerController::Update() {
  timer += world().time().deltaTime;
  // The rate test comes first to avoid dividing by zero, and a rate of 0 holds fire. The timer
  // also runs without a target, so the first shot at a new one usually leaves at once.
  if (shoot && RateOfFire > 0 && timer >= 1 / RateOfFire) fire();
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GOneGameController* gc = GC.get()) gc->ExitGame();
}

void GOnePlayerController::fire() {
  // The timer restarts only when the call reports success; otherwise the next frame tries again.
  if (fireFromMuzzles(app(), Bullets, BulletPoints, kMuzzles)) timer = 0;
}

void GOnePlayerController::DoScore() {
  GOneGameController* gc = GC.get();
  if (!gc) return;
  gc->Kill += 1;
  if (TextMesh* t = ScoreLive.get()) t->text = std::to_string(gc->Kill);
}

void GOnePlayerController::ShowScoreBoard(bool show) {
  if (TextMesh* t = ScoreLive.get())
    if (Object* board = t->object().parent()) board->setActive(show);
}

void GOnePlayerController::GameOver() {
  if (!Pointer && GC) Pointer = GC->Pointer;
  setShown(Pointer, true);
  ShowScoreBoard(false);
  if (Object* s = GameOverScreen.get()) {
    if (const Camera* cam = Camera::main(app()); cam && PanelFacesGaze) faceHead(*s, cam->object());
    s->setActive(true);
  }
  const int kill = GC ? GC->Kill : 0;
  if (TextMesh* t = Score.get()) t->text = std::to_string(kill);
  Prefs& prefs = app().prefs();
  int best = prefs.getInt(saved::SHOOTER_MAX_KILL);
  keepBestScore(prefs, saved::SHOOTER_MAX_KILL, best, kill);
  if (TextMesh* t = MaxScore.get()) t->text = std::to_string(best);
  // Flyers closed this way never reach DoScore, so the kill count just shown stays right.
  if (GOneEnemySpawner* s = enemySpawner.get()) s->CloseAllEnemy();
  setShown(MachineGun, false);
}

GZ_REFLECT_DEFINE(GOnePlayerController, GC, GameOverScreen, PanelFacesGaze, Pointer, Score,
                  MaxScore, ScoreLive, enemySpawner, mask, Head, MachineGun, Bullet, BulletPoints,
                  RateOfFire, GunAnimation, GunSound, MuzzelEffect, shoot, timer, raytimer, IsSound,
                  DoScore, GameOver)

}  // namespace gz
