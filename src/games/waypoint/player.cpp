/*
 * Drives the walk, the gun and the health of the player. FixedUpdate casts the gaze ray and hands
 * the result to aim, which sets shoot; Update turns that flag into timed shots. OnTriggerEnter
 * sets a wave's kill target and AddScore counts towards it, then sends the agent to the next
 * waypoint. GetHurt leads to gameOver, which stops the agent and opens the panel, and begin undoes
 * that state for both a new and a continued game.
 */
#include "games/waypoint/player.h"

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "framework/panel_facing.h"
#include "games/waypoint/bullet.h"
#include "games/waypoint/enemy.h"
#include "games/waypoint/game.h"
#include "shared/best_score.h"
#include "shared/bullet.h"
#include "shared/fx.h"

namespace gz {

namespace {}  // namespace

void GEightPlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GEightPlayerController::Start() {
  HighScore = app().prefs().getInt(HIGH_SCORE);
  // Kept so that gameOver can put the player back where the scene placed it.
  StartPosition = object().position();
  // Bullets meet only what the gaze aims at, so a burst never fills a gaze button.
  if (!Bullet.empty())
    GOneBulletController::fillPool(app(), Bullets, Bullet, kBulletPool, uint32_t(mask));
  showHealth();
  showScore();
}

void GEightPlayerController::play(AudioSource* s) {
  if (s && IsSound) s->play();
}

void GEightPlayerController::showHealth() {
  if (TextMesh* t = HealthViewer.get()) t->text = std::to_string(Health);
}

void GEightPlayerController::showScore() {
  if (TextMesh* t = ScoreViewer.get()) t->text = std::to_string(Score);
}

// The caller must pass an index inside Points: begin passes 0 and AddScore wraps its index first.
// A disabled agent gets no destination.
void GEightPlayerController::goTo(int waypoint) {
  if (Points.empty()) return;
  if (NavMeshAgent* a = agent.get(); a && a->isActiveAndEnabled())
    a->setDestination(Points[size_t(waypoint)]);
}

void GEightPlayerController::begin(bool keepScore) {
  if (GEightEnemySpawner* s = Spawner.get()) s->ResetSpawner();
  CurrentDestination = 0;
  KillCounter = 0;
  // The agent must be enabled before goTo, which skips a disabled one. gameOver switched it off
  // and then moved the object, so warp brings the agent to the object's present position before it
  // gets a destination.
  if (NavMeshAgent* a = agent.get()) {
    a->setEnabled(true);
    a->warp(object().position());
  }
  goTo(CurrentDestination);
  Health = 100;
  if (!keepScore) Score = 0;
  showHealth();
  showScore();
  setShown(UiPointer, false);
  setShown(MachineGun, true);
}

void GEightPlayerController::StartGame() {
  begin(false);
}

void GEightPlayerController::ResumeGame() {
  begin(true);
}

void GEightPlayerController::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (o.compareTag("spawner")) {
    // The same number goes to the spawner and becomes the kill target, so AddScore moves the walk
    // on after as many kills as enemies were requested.
    TargetKill = app().random().range(kFirstWave, kWaveEnd);
    KillCounter = 0;
    if (GEightEnemySpawner* s = Spawner.get()) s->SpawnEnemy(&o, TargetKill);
    play(WaveSound.get());
  } else if (o.compareTag("gem")) {
    if (GEightGameController* gc = GMC.get()) gc->UpdateGem();
    // The whole list is shown before the gem just taken is hidden, so taking a second gem brings
    // back the first. Hiding first would undo itself.
    for (const Ref<Object>& g : Gems) setShown(g, true);
    // The gem's trigger may sit on a child of the listed gem object.
    for (const Ref<Object>& g : Gems)
      if (Object* gem = g.get(); gem && (gem == &o || gem == o.parent())) gem->setActive(false);
    play(GemSound.get());
  }
}

void GEightPlayerController::AddScore() {
  Score += 1;
  showScore();
  KillCounter += 1;
  // With a target of 10, nine kills return here and the tenth moves the walk on. With six
  // waypoints, index 5 goes to 6 and wraps to 0, so the route is a loop.
  if (KillCounter < TargetKill) return;
  CurrentDestination += 1;
  if (CurrentDestination >= int(Points.size())) CurrentDestination = 0;
  goTo(CurrentDestination);
  KillCounter = 0;
}

void GEightPlayerController::GetHurt() {
  // From 100, twenty hits of 5 reach exactly 0. The clamp stops a value such as 3 from skipping
  // past 0, which the equality test below depends on.
  Health = std::clamp(Health - kHurt, 0, 100);
  showHealth();
  if (Animation* f = Flash.get()) f->play();
  play(HurtSound.get());
  if (Health == 0) gameOver();
}

