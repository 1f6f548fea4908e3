/*
 * Runs the flyer of the bee game from start to game over. The gaze ray in FixedUpdate only decides
 * whether there is a target; Update reads that flag to time the shots and then moves the body
 * along the view. Bees call in from outside, AddScore when shot and GameOver when they arrive.
 * StartGame and ResumeGame both set the bees' shared switch again, since a bee clears it on
 * reaching the player.
 */
#include "games/bee/gten_player_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "framework/gmc.h"
#include "framework/panel_facing.h"
#include "games/bee/gten_bee.h"
#include "shared/best_score.h"
#include "shared/bullet.h"
#include "shared/fx.h"
#include "shared/gun.h"

namespace gz {

namespace {}  // namespace

void GTenPlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GTenPlayerController::Start() {
  GOneBulletController::fillPool(app(), Bullets, Bullet, kBulletPool, uint32_t(mask));
  passThroughTargets();
  // The rigs clear to a flat colour; this game flies in the scene's sky instead.
  for (const Ref<Camera>& c : VrCams)
    if (Camera* cam = c.get()) cam->clearFlags = Camera::ClearFlags::Skybox;
  if (Camera* main = Camera::main(app())) main->clearFlags = Camera::ClearFlags::Skybox;
  // The pose the scene gives the player becomes the place toStart returns to, so this must run
  // before StartGame, ResumeGame or ResetGame.
  StartPoint = object().position();
  StartRotation = object().eulerAnglesWorld();
  HighScore = app().prefs().getInt(HIGH_SCORE);
}

void GTenPlayerController::passThroughTargets() {
  // The body would slide round a bee it flies into, so that a bee could only ever reach a
  // flyer from behind: it passes through what the gun aims at instead.
  PhysicsWorld& physics = PhysicsWorld::of(app());
  // Collisions are switched off per pair of layers, so this affects everything on the player's
  // layer, not just the player. The default mask of -1 has all 32 bits set and so covers every
  // layer but the player's own.
  const int own = object().layer();
  for (int layer = 0; layer < 32; ++layer)
    if (layer != own && ((uint32_t(mask) >> layer) & 1u))
      physics.setLayerCollision(own, layer, false);
}

Object* GTenPlayerController::lookCam() {
  return headOr(app(), LookCam);
}

void GTenPlayerController::FixedUpdate() {
  // Casts the ray about three times a second instead of every step: at a step of 0.02 s it runs on
  // every 17th, after 0.34 s. Between casts, or with no camera, shoot keeps its last value.
  raytimer += world().time().deltaTime;
  if (raytimer < 1.0f / 3) return;
  raytimer = 0;
  const Object* cam = lookCam();
  if (!cam) return;
  RaycastHit hit;
  const bool met = PhysicsWorld::of(app()).raycast(cam->position(), cam->forward(), hit, kRayLength,
                                                   uint32_t(mask), QueryTriggers::Ignore);
  shoot = aimGun({MachineGun.get(), GunAnimation.get(), GunSound.get(), MuzzelEffect.get()}, met,
                 hit.point, IsSound);
}

void GTenPlayerController::Update() {
  const float dt = world().time().deltaTime;
  timer += dt;
  // Checking RateOfFire first means that 0 turns the gun off instead of dividing by zero. At 8
  // shots per second the wait is 0.125 s, which at 60 frames per second becomes 8 frames, about
  // 7.5 shots per second.
  if (shoot && RateOfFire > 0 && timer >= 1 / RateOfFire) fire();
  travel(dt);
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GameMaster* gc = Gmc.get()) gc->GoHomeScene();
}

void GTenPlayerController::fire() {
  // The timer restarts only when a shot was really made; otherwise the next frame tries again
  // without a new wait.
  if (fireFromMuzzles(app(), Bullets, BulletPoints, kMuzzles)) timer = 0;
}

void GTenPlayerController::travel(float dt) {
  const Object* cam = lookCam();
  if (!cam) return;
  if (Object* holder = CamRotation.get())
    holder->setRotation(euler(0, cam->eulerAnglesWorld().y, 0));
  CharacterController* body = characterController.get();
  if (!body) return;
  // The fall is a constant speed, not an acceleration; looking up climbs, looking down dives.
  const Vec3 fall = Gravity ? -kUp * kFall * dt : Vec3(0);
  // With the default Speed of 10 against a fall of 9.81, height is gained only when looking up by
  // more than about 79 degrees. Without AllowMove the fall still applies, so a waiting player
  // sinks unless Gravity is off.
  if (AllowMove)
    body->move(cam->forward() * Speed * dt + fall);
  else if (Gravity)
    body->move(fall);
}

void GTenPlayerController::setBody(bool on) {
  if (CharacterController* c = characterController.get()) c->setEnabled(on);
}

void GTenPlayerController::toStart() {
  object().setPosition(StartPoint);
  object().setRotation(euler(StartRotation));
}

void GTenPlayerController::showScore() {
  if (TextMesh* t = ScoreViewer.get()) t->text = std::to_string(Score);
}

void GTenPlayerController::play(AudioSource* s) {
  if (IsSound && s) s->play();
}

void GTenPlayerController::StartGame() {
  Score = 0;
  showScore();
  setShown(UiPointer.get(), false);
  setShown(GameOverMenu.get(), false);
  toStart();
  GTenBee::AllowMove(app()) = true;
  setBody(true);
  AllowMove = true;
}

void GTenPlayerController::ResumeGame() {
  GameMaster* gc = Gmc.get();
  // The price is checked before anything changes, so a refused continue leaves the menu open and
  // the gems untouched. AllowMove needs no setting here because GameOver leaves it as it was and
  // only switches the body off.
  if (!gc || gc->GetGem() < kContinuePrice) return;
  gc->CutGem(kContinuePrice);
  setShown(GameOverMenu.get(), false);
  setShown(UiPointer.get(), false);
  showScore();
  toStart();
  GTenBee::AllowMove(app()) = true;
  setBody(true);
}

void GTenPlayerController::AddScore() {
  Score += 1;
  showScore();
  play(ScoreSound.get());
}

void GTenPlayerController::GameOver() {
  app().log().info("Over");
  setBody(false);
  if (const Object* at = GameOverLocation.get()) {
    object().setPosition(at->position());
    object().setRotation(at->rotation());
  }
  // Comes after the move to GameOverLocation, so the panel is placed from the head's pose at the
  // new spot and not from where the player was caught.
  if (PanelFacesGaze) facePanel();
  setShown(GameOverMenu.get(), true);
  setShown(UiPointer.get(), true);
  if (TextMesh* t = GameOverScore.get()) t->text = std::to_string(Score);
  // The best score is settled before its text is written, so that a new record shows on this same
  // menu.
  keepBestScore(app().prefs(), HIGH_SCORE, HighScore, Score);
  if (TextMesh* t = GameOverHighScore.get()) t->text = std::to_string(HighScore);
  play(OverSound.get());
}

void GTenPlayerController::facePanel() {
  Object* menu = GameOverMenu.get();
  const Object* cam = lookCam();
  if (menu && cam) faceHead(*menu, *cam);
}

void GTenPlayerController::ResetGame() {
  setBody(false);
  toStart();
  setBody(true);
  Speed = 0;
}

}  // namespace gz
