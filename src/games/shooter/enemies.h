// The shooter's enemies: GOneEnemySpawner sends bat-like flyers from its spawn points at the
// player, pooled and reused oldest first, shows the gem targets now and then, and makes the
// game harder every tenth spawn. GOneEnemy flies one of them and takes the hits.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/physics/physics.h"

namespace gz {

class App;

/// The spawner's class-wide values: one set per process, kept across scene loads, so the
/// difficulty a player reached holds when they leave and come back. Only a restart resets it.
struct GOneDifficulty {
  static constexpr float kFirstSpeed = 5, kFirstHealth = 1, kFirstDelay = 3;
  static constexpr float kMaxSpeed = 10, kMaxHealth = 5, kMinDelay = 0.4f;
  float EnemySpeed = kFirstSpeed;    ///< enemy flight speed, units per second
  float EnemyHealth = kFirstHealth;  ///< hits needed to kill
  float SpawnDelay = kFirstDelay;    ///< seconds between spawns
  bool AllowSpawn = false;           ///< spawning switch

  /// One step harder: faster, tougher and more often, within the caps.
  void stepUp();
  /// Back to the first values (a restart); AllowSpawn is left to the caller.
  void resetValues();
};

class GOneEnemySpawner : public Component {
 public:
  std::vector<Ref<Object>> Gems;         ///< the gem targets; indices 0 to 2 are shown
  Ref<Object> Player;                    ///< handed to every new enemy
  std::string Enemy = "GOneEnemy";       ///< template every enemy is made from
  std::vector<Ref<Object>> SpawnPoints;  ///< where enemies appear
  float DelayCounter = 0;                ///< seconds since the last spawn
  int MaxCacheSize = 20;                 ///< pool size
  int CacheCounter = 0;                  ///< enemies made so far
  float EnemyCounter = 1;                ///< 1 + spawns so far: drives gems and difficulty
  ObjectPool Enemies;                    ///< the enemy pool, oldest first once full

  /// The class-wide values of app.
  static GOneDifficulty& difficulty(App& app);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// Switches spawning on or off.
  void SetSpawnPermission(bool permission);
  /// Kills every pooled enemy without scoring.
  void CloseAllEnemy();
  /// One spawn now (what Update does when the delay is over).
  void Spawn();

  GZ_REFLECT(GOneEnemySpawner, Component, Gems, Player, Enemy, SpawnPoints, DelayCounter,
             MaxCacheSize, CacheCounter, EnemyCounter, SetSpawnPermission, CloseAllEnemy)

 private:
  void showGem();
};

class GOneEnemy : public Component {
 public:
  Ref<Object> Player;          ///< what it flies at; set by the spawner
  Ref<Collider> SelfCollider;  ///< its collision box, tagged "enemy"
  Ref<Object> BatSound;        ///< its flight sound, switched off when sound is off
  bool SelfActive = true;      ///< alive and flying
  float DamageTaken = 0;       ///< hits so far
  bool IsSound = true;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnTriggerEnter(Collider& other) override;
  /// Revives a pooled enemy at position.
  void ResetEnemy(const Vec3& position);
  /// Dies where it is: body off, death effect on, collider off. No score. Inside a contact
  /// callback the collider goes at the next physics step, so the other side is still told.
  void Die();

  GZ_REFLECT(GOneEnemy, Component, Player, SelfCollider, BatSound, SelfActive, DamageTaken, IsSound,
             Die)

 private:
  bool inContact_ = false;
  bool colliderOffDue_ = false;
};

}  // namespace gz