void GEightPlayerController::gameOver() {
  KillCounter = 0;
  if (GEightEnemySpawner* s = Spawner.get()) s->ResetEnemy();
  // While the agent is off, goTo does nothing, so no new walk starts until begin enables it again.
  if (NavMeshAgent* a = agent.get()) a->setEnabled(false);
  object().setPosition(StartPosition);
  object().setRotation(identityQuat());
  // Clears shoot at once; otherwise Update could keep firing until the next gaze ray, up to a
  // third of a second later.
  aim(false, Vec3(0));
  setShown(MachineGun, false);
  facePanel_ = PanelFacesGaze;
  setShown(GameOverMenu, true);
  setShown(UiPointer, true);
  if (TextMesh* t = GameOverScore.get()) t->text = std::to_string(Score);
  keepBestScore(app().prefs(), HIGH_SCORE, HighScore, Score);
  if (TextMesh* t = GameOverHighScore.get()) t->text = std::to_string(HighScore);
}

void GEightPlayerController::LateUpdate() {
  if (!facePanel_) return;
  // Cleared before the lookups, so each request gets one attempt even if the menu or camera is
  // absent.
  facePanel_ = false;
  Object* menu = GameOverMenu.get();
  const Camera* cam = Camera::main(app());
  // The lowest corner of the panel's controls, in the panel's own frame.
  if (menu && cam) faceHead(*menu, cam->object(), object().position().y, Vec3(0, -0.75f, 2.4f));
}

void GEightPlayerController::FixedUpdate() {
  raytimer += world().time().deltaTime;
  // With steps of 0.02 s the sum first passes a third of a second on the 17th step, at 0.34 s.
  if (raytimer < 1.0f / 3) return;
  raytimer = 0;
  const Object* h = headOr(app(), RayPoint);
  // If headOr yields nothing, the ray starts from the player's own object.
  const Object& from = h ? *h : object();
  RaycastHit hit;
  const bool met = PhysicsWorld::of(app()).raycast(from.position(), from.forward(), hit, kRayLength,
                                                   uint32_t(mask), QueryTriggers::Ignore);
  // On a miss the point is passed along too, but aim reads it only for a hit.
  aim(met, hit.point);
}

void GEightPlayerController::aim(bool hit, const Vec3& point) {
  Animation* anim = GunAnimation.get();
  AudioSource* sound = FireSound.get();
  if (hit) {
    // The world's forward axis as the up hint keeps the gun from rolling over when the
    // player looks straight up.
    if (Object* gun = MachineGun.get()) gun->lookAt(point, kForward);
    shoot = true;
    // aim runs again on each ray while a target is held, so a gun animation already playing is
    // left to finish instead of being restarted.
    if (anim && !anim->isPlaying()) anim->play();
    if (IsSound && sound) sound->play();
    setShown(MuzzelEffect, true);
  } else {
    if (anim && anim->isPlaying()) anim->stop();
    if (IsSound && sound && sound->isPlaying()) sound->stop();
    setShown(MuzzelEffect, false);
    shoot = false;
  }
}

void GEightPlayerController::Update() {
  timer += world().time().deltaTime;
  // At a rate of 8 the shots are at least 0.125 s apart. Testing the rate first guards the
  // division. The timer also runs while nothing is aimed at, so the first shot after a pause need
  // not wait.
  if (shoot && RateOfFire > 0 && timer >= 1 / RateOfFire) fire();
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GEightGameController* gc = GMC.get()) gc->GoHomeScene();
}

void GEightPlayerController::fire() {
  // The timer restarts only when fireFromMuzzles returns true; after a false the next Update tries
  // again.
  if (fireFromMuzzles(app(), Bullets, BulletPoints, kMuzzles)) timer = 0;
}

GZ_REFLECT_DEFINE(GEightPlayerController, GMC, Gems, Spawner, UiPointer, GameOverMenu,
                  PanelFacesGaze, GameOverScore, GameOverHighScore, HealthViewer, ScoreViewer,
                  Points, agent, Flash, mask, MachineGun, RayPoint, FireSound, Bullet, BulletPoints,
                  RateOfFire, GunAnimation, MuzzelEffect, HurtSound, GemSound, WaveSound, shoot,
                  timer, raytimer, Health, Score, StartPosition, HighScore, IsSound,
                  CurrentDestination, KillCounter, TargetKill, StartGame, ResumeGame, AddScore,
                  GetHurt)

}  // namespace gz
