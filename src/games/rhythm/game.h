// The rhythm box game's scene controller and player. GThreeGameController runs the countdown
// (as every game master does), the main menu, start, restart and continue for 5 gems, the
// tutorial and the music. GThreePlayerController slides between the lanes as the phone tilts,
// slices red and blue boxes for points, ends the run on a black one and keeps the best score.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "framework/gmc.h"
#include "vr/plc.h"

namespace gz {

class KelmitSpawner;
class GThreePlayerController;

class GThreeGameController : public GMC {
 public:
  static constexpr int kContinuePrice = 5;
  static constexpr float kTutorialSeconds = 6;
  static constexpr int kLoops = 3;  ///< music loops picked from

  Ref<GThreePlayerController> PLC;
  Ref<Object> Tutorial;
  Ref<KelmitSpawner> Spawner;
  Ref<Object> MainMenu;
  Ref<Object> GameOverMenu;
  Ref<AudioSource> MusicSource;
  std::vector<ClipRef> Musics;
  Ref<Object> Pointer;
  Ref<Object> PointViewer;
  bool StarGamePlay = false;  ///< a game has been started

  void StartLevel(int level) override;
  void StartGame() override;
  /// Start and restart with false, continue (for 5 gems) with true.
  void StartGameButton(bool resume);
  void ExitButton();
  void StopTutorial();

  GZ_REFLECT_DECLARE(GThreeGameController, GMC)

 private:
  void playMusic();
};

class GThreePlayerController : public gz::PLC {
 public:
  static constexpr const char* HIGH_SCORE = "G3_High_Score";
  /// SoundClips slots.
  enum : int { kSliceClip = 0, kBlackClip = 1 };
  static constexpr int kBlastParticles = 5;

  Ref<KelmitSpawner> Spawner;
  Ref<Object> GameOverMenu;
  Ref<TextMesh> GameOverScore;
  Ref<TextMesh> GameOverHighScore;
  Ref<AudioSource> SliceSoundSource;
  Ref<AudioSource> GemSoundSource;
  std::vector<ClipRef> SoundClips;  ///< 0 slice, 1 black-box hit
  Ref<Object> Pointer;
  Ref<Object> PointViewer;
  Ref<ParticleSystem> BlastEffect;
  std::vector<std::string> BlastMats;  ///< 0 red, 1 blue, 2 black
  std::vector<Ref<TextMesh>> ScoreViews;
  Ref<ParticleSystem> Plus;
  float Speed = 5;
  Vec2 MoveRange{-1, 1};  ///< lowest and highest x
  bool MoveCommand = false;
  int Score = 0;
  int HighScore = 0;
  bool IsSound = true;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  /// Steering on or off; a new run (not resume) starts from 0. Switches the spawner on.
  void SetCommand(bool command, bool resume);
  /// Score -= down_ammount, never below 0.
  void ScoreDown(int down_ammount);
  bool GetSoundState() const { return IsSound; }

  GZ_REFLECT_DECLARE(GThreePlayerController, gz::PLC)

 private:
  void showScore();
  void slice(Object& box, int look);
  void hitBlack();
  void playClip(int slot);
  std::string scoreText_;
};

void registerRhythmComponents(Registry& r);

}  // namespace gz
