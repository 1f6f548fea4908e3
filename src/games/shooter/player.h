// GOnePlayerController: the stationary gunner. Three times a second it casts a ray along the
// gaze; while the ray meets a target the machine gun turns to the hit point and fires pooled
// bullets from one of five muzzles at RateOfFire. It scores kills and runs the game over.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/render/render.h"
#include "shared/fx.h"
#include "vr/plc.h"

namespace gz {

class GOneGameController;
class GOneEnemySpawner;

class GOnePlayerController : public PLC {
 public:
  static constexpr int kMuzzles = 5;      ///< muzzle points used, indices 0 to 4
  static constexpr int kBulletPool = 20;  ///< bullets that ever exist

  Ref<GOneGameController> GC;
  Ref<Object> GameOverScreen;
  /// The game-over panel turns to the head as it opens (faceHead): bats come from every side,
  /// so the player may lose looking anywhere.
  bool PanelFacesGaze = false;
  Ref<Object> Pointer;      ///< the gaze pointer; empty: the game controller's
  Ref<TextMesh> Score;      ///< kills, on the game-over screen
  Ref<TextMesh> MaxScore;   ///< best kills, on the game-over screen
  Ref<TextMesh> ScoreLive;  ///< live kill count
  Ref<GOneEnemySpawner> enemySpawner;
  int mask = -1;  ///< layers the gaze ray may hit
  /// What the gaze looks along: the head the rig turns. Empty: the main camera.
  Ref<Object> Head;
  Ref<Object> MachineGun;
  std::string Bullet = "GOneBullet";      ///< bullet template
  std::vector<Ref<Object>> BulletPoints;  ///< muzzle points
  float RateOfFire = 10;                  ///< shots per second
  Ref<Animation> GunAnimation;            ///< the barrels' firing loop
  Ref<Object> GunSound;                   ///< switched on while the gun fires
  Ref<Object> MuzzelEffect;               ///< muzzle flash
  bool shoot = false;                     ///< the ray meets a target now
  float timer = 0;
  float raytimer = 0;
  bool IsSound = true;
  ObjectPool Bullets;  ///< the bullet pool, oldest reused once full

  void Awake() override;
  void Start() override;
  /// The live kill count beside the gun: put away while the game-over panel (which shows the
  /// count) stands in front of it.
  void ShowScoreBoard(bool show);
  void FixedUpdate() override;
  void Update() override;
  /// One kill: the controller's Kill goes up and ScoreLive shows it.
  void DoScore();
  /// Shows the game-over screen with this run's kills and the best, closes every enemy and
  /// puts the gun away. Targeting and firing keep running.
  void GameOver();

  GZ_REFLECT_DECLARE(GOnePlayerController, PLC)

 private:
  void aim(bool hit, const Vec3& point);
  void fire();
};

}  // namespace gz
