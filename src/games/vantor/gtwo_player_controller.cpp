/*
 * Moves the runner by writing its position each physics step, in one of two modes: AllowMove runs
 * it along the view, and isJumping flies it to target. A jump pad ends the run and schedules Fly,
 * and FixedUpdate switches back on landing. The game controller calls ResetPlayer for a level and
 * StartPlayer when play begins; a continue goes through StopPlayer and ResumePlayer instead.
 * Update reports a fall to it, and leaving a brick asks it for the next one.
 */
#include "games/vantor/gtwo_player_controller.h"

#include "engine/app.h"
#include "engine/render/render.h"
#include "games/vantor/gtwo_game_controller.h"
#include "games/vantor/vantor_brick.h"

namespace gz {

namespace {
/// The brick a part belongs to: its nearest ancestor tagged "ground" (the brick's floor).
Object* brickOf(Object* o) {
  // The search starts at the part itself, so a floor is its own brick; with no tagged ancestor the
  // result is null.
  for (; o; o = o->parent())
    if (o->compareTag("ground")) return o;
  return nullptr;
}
}  // namespace

void GTwoPlayerController::Awake() {
  // Taken in Awake because the game controller's Start already begins a level, and ResetPlayer
  // then needs this position.
  StartPlayerPosition = object().position();
}

void GTwoPlayerController::Start() {
  if (isFlatVariant(app())) InitializeVrCam();
  // The rigs clear to a flat colour; the path hangs in the scene's sky instead.
  for (const Ref<Camera>& c : VrCams)
    if (Camera* cam = c.get()) cam->clearFlags = Camera::ClearFlags::Skybox;
  if (Camera* main = Camera::main(app())) main->clearFlags = Camera::ClearFlags::Skybox;
  // The Speed set in the scene becomes both the lower bound of the growth in Update and the speed
  // each StartPlayer returns to.
  StartSpeed = Speed;
  IsSound = GetSoundSetting();
}

Object* GTwoPlayerController::cam() {
  if (!Cam)
    if (Camera* main = Camera::main(app())) Cam = &main->object();
  return Cam.get();
}

void GTwoPlayerController::Update() {
  GTwoGameController* gc = GC.get();
  if (gc && isFlatVariant(app()) && app().input().key("escape")) gc->GoHomeScene();
  // From 3 to the top speed of 6 takes 120 seconds of running. AllowMove is off during a flight,
  // so the clamp does not cut kFlightSpeed down to kTopSpeed.
  if (AllowMove)
    Speed = clamp(Speed + kSpeedGrowth * world().time().deltaTime, StartSpeed, kTopSpeed);
  // GameOver sets the flag tested here, so one fall is reported once although the player stays
  // below the limit.
  if (object().position().y < kFallHeight && gc && !gc->IsGameOver()) {
    gc->GameOver();
    AllowMove = false;
    // Kinematic and without gravity, the body hangs where it is instead of falling on behind the
    // panel.
    setBody(true, false);
    setShown(UiPointer.get(), true);
  }
}

void GTwoPlayerController::LateUpdate() {
  if (object().position().y < kRunSoundHeight && IsSound) stopRunSound();
}

void GTwoPlayerController::FixedUpdate() {
  const float dt = world().time().deltaTime;
  if (isJumping) {
    // The step never passes the target: at 12 units a second and a step of 0.02 s it covers 0.24
    // units, or less if the target is nearer.
    const Vec3 p = moveTowards(object().position(), target, Speed * dt);
    object().setPosition(p);
    if (approxEqual(p, target)) {
      isJumping = false;
      setBody(false, true);
      // If the end marker was touched during the flight, landing must not start the run again.
      if (!EndPoint) AllowMove = true;
      // Restored before the block below, which runs in this same step once AllowMove is on and
      // would otherwise move at flight speed.
      Speed = temp_speed;
      if (Rigidbody* rb = SelfBody.get()) rb->setVelocity(Vec3(0));
    }
  }
  if (AllowMove) {
    const Object* c = cam();
    const Vec3 ahead = c ? c->forward() : object().forward();
    object().setPosition(object().position() + ahead * Speed * dt);
  }
}

void GTwoPlayerController::OnCollisionEnter(const Collision& c) {
  Object* other = c.object;
  if (!other) return;
  if (other->compareTag("left_jumper") || other->compareTag("right_jumper")) {
    Object* pad = other->parent();
    Object* brick = brickOf(other);
    // Hides the pad's parent, so the same pad cannot launch the player twice.
    setShown(pad, false);
    if (Rigidbody* rb = SelfBody.get()) rb->addForce(kForward * Force + kUp * (2 * Force));
    // Measured from the pad's own brick along world forward: a brick at (0, 0, 20) gives a landing
    // point of (0, 2.4, 24).
    target = (brick ? brick->position() : other->position()) + kUp * 2.4f + kForward * 4.0f;
    if (Rigidbody* rb = SelfBody.get()) rb->useGravity = false;
    AllowMove = false;
    // The push alone carries the player for one second before Fly takes over.
    invoke("Fly", 1);
    playClip(3);
  }
  // First ground contact of a level; from here on, leaving a brick counts in OnTriggerExit.
  if (other->compareTag("ground")) NewLevel = false;
}

void GTwoPlayerController::Fly() {
  AllowMove = false;
  // Saved before Speed is overwritten, because landing restores the running speed from it.
  temp_speed = Speed;
  Speed = kFlightSpeed;
  isJumping = true;
  if (Rigidbody* rb = SelfBody.get()) rb->useGravity = false;
}

void GTwoPlayerController::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  GTwoGameController* gc = GC.get();
  if (o.compareTag("gem")) {
    o.setActive(false);
    if (gc) gc->UpdateGem();
    playClip(0);
  } else if (o.compareTag("EndPoint")) {
    playClip(2);
    if (gc) gc->EndPointReached();
    AllowMove = false;
    // Stays set until ResetPlayer, and keeps a landing from turning AllowMove back on.
    EndPoint = true;
  } else if (o.compareTag("WeakPoint")) {
    // Hides the whole obstacle, so its "enemy" part no longer stands in the way.
    setShown(o.parent(), false);
  } else if (o.compareTag("enemy")) {
    // The hit does not end the run by itself; Update does that once the player has dropped below
    // kFallHeight.
    AllowMove = false;
    if (Rigidbody* rb = SelfBody.get()) rb->addForce(-kForward * 100.0f);
    if (IsSound) {
      playClip(1);
      stopRunSound();
    }
  }
}

