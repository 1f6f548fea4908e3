// GTenPlayerController: the bee game's flyer. It travels where the head looks, pulled down by
// a steady fall, while a gaze gun on a holder that turns with the head fires pooled shooter
// bullets at whatever the gaze ray meets. It keeps the score, saves the best and runs the game
// over, the continue and the restart.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "shared/saved_keys.h"
#include "vr/plc.h"

namespace gz {

class GTenPlayerController : public PLC {
 public:
  static constexpr const char* HIGH_SCORE = saved::G10_HIGH_SCORE;
  static constexpr int kMuzzles = 5;      ///< muzzle points used, indices 0 to 4
  static constexpr int kBulletPool = 25;  ///< bullets that ever exist
  static constexpr float kFall = 9.81f;   ///< the steady fall, units per second
  static constexpr float kRayLength = 400;
  static constexpr int kContinuePrice = 5;

  bool AllowMove = false;  ///< the player travels forward
  Ref<CharacterController> characterController;
  bool Gravity = true;  ///< add the fall
  float Speed = 10;     ///< forward speed, units per second
  /// The head camera: gaze origin and travel direction. Empty: the main camera.
  Ref<Object> LookCam;
  Ref<Object> CamRotation;  ///< turned to the head's heading (the gun holder)
  Ref<Object> UiPointer;
  Ref<Object> GameOverMenu;
  Ref<TextMesh> GameOverScore;
  Ref<TextMesh> GameOverHighScore;
  Ref<Object> GameOverLocation;  ///< where the player is put at game over
  /// The game-over panel turns to the head as it opens (the player may die looking anywhere):
  /// the gaze then rests on its middle, between the score and the controls below it.
  bool PanelFacesGaze = false;
  int mask = -1;  ///< layers the gaze ray may hit
  Ref<Object> MachineGun;
  std::string Bullet = "GOneBullet";      ///< bullet template
  std::vector<Ref<Object>> BulletPoints;  ///< muzzle points
  float RateOfFire = 8;                   ///< shots per second
  Ref<Animation> GunAnimation;
  Ref<Object> GunSound;  ///< switched on while the gun fires
  Ref<Object> MuzzelEffect;
  bool shoot = false;  ///< the gaze ray meets a target
  float timer = 0;
  float raytimer = 0;
  Ref<TextMesh> ScoreViewer;  ///< live score
  ObjectPool Bullets;         ///< the bullet pool, oldest reused once full
  bool IsSound = true;
  Vec3 StartPoint{0};
  Vec3 StartRotation{0};  ///< rotation angles, degrees
  int Score = 0;
  int HighScore = 0;
  Ref<AudioSource> ScoreSound;  ///< optional: a bee is hit
  Ref<AudioSource> OverSound;   ///< optional: a bee got through

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  /// Play from the start: score 0, back at the start, bees and player moving.
  void StartGame();
  /// Continue for 5 gems, keeping the score; nothing with 4 gems or fewer.
  void ResumeGame();
  /// One point.
  void AddScore();
  /// Stops the player at the game-over place and shows the menu with the score and the best.
  void GameOver();
  /// Back at the start with the forward travel stopped.
  void ResetGame();

  GZ_REFLECT(GTenPlayerController, PLC, AllowMove, characterController, Gravity, Speed, LookCam,
             CamRotation, UiPointer, GameOverMenu, GameOverScore, GameOverHighScore,
             GameOverLocation, PanelFacesGaze, mask, MachineGun, Bullet, BulletPoints, RateOfFire,
             GunAnimation, GunSound, MuzzelEffect, shoot, timer, raytimer, ScoreViewer, IsSound,
             StartPoint, StartRotation, Score, HighScore, ScoreSound, OverSound, StartGame,
             ResumeGame, AddScore, GameOver, ResetGame)

 private:
  Object* lookCam();
  void facePanel();
  void passThroughTargets();
  void fire();
  void travel(float dt);
  void toStart();
  void setBody(bool on);
  void showScore();
  void play(AudioSource* s);
};

}  // namespace gz
