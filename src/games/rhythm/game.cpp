/*
 * Runs a game of slicing coloured boxes while steering sideways by tilting the device. The game
 * controller opens the menu, and its start button sets the spawner going, then passes control to
 * the player through SetCommand. From there trigger contacts drive the run: red and blue boxes
 * score, a gem box is credited to the game master, and an "enemy" box ends it. The game-over menu
 * can lead back into StartGameButton, with resume telling a paid continue from a new run.
 */
#include "games/rhythm/game.h"

#include <algorithm>
#include <vector>

#include "engine/app.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "games/rhythm/kelmit.h"
#include "shared/best_score.h"

namespace gz {

// --- GThreeGameController ---

void GThreeGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
}

void GThreeGameController::StartGame() {
  // Once a run has been started, a countdown that ends must not open the main menu over it.
  if (StarGamePlay) return;
  setShown(Pointer, true);
  setShown(PointViewer, true);
  setShown(MainMenu, true);
}

void GThreeGameController::StartGameButton(bool resume) {
  if (resume) {
    // Returns before any state changes, so a player short of gems stays on the game-over menu and
    // pays nothing.
    if (GetGem() < kContinuePrice) return;
    CutGem(kContinuePrice);
  }
  setShown(Tutorial, true);
  // The method is named by a string, so renaming StopTutorial means changing this text as well.
  invoke("StopTutorial", kTutorialSeconds);
  StarGamePlay = true;
  setShown(MainMenu, false);
  setShown(GameOverMenu, false);
  KelmitSpawner* spawner = Spawner.get();
  if (spawner) {
    // A continued run skips RestartRamp, and likewise keeps its score in SetCommand; a new run
    // resets both.
    if (!resume) spawner->RestartRamp();
    spawner->StartMoving();
    spawner->AllowSpawm = true;
  }
  GThreePlayerController* pc = PLC.get();
  // Also shows the spawner's object again, which hitBlack hides at the end of a run.
  if (pc) pc->SetCommand(true, resume);
  if (pc && pc->IsSound) playMusic();
}

void GThreeGameController::playMusic() {
  // Only the first kLoops entries can be picked, however long the list is; a shorter list limits
  // the choice to what it holds.
  const int loops = std::min(int(Musics.size()), kLoops);
  AudioSource* source = MusicSource.get();
  if (loops == 0 || !source) return;
  const int pick = app().random().range(0, loops);
  source->clip = Musics[size_t(pick)].name;
  source->play();
}

void GThreeGameController::ExitButton() {
  GoHomeScene();
}

void GThreeGameController::StopTutorial() {
  setShown(Tutorial, false);
}

GZ_REFLECT_DEFINE(GThreeGameController, PLC, Tutorial, Spawner, MainMenu, GameOverMenu, MusicSource,
                  Musics, Pointer, PointViewer, StarGamePlay, StartGameButton, ExitButton,
                  StopTutorial)

// --- GThreePlayerController ---

void GThreePlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
  HighScore = app().prefs().getInt(HIGH_SCORE);
  // Room for 16 characters holds any int score, 11 at most with its sign, so score changes during
  // play need not grow these strings.
  for (const Ref<TextMesh>& v : ScoreViews)
    if (TextMesh* t = v.get()) t->text.reserve(16);
}

void GThreePlayerController::Update() {
  Object& o = object();
  if (MoveCommand) {
    const float a = app().input().acceleration.x;
    Vec3 p = o.position();
    // A tilt of 0.5 with Speed 10 and a frame of 0.02 s shifts the player by 0.1 units. The clamp
    // acts on the resulting position, so a strong tilt stops at the edge of MoveRange.
    p.x = clamp(p.x + a * Speed * world().time().deltaTime, MoveRange.x, MoveRange.y);
    o.setPosition(p);
  }
  if (isFlatVariant(app()) && app().input().key("escape"))
    if (GameMaster* gmc = Gmc.get()) gmc->GoHomeScene();
}

