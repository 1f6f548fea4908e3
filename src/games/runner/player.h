// GSevenPlayerController: the runner. It runs on the spot while the track comes at it, steers
// sideways with the phone's tilt within MoveRange, counts the distance as score, picks up gems
// and ends the run on an obstacle.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "shared/saved_keys.h"
#include "vr/plc.h"

namespace gz {

class GSevenSpawner;
class GSevenGameController;

class GSevenPlayerController : public PLC {
 public:
  static constexpr const char* HIGH_SCORE = saved::G7_HIGH_SCORE;

  Ref<GSevenSpawner> Spawner;
  Ref<Animation> HandAnimation;          ///< running hands; on while a run is on
  Ref<AudioSource> RunSound;             ///< running steps
  Ref<AudioSource> OtherSounds;          ///< one-shots
  std::vector<ClipRef> OtherSoundClips;  ///< [0] gem, [1] crash
  Ref<Object> GameOverMenu;
  Ref<TextMesh> GameOverScore;
  Ref<TextMesh> GameOverHighScore;
  Ref<Object> Pointer;
  Ref<Object> PointViewer;
  /// The live score and wallet in the world: hidden while the run-over panel (which shows the
  /// score) stands in front of them.
  Ref<Object> Hud;
  std::vector<Ref<TextMesh>> ScoreViews;  ///< [0] follows the score every frame
  Ref<Animation> FanceAnimator;           ///< scenery; stopped when a run ends
  float Speed = 5;                        ///< sideways speed per g of tilt
  Vec2 MoveRange{-1, 1};                  ///< x: leftmost, y: rightmost x position
  bool MoveCommand = false;               ///< steering and the movement step are on
  bool IsScoring = false;                 ///< the scoring step is on
  int Score = 0;
  float ScoreKeeper = 0;  ///< the running count behind Score
  int HighScore = 0;
  bool IsSound = true;

  void Awake() override;
  /// Readies the hands and the scenery at their first pose; they hold still until a run.
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  /// Starts (or resumes) running: steering, scoring, the spawner, hands and steps.
  void SetCommand(bool command);
  /// Zeroes the score.
  void NewStart();
  /// Takes down_ammount off the score and shows it on both score labels.
  void ScoreDown(int down_ammount);

  GZ_REFLECT_DECLARE(GSevenPlayerController, PLC)

 private:
  void runOver(Object& obstacle);
  void count(float distance);
  void showScore(size_t view);
  void playClip(size_t index);
  double keeper_ = 0;    // ScoreKeeper, summed without float rounding
  int shownScore_ = -1;  // what ScoreViews[0] shows now; -1 forces a refresh
};

}  // namespace gz
