// GEightPlayerController: the walker with the gaze gun. Its navigation agent walks the route's
// waypoints; entering a spawn zone starts a wave and the walk goes on once the wave's number
// of enemies has been killed. Three times a second it casts a ray along the gaze; while the ray
// meets an enemy the gun turns to the hit point and fires pooled bullets from one of five
// muzzles. Enemies within reach cost health; at 0 the game is over.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/nav/nav.h"
#include "engine/render/render.h"
#include "shared/saved_keys.h"
#include "vr/plc.h"

namespace gz {

class GEightGameController;
class GEightEnemySpawner;

class GEightPlayerController : public PLC {
 public:
  static constexpr const char* HIGH_SCORE = saved::G8_HIGH_SCORE;
  static constexpr int kMuzzles = 5;      ///< muzzle points used, indices 0 to 4
  static constexpr int kBulletPool = 10;  ///< bullets that ever exist
  static constexpr float kRayLength = 35;
  static constexpr int kHurt = 5;  ///< health lost per enemy reaching the player
  static constexpr int kFirstWave = 10, kWaveEnd = 50;  ///< a wave holds 10 to 49 enemies

  Ref<GEightGameController> GMC;
  std::vector<Ref<Object>> Gems;
  Ref<GEightEnemySpawner> Spawner;
  Ref<Object> UiPointer;
  Ref<Object> GameOverMenu;
  /// The game-over panel turns to the head as it opens (faceHead): the player is put back at the
  /// start, but the gaze keeps the heading it had, and no control may wait under it.
  bool PanelFacesGaze = false;
  Ref<TextMesh> GameOverScore;
  Ref<TextMesh> GameOverHighScore;
  Ref<TextMesh> HealthViewer;
  Ref<TextMesh> ScoreViewer;
  std::vector<Vec3> Points;  ///< the route's waypoints, in order
  Ref<NavMeshAgent> agent;
  Ref<Animation> Flash;  ///< played when hurt
  int mask = -1;         ///< layers the gaze ray may hit
  Ref<Object> MachineGun;
  Ref<Object> RayPoint;  ///< origin and direction of the gaze ray; empty: the main camera
  Ref<AudioSource> FireSound;
  std::string Bullet;  ///< bullet template
  std::vector<Ref<Object>> BulletPoints;
  float RateOfFire = 8;
  Ref<Animation> GunAnimation;
  Ref<Object> MuzzelEffect;
  Ref<AudioSource> HurtSound;  ///< optional
  Ref<AudioSource> GemSound;   ///< optional
  Ref<AudioSource> WaveSound;  ///< optional; a wave begins
  bool shoot = false;
  float timer = 0;
  float raytimer = 0;
  int Health = 100;
  int Score = 0;
  Vec3 StartPosition{0};
  ObjectPool Bullets;
  int HighScore = 0;
  bool IsSound = true;
  int CurrentDestination = 0;
  int KillCounter = 0;
  int TargetKill = 0;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  /// Turns the game-over panel to the head once the head has its place in the frame after the
  /// loss (the loss puts the player back at the start heading, which turns the head with it).
  void LateUpdate() override;
  void OnTriggerEnter(Collider& other) override;

  /// A new game: the queue refilled, the route from its first waypoint, full health, score 0.
  void StartGame();
  /// As StartGame, keeping the score.
  void ResumeGame();
  /// One kill; the walk goes on once the wave's kills are made.
  void AddScore();
  /// An enemy reached the player: 5 health; at 0 the game is over.
  void GetHurt();
  bool GetSound() const { return IsSound; }

  GZ_REFLECT_DECLARE(GEightPlayerController, PLC)

 private:
  bool facePanel_ = false;  ///< the panel opened this frame and waits to face the head
  void begin(bool keepScore);
  void gameOver();
  void aim(bool hit, const Vec3& point);
  void fire();
  void goTo(int waypoint);
  void showHealth();
  void showScore();
  void play(AudioSource* s);
};

}  // namespace gz
