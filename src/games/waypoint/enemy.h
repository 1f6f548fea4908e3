// The waypoint shooter's walkers. GEightEnemySpawner keeps every enemy in a first-in-first-out
// queue and, once a spawn zone starts a wave, sends them from the zone's spawn spots one every
// half to one and a half seconds until the wave's number has been sent. GEightEnemyController
// chases the player on the navigation mesh, attacks within reach, and dies from one hit on its
// weak point; its animator's "choose"/"pass" pair picks idle, walk, run or die, and the
// "damage", "atk1" and "atk2" triggers play the hit reaction and the two attacks.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

namespace gz {

class GEightEnemyController;
class GEightPlayerController;

/// A first-in-first-out queue of objects on storage reserved once, so play never allocates.
class ObjectFifo {
 public:
  void reserve(size_t n);
  void clear() { head_ = count_ = 0; }
  /// Appends o; false (and nothing changes) when the queue is full.
  bool push(Object* o);
  /// Takes the first object out; null when empty.
  Object* pop();
  size_t size() const { return count_; }
  /// The object i places from the front.
  Object* at(size_t i) const;

 private:
  std::vector<Ref<Object>> ring_;
  size_t head_ = 0, count_ = 0;
};

class GEightEnemySpawner : public Component {
 public:
  static constexpr float kSpeedGain = 0.0033333334f;  ///< run speed gained per second of spawning

  std::vector<Ref<Object>> Enemies;  ///< every enemy object; empty: made from Enemy at start
  ObjectFifo EnemyQueue;             ///< enemies ready to be sent, oldest first
  float Speed = 1;                   ///< run speed given to each spawned enemy
  int Childs = 0;                    ///< spawn spots in the current zone
  Ref<Object> Point;                 ///< the current spawn zone
  int SpawnTarget = 0;
  int SpawnCount = 0;
  float SpawnTimer = 0;
  float SpawnTimeCounter = 0;
  bool AllowSpawn = false;
  // Making the enemies: a pool of EnemyCount copies of Enemy, all made at scene start and
  // handed the player and this spawner.
  std::string Enemy;  ///< enemy template
  int EnemyCount = 16;
  Ref<Object> Player;
  Ref<GEightPlayerController> PC;

  void Awake() override;
  void Update() override;
  /// Empties the queue, then queues every enemy in list order.
  void ResetSpawner();
  /// Stops spawning and hides every enemy.
  void ResetEnemy();
  /// Starts a wave of target enemies from zone's children.
  void SpawnEnemy(Object* zone, int target);
  /// Hands a fallen enemy back; it is sent again once the enemies before it have been.
  void EnqueEnemy(Object* enemy);
  /// Sets the first three enemies running at speed 1.
  void ActivateEnemy();

  GZ_REFLECT_DECLARE(GEightEnemySpawner, Component)

 private:
  void spawnOne();
  ObjectPool pool_;
};

class GEightEnemyController : public Component {
 public:
  static constexpr int kHealth = 100;
  /// Values of the animator's "choose".
  enum Choose { kIdle = 0, kWalk = 1, kRun = 2, kDie = 3 };

  Ref<Object> Player;
  Ref<GEightPlayerController> PC;
  Ref<GEightEnemySpawner> Spawner;
  Ref<NavMeshAgent> agent;
  Ref<Animator> Anim;
  Ref<AudioSource> DeathSound;   ///< optional; played as it falls
  Ref<AudioSource> AttackSound;  ///< optional; played with each attack
  bool Attack = false;
  bool atk_index = true;
  bool atk_position = false;  ///< the player is inside its reach
  int Health = kHealth;
  bool Alive = true;

  /// A hidden enemy (every pooled one) lists its colliders as the scene loads.
  void Preload() override;
  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void Spawn(const Vec3& position, float speed);
  void Run(float speed);
  void Walk();
  void GoIdle();
  void Damage();
  /// Called by the hit-reaction clip as it ends.
  void EndDamageAnimation();
  void DoAttack();
  /// Called by the attack clips as they end.
  void EndofAttackAnimation();
  /// A body hit: nothing happens.
  void TakeDamage();
  /// A weak-point hit: falls, and the first such hit scores.
  void TakeSeriousDamage();
  void Die();
  /// Called by the death clip as it ends: the body lies where it fell, but no longer stops
  /// bullets or draws the gaze, and costs the physics world and its animator nothing until
  /// it is sent again.
  void Fallen();

  GZ_REFLECT_DECLARE(GEightEnemyController, Component)

 private:
  void setAgent(bool on);
  void choose(int state);
  void play(AudioSource* s);
  void setColliders(bool on);
  std::vector<Collider*> colliders_;  // its own and its parts', found once
  Vec3 chasing_{1e9f};  // the destination last set, so an unmoved player costs no new path
};

}  // namespace gz
