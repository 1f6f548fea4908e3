// The island world's players and scene controller.
//
// WenmoorPlayerController (the walker) and WenmoorPlayerShooter (the gunner) both walk where
// the head looks: the body turns with the head's heading, the capsule moves along the head's
// forward axis, pitch included, at Speed. The run/stop gaze control (WenmoorUiElement) writes
// their reflected "Speed" field. WenmoorGameController runs the game master's countdown at once
// (no loading pass) and lets the players walk when it ends.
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
#include "framework/gmc.h"
#include "shared/saved_keys.h"
#include "vr/plc.h"

namespace gz {

/// What the island world keeps for as long as its app lives, shared by every island scene the
/// app opens: the keys the walker has collected (doors compare them with their requirement) and
/// the rockets' stop. Made with the first island scene; a new app starts from nothing.
struct WenmoorState {
  int Keys = 0;
  bool ForceStop = false;  ///< while true every rocket switches itself off
};
/// The app's island state (made now if missing: call it at load, not in play).
WenmoorState& wenmoorState(App& app);

/// Moves a player's capsule to p: off while moved, so it jumps there instead of sweeping.
void placePlayer(CharacterController* cc, Object& body, const Vec3& p);

/// One frame of walking: body to the head's heading, then a move along the head's forward
/// axis (when allowed) plus a constant fall (when gravity is on).
void walkStep(CharacterController* cc, Object* lookCam, Object* camRotation, bool allowMove,
              bool gravity, float speed, float dt);

/// The walker: follows the mission chain shown by the indicator, picks keys ("gem"), opens
/// the day's chest ("chest", 50 gems once a day) and loots released diamonds ("Diamond").
class WenmoorPlayerController : public PLC {
 public:
  static constexpr int kChestGems = 50;

  bool AllowMove = false;
  Ref<CharacterController> characterController;
  bool Gravity = true;
  float Speed = 10;
  float IndicatorGap = 10;
  Ref<Object> LookCam;  ///< empty: the main camera (the rig's head)
  Ref<Object> CamRotation;
  Ref<Object> Indicator;
  std::vector<Ref<Object>> Missions;  ///< the last one is the chest
  Ref<AudioListener> Audio_Listener;
  int MissionIndex = 0;
  Ref<AudioSource> PickupSound;  ///< optional; a key or a diamond picked
  Ref<AudioSource> ChestSound;   ///< optional; the chest opens and pays

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  /// Shows the indicator again (the boat and the ride call it when they set the player down),
  /// unless every mission target has been reached.
  void AllowIndicator();
  /// Mission target index counts as reached (a ride taken from it, say): when it is the current
  /// one, the indicator moves on to the next target not yet reached.
  void ReachMission(int index);
  /// Today's chest key, in the platform's short date format.
  const std::string& chestKey();

  GZ_REFLECT(WenmoorPlayerController, PLC, AllowMove, characterController, Gravity, Speed,
             IndicatorGap, LookCam, CamRotation, Indicator, Missions, Audio_Listener, MissionIndex,
             PickupSound, ChestSound, AllowIndicator, ReachMission)

 private:
  void updateIndicator();
  bool reached(int index) const;
  /// From a reached current target on to the next one not reached, wrapping round; with none
  /// left the indicator hides for good.
  void moveOn();
  void pickKey(Object& key);
  void openChest(Object& chest);
  bool sound_ = true;
  std::vector<char> reached_;  ///< per entry of Missions: picked or ridden from
  bool allReached_ = false;
  std::string chestKey_;
  Date chestDay_;
};

/// The gunner: walks like the walker; three times a second a gaze ray picks a target, and
/// while it meets one the machine gun turns to it and fires pooled shooter bullets.
class WenmoorPlayerShooter : public PLC {
 public:
  static constexpr int kMuzzles = 5;      ///< muzzle points used, indices 0 to 4
  static constexpr int kBulletPool = 25;  ///< bullets that ever exist
  static constexpr float kRayInterval = 1.0f / 3;
  static constexpr float kRayLength = 200;

  bool AllowMove = false;
  Ref<CharacterController> characterController;
  bool Gravity = true;
  float Speed = 10;
  Ref<Object> LookCam;  ///< empty: the main camera (the rig's head)
  Ref<Object> CamRotation;
  int mask = -1;  ///< layers the gaze ray may hit
  Ref<Object> MachineGun;
  std::string Bullet = "GOneBullet";  ///< bullet template
  std::vector<Ref<Object>> BulletPoints;
  float RateOfFire = 10;
  Ref<Animation> GunAnimation;
  Ref<Object> GunSound;  ///< switched on while the gun fires (its source plays on wake)
  Ref<Object> MuzzelEffect;
  bool shoot = false;
  float timer = 0;
  float raytimer = 0;
  ObjectPool Bullets;
  bool IsSound = true;
  Vec3 StartPoint{0};
  Vec3 StartRotation{0};

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  /// Back to the start pose, standing (a bee reached the gunner).
  void ResetGame();

  GZ_REFLECT(WenmoorPlayerShooter, PLC, AllowMove, characterController, Gravity, Speed, LookCam,
             CamRotation, mask, MachineGun, Bullet, BulletPoints, RateOfFire, GunAnimation,
             GunSound, MuzzelEffect, shoot, timer, raytimer, IsSound, StartPoint, StartRotation,
             ResetGame)

 private:
  void aim(bool hit, const Vec3& point);
  void fire();
  void recordStart();
  bool startSettled_ = false;
};

/// The island's scene controller: the countdown from 5 at once, then the players may walk.
class WenmoorGameController : public GMC {
 public:
  Ref<WenmoorPlayerController> Player;
  Ref<WenmoorPlayerShooter> PlayerShooter;
  /// Optional wallet readout in the world: the overlay's one is hidden by the headset kit.
  Ref<TextMesh> GemText;

  void Awake() override;
  void Update() override;
  void StartLevel(int level) override;
  void StartGame() override;

  GZ_REFLECT(WenmoorGameController, GMC, Player, PlayerShooter, GemText)

 private:
  int shownGems_ = -1;
};

void registerWorldComponents(Registry& r);

}  // namespace gz
