#include "games/shooter/player.h"

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "games/shooter/bullet.h"
#include "games/shooter/enemies.h"
#include "games/shooter/game.h"
#include "games/shooter/gun.h"
#include "hub/saved_keys.h"

namespace gz {

void GOnePlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GOnePlayerController::Start() {
  // All twenty bullets are made now, switched off, so that play never instantiates.
  Bullets.reset(Bullet, kBulletPool);
  Bullets.prewarm(app());
  warmUp();
  if (const Object* b = Bullets.at(0)) keepBulletsToTargets(b->layer());
}

void GOnePlayerController::warmUp() {
  // A bullet's body, collider, trail and impact effect register themselves the first time they
  // are switched on. Do that now for all twenty at once (so the engine's lists grow to their
  // size here, not in play), with each bullet's own switch held off so it does not fire.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < Bullets.size(); ++i) {
      Object* b = Bullets.at(i);
      GOneBulletController* c = b ? b->get<GOneBulletController>() : nullptr;
      if (!c) continue;
      Object* effect = c->Effect.get();
      if (pass == 0) {
        c->setEnabled(false);
        b->setActive(true);
        if (effect) effect->setActive(true);
      } else {
        if (effect) effect->setActive(false);
        b->setActive(false);
        c->setEnabled(true);
      }
    }
}

void GOnePlayerController::keepBulletsToTargets(int bulletLayer) {
  // Bullets meet only what the gaze may aim at, so a burst never fills a gaze button or
  // knocks the pointer about.
  PhysicsWorld& physics = PhysicsWorld::of(app());
  for (int layer = 0; layer < 32; ++layer)
    if (layer != bulletLayer)
      physics.setLayerCollision(bulletLayer, layer, (uint32_t(mask) >> layer) & 1u);
}

void GOnePlayerController::FixedUpdate() {
  raytimer += world().time().deltaTime;
  if (raytimer < 1.0f / 3) return;
  raytimer = 0;
  const Object* h = headOr(app(), Head);
  const Object& head = h ? *h : object();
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
  if (shoot && RateOfFire > 0 && timer >= 1 / RateOfFire) fire();
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GOneGameController* gc = GC.get()) gc->ExitGame();
}

void GOnePlayerController::fire() {
  if (fireFromMuzzles(app(), Bullets, BulletPoints, kMuzzles)) timer = 0;
}

void GOnePlayerController::DoScore() {
  GOneGameController* gc = GC.get();
  if (!gc) return;
  gc->Kill += 1;
  if (TextMesh* t = ScoreLive.get()) t->text = std::to_string(gc->Kill);
}

void GOnePlayerController::GameOver() {
  if (!Pointer && GC) Pointer = GC->Pointer;
  if (Object* p = Pointer.get()) p->setActive(true);
  if (Object* s = GameOverScreen.get()) s->setActive(true);
  const int kill = GC ? GC->Kill : 0;
  if (TextMesh* t = Score.get()) t->text = std::to_string(kill);
  Prefs& prefs = app().prefs();
  int best = prefs.getInt(saved::SHOOTER_MAX_KILL);
  if (kill > best) {
    best = kill;
    prefs.setInt(saved::SHOOTER_MAX_KILL, best);
    prefs.flush();
  }
  if (TextMesh* t = MaxScore.get()) t->text = std::to_string(best);
  if (GOneEnemySpawner* s = enemySpawner.get()) s->CloseAllEnemy();
  if (Object* g = MachineGun.get()) g->setActive(false);
}

void GOnePlayerController::reflect(ClassBuilder<GOnePlayerController>& builder) {
  GZ_FOR_EACH(GZ_REFLECT_MEMBER_, GC, GameOverScreen, Pointer, Score, MaxScore, ScoreLive,
              enemySpawner, mask, Head, MachineGun, Bullet, BulletPoints, RateOfFire, GunAnimation,
              GunSound, MuzzelEffect, shoot, timer, raytimer, IsSound, DoScore, GameOver)
}

}  // namespace gz
