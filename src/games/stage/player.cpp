/*
 * A flight runs from StartGame to crash, and GameRunning, set by the first and cleared by the
 * second, gates steering, the running score and the crash itself. In between, FixedUpdate turns
 * phone tilt into position and roll, and Update wraps the craft into the grid and adds points for
 * time. Rings and score live in memory until crash writes them to the preferences. Start has to
 * run before a flight, because it records the lobby place, best score and gem count that crash
 * relies on.
 */
#include "games/stage/player.h"

#include <algorithm>
#include <cstdio>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "games/stage/game.h"
#include "games/stage/stage.h"
#include "shared/best_score.h"
#include "shared/wallet.h"

namespace gz {

namespace {

// A missing label is skipped. Sixteen bytes fit the longest 32-bit value, -2147483648, which takes
// 11 characters and the terminator.
void setNumber(TextMesh* t, int v) {
  if (!t) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  t->text.assign(buf);  // short: stays in the string's own buffer
}

}  // namespace

void GSixPlayerController::Awake() {
  InitializeVrCam();
}

void GSixPlayerController::Start() {
  if (!GYC && GC) GYC = GC->GYC;
  if (!TPD) TPD = Ref<HeadPoseDriver>(object().getInChildren<HeadPoseDriver>(true));
  // Read before a flight moves the player, since crash brings it back to this place.
  LobbyPosition = object().position();
  Prefs& prefs = app().prefs();
  HighScore = prefs.getInt(HIGH_SCORE);
  IsSound = GetSoundSetting();
  // Kept in stored form for the whole scene: showGems converts for display, and crash writes this
  // raw value back.
  gems = Wallet::read(prefs);
  showGems();
  // Reads and binds the ring pulse now (its pose at 0 is the rest pose), so the first ring of
  // the game allocates nothing.
  if (Animation* a = BonusAnim.get()) {
    a->play();
    a->stop();
  }
}

void GSixPlayerController::showGems() {
  setNumber(GemViewer.get(), Wallet::shown(gems));
}

void GSixPlayerController::showScore() {
  // The fraction is dropped, so at 60 frames a second, where the score grows by about 0.17 a
  // frame, the text is rewritten roughly every sixth frame.
  const int s = int(Score);
  if (s == shownScore_) return;
  shownScore_ = s;
  setNumber(GameScoreView.get(), s);
}

void GSixPlayerController::StartGame(bool resume) {
  const bool flat = isFlatVariant(app());
  if (flat) {
    if (GyroController* g = GYC.get()) {
      g->setEnabled(false);
      // The rig holds the last head pose; in flight the view looks straight along the craft.
      g->object().setLocalRotation(identityQuat());
    }
  } else if (HeadPoseDriver* t = TPD.get()) {
    t->setEnabled(false);
    t->object().setRotation(identityQuat());
  }
  object().setPosition(StartingPoint);
  clearTakeOff();
  // The push does not add to an earlier flight's speed, because crash has zeroed the velocity.
  if (Rigidbody* rb = object().get<Rigidbody>()) rb->addForce(kForward * Force, ForceMode::Force);
  setShown(Craft, true);
  GameRunning = true;
  if (Object* first = object().child(0)) first->setRotation(identityQuat());
  if (!resume) {
    Score = 0;
    // No score is -1, so showScore below writes the 0 even if the label's last value was also 0. A
    // resumed flight skips this, as its label still matches the score.
    shownScore_ = -1;
    showScore();
    pickWorldColor();
  }
  if (EngineSound && IsSound) EngineSound->play();
  if (IsSound && !Musics.empty())
    if (AudioSource* m = MusicSource.get()) {
      // The upper bound of an integer draw is exclusive, so the index stays inside Musics; the
      // empty check above keeps the range from being empty.
      m->clip = Musics[size_t(app().random().range(0, int(Musics.size())))].name;
      m->play();
    }
}

// Gives one channel the low value 117, another the high value 202 and the last something between,
// so the tint is never grey, black or white.
void GSixPlayerController::pickWorldColor() {
  Random& r = app().random();
  const int a = r.range(0, 3);
  int b = r.range(0, 3);
  // Forces two different channels: a = 1, b = 1 becomes b = 2, and a = 2, b = 2 becomes b = 0.
  if (b == a) b = a < 2 ? a + 1 : 0;
  float ch[3];
  ch[a] = 117.0f / 255;
  ch[b] = 202.0f / 255;
  // The indices 0, 1 and 2 add up to 3, so this is the channel not yet set: a = 2 and b = 0 leave
  // 1.
  ch[3 - a - b] = r.range(117.0f, 202.0f) / 255;
  WorldColor = Color{ch[0], ch[1], ch[2], 1};
  if (!WorldMat.empty()) Materials::of(app()).get(WorldMat).color = WorldColor;
}

// Measures from StartingPoint, not from the craft, and visits the cells of all three columns
// wherever earlier wraps have left them.
void GSixPlayerController::clearTakeOff() {
  GSixGameController* gc = GC.get();
  if (!gc) return;
  for (const auto* column : {&gc->LeftBlocks, &gc->MiddleBlocks, &gc->RightBlocks})
    for (const Ref<GameSixCellController>& cell : *column)
      if (GameSixCellController* c = cell.get())
        c->ClearTakeOff(StartingPoint, kClearAhead, kClearAside);
}

void GSixPlayerController::FixedUpdate() {
  if (!GameRunning) return;
  const float ax = app().input().acceleration.x;
  Object& o = object();
  const Vec3 p = o.position();
  // "Right" is the world's: the player's own right tilts with its roll and would steer the
  // craft down into the floor (or up) under a steady tilt.
  o.setPosition(slerp(p, p + kRight * (TiltSpeed * ax), 0.8f));
  if (Object* a = AirCraft.get())
    a->setRotation(euler(0, 0, std::clamp(RotationSpeed * ax * -180, -65.0f, 65.0f)));
  // The player rolls less than the model: a RotationSpeed * ax of 0.2 gives -10 degrees here and
  // -36 on AirCraft. The model reaches its stop at about 0.36, the player at 0.7.
  o.setRotation(euler(0, 0, std::clamp(RotationSpeed * ax * -50, -35.0f, 35.0f)));
}

void GSixPlayerController::Update() {
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GSixGameController* gc = GC.get()) gc->GoHomeScene();
  wrap();
  if (GameRunning) {
    Score += 10 * world().time().deltaTime;
    showScore();
  }
}

