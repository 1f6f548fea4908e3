// The island's creatures: walking enemies that traps kill and that drop a key where they die,
// the traps, the bee swarm that chases the gunner, and butterflies.
//
// They act on the players (tag "Player") and on the app's island state (keys collected).
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "framework/gmc.h"

namespace gz {

/// Wanders between the waypoints (children) of its current spawn point; a trap kills it, it
/// drops its key where it died and comes back at the next spawn point.
class WenmoorEnemy : public Component {
 public:
  enum : int { kIdle = 0, kWalking = 1, kDead = 4 };
  static constexpr float kMinIdle = 3, kMaxIdle = 5;
  static constexpr float kDeadTime = 0.5f;
  static constexpr float kArrived = 0.1f;

  Ref<Animator> EnemyAnimator;
  Ref<NavMeshAgent> Agent;
  Ref<Object> Key;
  std::vector<Ref<Object>> SpawnPoints;
  float WalkSpeed = 3;
  Ref<BoxCollider> TrapTrigger;
  float IdleTime = 0;
  int State = kIdle;
  int SpawnIndex = 0;
  Ref<AudioSource> DieSound;  ///< optional

  void Awake() override;
  void Start() override;
  void Update() override;
  void Die();
  void ResetEnemy();

  GZ_REFLECT(WenmoorEnemy, Component, EnemyAnimator, Agent, Key, SpawnPoints, WalkSpeed,
             TrapTrigger, IdleTime, State, SpawnIndex, DieSound, Die, ResetEnemy)

 private:
  void setState(int s);
  void stand();
};

/// A trap the player springs (a gaze control or a switch calls PlayTrap): for TrapActiveTime
/// its volume is armed, and the first enemy body to enter it dies.
class WenmoorTrap : public Component {
 public:
  Ref<BoxCollider> TrapCollider;
  float TrapActiveTime = 0.5f;
  bool AllowTrap = true;
  bool TrapPower = false;
  Ref<AudioSource> TrapSound;  ///< optional

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void PlayTrap();
  void CloseTrap();

  GZ_REFLECT(WenmoorTrap, Component, TrapCollider, TrapActiveTime, AllowTrap, TrapPower, TrapSound,
             PlayTrap, CloseTrap)
};

/// The swarm's volume: entering it releases every bee from where it first stood. Shooting
/// every bee of a released swarm clears it: Reward gems through GC, ClearedSign shown for a
/// while and ClearedSound played (all optional).
class BeeSpawner : public Component {
 public:
  static constexpr float kSignTime = 4;  ///< seconds the cleared sign stays

  Ref<Object> BeeKeper;
  std::vector<Ref<Object>> Bees;
  std::vector<Vec3> BeePositions;
  Ref<AudioSource> SwarmSound;  ///< optional
  Ref<GMC> GC;                  ///< the island's game master, which keeps the wallet
  int Reward = 0;
  Ref<Object> ClearedSign;
  Ref<AudioSource> ClearedSound;
  int Cleared = 0;  ///< swarms cleared in this scene

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void HideCleared();

  GZ_REFLECT(BeeSpawner, Component, BeeKeper, Bees, BeePositions, SwarmSound, GC, Reward,
             ClearedSign, ClearedSound, Cleared, HideCleared)
};

/// One bee: AllowTime after it is switched on it chases the gunner; reaching it sends the
/// gunner back to the start and puts the swarm away; a bullet ("Fire") takes it out.
class WenmoorBee : public Component {
 public:
  Ref<Object> Player;
  float Speed = 4;
  bool AllowMove = false;
  float AllowTime = 2;
  Ref<AudioSource> HitSound;  ///< optional, on an object outside the swarm

  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void Allow();

  GZ_REFLECT(WenmoorBee, Component, Player, Speed, AllowMove, AllowTime, HitSound, Allow)
};

/// Flies from one random point of its box to the next; the box is the x of Boundary 0 and 1,
/// the z of 2 and 3, and a band Height high above where it started.
class wenmoor_butterfly : public Component {
 public:
  static constexpr float kMinSpeed = 15, kMaxSpeed = 20;

  std::vector<Ref<Object>> Boundary;
  float Height = 3;
  float Speed = 5;
  Vec3 Target{0};
  float InitialHeight = 0;

  void Start() override;
  void Update() override;
  void PickTarget();

  GZ_REFLECT(wenmoor_butterfly, Component, Boundary, Height, Speed, Target, InitialHeight,
             PickTarget)
};

void registerWorldCreatures(Registry& r);

}  // namespace gz