void GThreePlayerController::OnTriggerEnter(Collider& other) {
  Object& box = other.object();
  if (box.compareTag("red")) {
    slice(box, 0);
  } else if (box.compareTag("blue")) {
    slice(box, 1);
  } else if (box.compareTag("enemy")) {
    hitBlack();
  } else if (box.compareTag("gem")) {
    if (GameMaster* gmc = Gmc.get()) gmc->UpdateGem();
    if (AudioSource* s = GemSoundSource.get(); s && IsSound) s->play();
  }
}

void GThreePlayerController::slice(Object& box, int look) {
  if (ParticleSystem* b = BlastEffect.get()) {
    // The material is set before emitting so that the burst takes this box's colour: entry 0 for
    // red, 1 for blue. If the list is too short, the previous material stays.
    if (size_t(look) < BlastMats.size()) b->material = BlastMats[size_t(look)];
    b->emit(kBlastParticles);
  }
  Score += 1;
  showScore();
  // The box is switched off, not destroyed, which also keeps it from being sliced twice.
  box.setActive(false);
  if (ParticleSystem* p = Plus.get()) p->emit(1);
  if (IsSound) playClip(kSliceClip);
}

void GThreePlayerController::hitBlack() {
  if (IsSound) playClip(kBlackClip);
  if (ParticleSystem* b = BlastEffect.get()) {
    if (BlastMats.size() > 2) b->material = BlastMats[2];
    b->emit(kBlastParticles);
  }
  KelmitSpawner* spawner = Spawner.get();
  if (spawner) spawner->Reset();
  // Comes before the menu texts are filled in, so a new record shows at once. Score itself is left
  // alone, because a paid continue carries on from it.
  keepBestScore(app().prefs(), HIGH_SCORE, HighScore, Score);
  setShown(GameOverMenu, true);
  if (TextMesh* t = GameOverScore.get()) t->text = std::to_string(Score);
  if (TextMesh* t = GameOverHighScore.get()) t->text = std::to_string(HighScore);
  setShown(Pointer, true);
  setShown(PointViewer, true);
  // Hidden last, after Reset has been called on it; it stays hidden until SetCommand starts the
  // next run.
  if (spawner) spawner->object().setActive(false);
}

void GThreePlayerController::playClip(int slot) {
  AudioSource* s = SliceSoundSource.get();
  // A negative slot turns into a huge size_t and is rejected by the same test as one past the end.
  if (!s || size_t(slot) >= SoundClips.size()) return;
  s->clip = SoundClips[size_t(slot)].name;
  s->play();
}

void GThreePlayerController::SetCommand(bool command, bool resume) {
  MoveCommand = command;
  setShown(Pointer, false);
  setShown(PointViewer, false);
  if (!resume) Score = 0;
  showScore();
  setShown(Spawner, true);
}

void GThreePlayerController::ScoreDown(int down_ammount) {
  // The score stops at 0: taking 5 from 3 leaves 0, not -2.
  Score = std::max(Score - down_ammount, 0);
  showScore();
}

void GThreePlayerController::showScore() {
  // The number is turned into text once and then copied to each view.
  scoreText_ = std::to_string(Score);
  for (const Ref<TextMesh>& v : ScoreViews)
    if (TextMesh* t = v.get()) t->text = scoreText_;
}

GZ_REFLECT_DEFINE(GThreePlayerController, Spawner, GameOverMenu, GameOverScore, GameOverHighScore,
                  SliceSoundSource, GemSoundSource, SoundClips, Pointer, PointViewer, BlastEffect,
                  BlastMats, ScoreViews, Plus, Speed, MoveRange, MoveCommand, Score, HighScore,
                  IsSound, ScoreDown)

void registerRhythmComponents(Registry& r) {
  r.add<KelmitSpawner>();
  r.add<KelmitMover>();
  r.add<BeatScoreCutter>();
  r.add<GThreeGemSpawner>();
  r.add<GThreeGameController>();
  r.add<GThreePlayerController>();
}

}  // namespace gz