// Runs every frame, in flight or not. Past both limits at once, the forward wrap goes first and
// the sideways one waits for the next frame.
void GSixPlayerController::wrap() {
  Object& o = object();
  const Vec3 p = o.position();
  GSixGameController* gc = GC.get();
  if (p.z > Limit) {
    // The overshoot is carried over so the motion shows no hitch: 2 units past Limit becomes 2
    // units past OriginDistance.
    o.setPosition(Vec3(p.x, kFlightHeight, OriginDistance + (p.z - Limit)));
    if (gc) gc->ReArrangeStage(0);
  } else if (std::abs(p.x) > X_Limit) {
    // With X_Limit at 50, say, x = 53 becomes -47 and x = -53 becomes 47. The sign test below
    // holds while the overshoot leaves |x| under kWrapStep.
    const float x = p.x - kWrapStep * (p.x > 0 ? 1.0f : -1.0f);
    o.setPosition(Vec3(x, p.y, p.z));
    // Negative now: it crossed the right side.
    if (gc) gc->ReArrangeStage(x < 0 ? 1 : -1);
  }
}

void GSixPlayerController::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("gem")) return;
  Score += 100;
  // Hidden at once so that it cannot be collected twice; its cell's ResetCell may show it again.
  other.object().setActive(false);
  if (Animation* a = BonusAnim.get()) a->play();
  gems += 1;
  showGems();  // the wallet itself is written at the crash
  if (IsSound && OtherSounds.size() > 1)
    if (AudioSource* s = OtherSoundSource.get()) s->playOneShot(OtherSounds[1].name);
}

void GSixPlayerController::OnCollisionEnter(const Collision& c) {
  // One impact can report several contacts; after the first has cleared GameRunning, the rest are
  // ignored and the game ends once.
  if (!GameRunning || !c.object || !c.object->compareTag("enemy")) return;
  crash();
}

void GSixPlayerController::crash() {
  GameRunning = false;
  Object& o = object();
  if (Rigidbody* rb = o.get<Rigidbody>()) {
    // Without this the flight's speed would carry the player away from the lobby place set below.
    rb->setVelocity(Vec3(0));
    rb->setAngularVelocity(Vec3(0));
  }
  setShown(Craft, false);
  // Emitted before the player is moved, while it is still at the point of impact.
  if (ParticleSystem* b = Blast.get()) b->emit(20);
  o.setPosition(LobbyPosition);
  o.setRotation(identityQuat());
  const int s = int(Score);
  setNumber(MenuScoreView.get(), s);
  Prefs& prefs = app().prefs();
  keepBestScore(prefs, HIGH_SCORE, HighScore, s, BestFlush::AtNextFlush);  // flushed below
  setNumber(MenuHighScoreView.get(), HighScore);
  if (GSixGameController* gc = GC.get()) gc->GameOver();
  if (isFlatVariant(app())) {
    if (GyroController* g = GYC.get()) {
      // StartGame switched head tracking off for the flight; the menus need it again, with the
      // gyro calibrated afresh.
      g->setEnabled(true);
      g->UpdateCalibration(true);
      g->RecalculateReferenceRotation();
    }
  } else if (HeadPoseDriver* t = TPD.get()) {
    t->setEnabled(true);
  }
  if (Object* first = o.child(0)) first->setRotation(identityQuat());
  // Rings were counted in memory during the flight, so gems and best score share the single flush
  // below.
  prefs.setInt(GEMS, gems);
  prefs.flush();  // also makes the best score durable
  if (EngineSound) EngineSound->stop();
  if (IsSound) {
    if (AudioSource* m = MusicSource.get()) m->stop();
    if (!OtherSounds.empty())
      if (AudioSource* s = OtherSoundSource.get()) s->playOneShot(OtherSounds[0].name);
  }
}

GZ_REFLECT_DEFINE(GSixPlayerController, GC, StartingPoint, LobbyPosition, GYC, TPD, GemViewer,
                  MusicSource, OtherSoundSource, Musics, OtherSounds, EngineSound, WorldMat,
                  WorldColor, BonusAnim, GameScoreView, MenuScoreView, MenuHighScoreView, Craft,
                  AirCraft, RotationSpeed, TiltSpeed, Blast, Force, GameRunning, Score, HighScore,
                  IsSound, gems, Limit, OriginDistance, X_Limit)

}  // namespace gz