void GTwoPlayerController::OnTriggerExit(Collider& other) {
  // NewLevel filters out the exit caused by ResetPlayer moving the player off its old brick, which
  // would advance the new path by one.
  if (other.object().compareTag("ground") && !NewLevel)
    if (GTwoGameController* gc = GC.get()) gc->ContinueLevel();
}

void GTwoPlayerController::setBody(bool kinematic, bool gravity) {
  if (Rigidbody* rb = SelfBody.get()) {
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
  }
}

void GTwoPlayerController::ResetPlayer() {
  AllowMove = false;
  if (Component* h = HandAnimator.get()) h->setEnabled(false);
  // A flight still under way would carry the player off its new start.
  cancelInvoke("Fly");
  isJumping = false;
  object().setPosition(StartPlayerPosition);
  // Undoes the freeze Update applied after a fall, and the missing gravity of a jump that was cut
  // short.
  setBody(false, true);
  if (Rigidbody* rb = SelfBody.get()) rb->setVelocity(Vec3(0));
  EndPoint = false;
  NewLevel = true;
}

void GTwoPlayerController::StartPlayer() {
  AllowMove = true;
  // Drops speed gained earlier, and also kFlightSpeed if ResetPlayer interrupted a flight.
  Speed = StartSpeed;
  if (Component* h = HandAnimator.get()) h->setEnabled(true);
  if (IsSound)
    if (AudioSource* a = RunSound.get()) a->play();
}

void GTwoPlayerController::StopPlayer() {
  AllowMove = false;
  if (Component* h = HandAnimator.get()) h->setEnabled(false);
  if (IsSound) stopRunSound();
}

// Expects the player to stand at the respawn point already, since gravity acts again from here.
// AllowMove stays off until StartPlayer.
void GTwoPlayerController::ResumePlayer() {
  setBody(false, true);
  // The fall's speed would otherwise carry on from the respawn point.
  if (Rigidbody* rb = SelfBody.get()) rb->setVelocity(Vec3(0));
}

void GTwoPlayerController::stopRunSound() {
  if (AudioSource* a = RunSound.get(); a && a->isPlaying()) a->stop();
}

void GTwoPlayerController::playClip(size_t i) {
  // An index beyond the list is silent, so a scene may supply fewer clips.
  if (IsSound && i < Audios.size())
    if (AudioSource* a = SoundSource.get()) a->playOneShot(Audios[i].name);
}

void GTwoStepSound::Start() {
  // A stored 0 means sound on.
  IsSound = app().prefs().getInt(saved::SOUND_SETTINGS) == 0;
}

void GTwoStepSound::PlaySound() {
  if (!IsSound) return;
  if (AudioSource* a = StepSound.get()) a->play();
}

// Runs after the frame's Update calls, so it copies where the target has got to in this frame. The
// main camera is looked up anew each time and not stored in Target.
void GTwoFollow::LateUpdate() {
  Object* t = Target.get();
  if (!t)
    if (Camera* main = Camera::main(app())) t = &main->object();
  if (!t) return;
  if (FollowPosition) {
    Vec3 p = t->position();
    if (KeepHeight) p.y = object().position().y;
    object().setPosition(p);
  }
  if (FollowRotation) object().setRotation(t->rotation());
}

}  // namespace gz
