// The sea around an island: the player's boat with its interceptor rockets, enemy boats that
// keep one homing rocket each in the air while at war, the trigger volume that declares war,
// and the diamond holders a player rocket breaks open.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace gz {

class WenmoorGameController;
class WenmoorPlayerController;

/// The player's boat. Boat() toggles boarding: aboard, the boat rides under _Parent and the
/// walker may get another speed, lose gravity and the gaze pointer; ashore it goes back to its
/// start pose under BoatKeeper and the walker steps out at AshorePoint. Board() and GoAshore()
/// only ever go one way, for triggers that may fire again. While Fire is on, every visible
/// enemy rocket within FireDistance draws its own interceptor.
class WenmoorBoat : public Component {
 public:
  Ref<Object> Player;  ///< the walker
  Ref<Object> _Parent;
  Ref<Object> BoatKeeper;
  Vec3 _Position{0};
  Vec3 _Rotation{0};
  Ref<Object> Boundary;
  bool CancelGravity = false;
  bool CancelUI = false;
  Ref<BoxCollider> UiPointer;
  float UpdateSpeed = 0;
  bool Fire = false;
  float FireDistance = 20;
  std::vector<Ref<MeshRenderer>> EnemyRockets;
  std::vector<Ref<Object>> MyRockets;
  Ref<Object> RocketPoint;
  Vec3 StartPosition{0};
  Vec3 StartRotation{0};
  bool OnBoat = false;
  float SaveSpeed = 10;
  /// Optional: where the walker stands after leaving the boat (else it stays where it is).
  Ref<Object> AshorePoint;
  /// Enemy rockets nearer than this draw no interceptor: too late to meet them. 0 (the default)
  /// answers every rocket in range however near, so only a rocket never seen gets through.
  float MinFireDistance = 0;

  void Start() override;
  void Update() override;
  /// The boarding toggle.
  void Boat();
  /// Boards unless aboard already.
  void Board();
  /// Leaves the boat, back at the mooring, unless ashore already.
  void GoAshore();
  /// Self-defence on or off.
  void DeclareWar(bool war);

  GZ_REFLECT(WenmoorBoat, Component, Player, _Parent, BoatKeeper, _Position, _Rotation, Boundary,
             CancelGravity, CancelUI, UiPointer, UpdateSpeed, Fire, FireDistance, EnemyRockets,
             MyRockets, RocketPoint, StartPosition, StartRotation, OnBoat, SaveSpeed, AshorePoint,
             MinFireDistance, Boat, Board, GoAshore, DeclareWar)

 private:
  WenmoorPlayerController* walker() const;
};

/// An enemy boat: while at war its one rocket is relaunched as soon as it has been put away.
class WenmoorEnemyBoat : public Component {
 public:
  bool War = false;
  Ref<Object> Rocket;
  Ref<Object> RocketPoint;

  void Update() override;
  void DeclareWar(bool war);

  GZ_REFLECT(WenmoorEnemyBoat, Component, War, Rocket, RocketPoint, DeclareWar)
};

/// The volume around an enemy fleet: the player entering it aboard the boat raises OnEnter,
/// the player leaving it raises OnExit.
class WenmoorEnemyTrigger : public Component {
 public:
  static constexpr float kAboard = 3;  ///< player-to-boat distance that counts as aboard

  Ref<Object> Player;
  Ref<Object> Boat;
  Event OnEnter;
  Event OnExit;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  GZ_REFLECT(WenmoorEnemyTrigger, Component, Player, Boat, OnEnter, OnExit)
};

/// Every rocket, the player's interceptors and the enemies': flies a raised arc towards
/// Target and explodes on arrival, then is put away 1 s later.
class WenmoorRocket : public Component {
 public:
  static constexpr float kArrive = 0.5f;      ///< distance to the target that counts as arrival
  static constexpr float kExplosionTime = 1;  ///< seconds from the explosion to put-away

  Ref<WenmoorBoat> Boat;
  Ref<WenmoorEnemyBoat> EnemyBoat;  ///< may be empty
  Ref<Object> Target;
  float Speed = 10;
  bool AllowMove = true;
  Ref<Object> Explotion;
  bool Player = false;
  Ref<Collider> OtherCollider;
  Ref<AudioSource> Audio;

  void Update() override;
  void Explode();
  void Finish();
  /// Sets the app's rocket stop (WenmoorState::ForceStop).
  void NonStop(bool status);

  /// The point a rocket at p aims at for a target at t.
  static Vec3 arcPoint(const Vec3& p, const Vec3& t);

  GZ_REFLECT(WenmoorRocket, Component, Boat, EnemyBoat, Target, Speed, AllowMove, Explotion, Player,
             OtherCollider, Audio, Explode, Finish, NonStop)

 private:
  MeshRenderer* body() const;
  void arrive();
};

/// A diamond holder: a player rocket breaks it open (CrashDiamond), the walker picks the
/// diamond for one gem (LootDiamond) and the holder reappears at a random spawn point.
class WenmoorDiamond : public Component {
 public:
  Ref<WenmoorGameController> GC;
  Ref<Object> Diamond;
  Ref<Object> Keeper;
  Ref<Object> Glow;
  std::vector<Ref<Object>> SpawnPoints;
  Ref<AudioSource> CrashSound;  ///< optional; the holder breaks

  void CrashDiamond();
  void LootDiamond();

  GZ_REFLECT_DECLARE(WenmoorDiamond, Component)
};

}  // namespace gz
