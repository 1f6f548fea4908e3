/*
 * Turns the track's speed into distance and score each frame while tilt moves the runner sideways.
 * SetCommand switches a run on; touching an obstacle leads to runOver, which clears the track,
 * hands the score to keepBestScore and raises the panel. Score is derived from ScoreKeeper, so
 * code that restarts the count has to zero ScoreKeeper as well.
 */
#include "games/runner/player.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "framework/gmc.h"
#include "games/runner/spawner.h"
#include "shared/best_score.h"

namespace gz {

void GSevenPlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
  HighScore = app().prefs().getInt(HIGH_SCORE);
}

void GSevenPlayerController::Start() {
  for (Animation* a : {HandAnimation.get(), FanceAnimator.get()})
    if (a) {
      // Playback starts before the component is switched off, so later only setEnabled(true) is
      // needed to set it moving.
      if (!a->isPlaying()) a->play();
      a->setEnabled(false);
    }
}

void GSevenPlayerController::Update() {
  if (isFlatVariant(app()) && app().input().key("escape")) {
    if (GameMaster* gmc = Gmc.get()) gmc->GoHomeScene();
    return;
  }
  const GSevenSpawnerShared& shared = GSevenSpawner::classWide(app());
  const float dt = world().time().deltaTime;
  // Scoring and movement each add the frame's distance: at speed 10 a 0.02 s frame adds 0.2 twice,
  // 0.4 in all. The label is written between the two, so it can trail Score until the next frame.
  if (IsScoring) {
    count(shared.Speed * dt);
    showScore(0);
  }
  if (MoveCommand) {
    // The movement step counts too, also behind the run-over panel (the command stays set
    // there, so the count keeps growing while the runner may still steer).
    count(shared.Speed * dt);
    Object& o = object();
    Vec3 p = o.position();
    // std::clamp needs MoveRange.x no greater than MoveRange.y. With Speed 5, a tilt of 0.2 and a
    // 0.02 s frame, the step is 0.02 units.
    p.x = std::clamp(p.x + app().input().acceleration.x * Speed * dt, MoveRange.x, MoveRange.y);
    o.setPosition(p);
  }
}

void GSevenPlayerController::count(float distance) {
  // Summed in double, so that ten seconds at 10 score 200 and not 199.99...: a float sum of
  // frame steps falls short of whole numbers. A count set from outside is taken up.
  if (ScoreKeeper != float(keeper_)) keeper_ = ScoreKeeper;
  keeper_ += double(distance);
  // Storing exactly this rounding keeps the test above equal until other code writes ScoreKeeper.
  ScoreKeeper = float(keeper_);
  Score = int(std::trunc(keeper_));
}

void GSevenPlayerController::showScore(size_t view) {
  if (view >= ScoreViews.size()) return;
  TextMesh* t = ScoreViews[view].get();
  if (!t) return;
  if (view == 0) {
    // Only view 0 remembers its number, which saves building the same text every frame.
    if (Score == shownScore_) return;
    shownScore_ = Score;
  }
  t->text = std::to_string(Score);
}

void GSevenPlayerController::playClip(size_t index) {
  if (!IsSound || index >= OtherSoundClips.size()) return;
  if (AudioSource* s = OtherSounds.get()) s->playOneShot(OtherSoundClips[index].name);
}

// Leaves the score alone, so a continued run counts on; for a new run the caller has to zero it.
void GSevenPlayerController::SetCommand(bool command) {
  MoveCommand = command;
  setShown(Pointer, false);
  setShown(PointViewer, false);
  setShown(Hud, true);
  setShown(Spawner, true);
  IsScoring = true;
  if (Animation* a = HandAnimation.get()) a->setEnabled(true);
  if (IsSound)
    if (AudioSource* s = RunSound.get(); s && !s->isPlaying()) s->play();
}

void GSevenPlayerController::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (o.compareTag("gem")) {
    if (GameMaster* gmc = Gmc.get()) gmc->UpdateGem();
    playClip(0);
    o.setActive(false);
  } else if (o.compareTag("enemy")) {
    runOver(o);
  }
}

void GSevenPlayerController::runOver(Object& obstacle) {
  GSevenSpawner* spawner = Spawner.get();
  if (spawner) spawner->Reset();
  keepBestScore(app().prefs(), HIGH_SCORE, HighScore, Score, BestFlush::AtNextFlush);
  setShown(GameOverMenu, true);
  if (TextMesh* t = GameOverScore.get()) t->text = std::to_string(Score);
  if (TextMesh* t = GameOverHighScore.get()) t->text = std::to_string(HighScore);
  setShown(Pointer, true);
  setShown(PointViewer, true);
  setShown(Hud, false);
  if (spawner) spawner->object().setActive(false);
  // Reset already hides the pooled obstacles; this also covers one outside the pool, or a run
  // without a spawner.
  obstacle.setActive(false);
  if (Animation* a = HandAnimation.get()) a->setEnabled(false);
  if (IsSound) {
    if (AudioSource* s = RunSound.get()) s->stop();
    playClip(1);
  }
  IsScoring = false;
  if (Animation* a = FanceAnimator.get()) a->setEnabled(false);
}

void GSevenPlayerController::NewStart() {
  Score = 0;
  ScoreKeeper = 0;
}

void GSevenPlayerController::ScoreDown(int down_ammount) {
  Score -= down_ammount;
  showScore(0);
  showScore(1);
}

GZ_REFLECT_DEFINE(GSevenPlayerController, Spawner, HandAnimation, RunSound, OtherSounds,
                  OtherSoundClips, GameOverMenu, GameOverScore, GameOverHighScore, Pointer,
                  PointViewer, Hud, ScoreViews, FanceAnimator, Speed, MoveRange, MoveCommand,
                  IsScoring, Score, ScoreKeeper, HighScore, IsSound, SetCommand, NewStart,
                  ScoreDown)

}  // namespace gz
