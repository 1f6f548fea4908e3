/*
 * Sends enemies at the player in waves and runs each one's life from spawn to death. The spawner's
 * Awake only sizes the queue; ResetSpawner fills it. SpawnEnemy arms a wave, Update times it, and
 * spawnOne pops an enemy and calls its Spawn, which restores the state an earlier life left and
 * sets it running. A weak-point hit leads through Die back to EnqueEnemy, so the same objects
 * circulate.
 */
#include "games/waypoint/enemy.h"

#include <string>

#include "engine/app.h"
#include "engine/core/world.h"
#include "games/waypoint/player.h"

namespace gz {

// ---- queue ----

void ObjectFifo::reserve(size_t n) {
  ring_.assign(n, Ref<Object>());
  clear();
}

bool ObjectFifo::push(Object* o) {
  if (count_ == ring_.size()) return false;
  // The tail wraps round the ring: with 4 slots, head_ 3 and count_ 2, the object goes to slot (3
  // + 2) % 4 = 1. A ring without slots has already returned false above, so the modulo never sees
  // zero.
  ring_[(head_ + count_) % ring_.size()] = o;
  ++count_;
  return true;
}

Object* ObjectFifo::pop() {
  if (count_ == 0) return nullptr;
  Object* o = ring_[head_].get();
  ring_[head_] = nullptr;
  head_ = (head_ + 1) % ring_.size();
  --count_;
  return o;
}

Object* ObjectFifo::at(size_t i) const {
  return i < count_ ? ring_[(head_ + i) % ring_.size()].get() : nullptr;
}

// ---- spawner ----

void GEightEnemySpawner::Awake() {
  if (Enemies.empty() && !Enemy.empty() && EnemyCount > 0) {
    // Every enemy is made now, hidden, so that play only cycles them through the queue.
    pool_.reset(Enemy, size_t(EnemyCount), &object());
    pool_.prewarm(world());
    for (size_t i = 0; i < pool_.size(); ++i) {
      Object* o = pool_.at(i);
      if (!o) continue;
      o->setName("Enemy" + std::to_string(i));  // each one reachable by its own path
      if (GEightEnemyController* e = o->get<GEightEnemyController>()) {
        e->Player = Player;
        e->PC = PC;
        e->Spawner = this;
      }
      Enemies.emplace_back(o);
    }
  }
  EnemyQueue.reserve(Enemies.size());
}

void GEightEnemySpawner::ResetSpawner() {
  EnemyQueue.clear();
  for (const Ref<Object>& e : Enemies)
    if (e) EnemyQueue.push(e.get());
}

void GEightEnemySpawner::ResetEnemy() {
  AllowSpawn = false;
  for (const Ref<Object>& e : Enemies) setShown(e, false);
}

void GEightEnemySpawner::SpawnEnemy(Object* zone, int target) {
  Point = zone;
  Childs = zone ? int(zone->children().size()) : 0;
  SpawnTarget = target;
  SpawnTimeCounter = 0;
  SpawnCount = 0;
  SpawnTimer = 0;
  AllowSpawn = true;
}

void GEightEnemySpawner::EnqueEnemy(Object* enemy) {
  EnemyQueue.push(enemy);
}

void GEightEnemySpawner::ActivateEnemy() {
  for (size_t i = 0; i < Enemies.size() && i < 3; ++i)
    if (Object* o = Enemies[i].get())
      if (GEightEnemyController* e = o->get<GEightEnemyController>()) e->Run(1);
}

void GEightEnemySpawner::Update() {
  if (!AllowSpawn) return;
  const float dt = world().time().deltaTime;
  // Speed grows while AllowSpawn is set, even once the wave's number has been sent, and SpawnEnemy
  // does not reset it: from 1 it reaches 2 after about 300 seconds.
  Speed += dt * kSpeedGain;
  if (SpawnCount >= SpawnTarget) return;
  SpawnTimeCounter += dt;
  // The timer starts at 0, so the first enemy of a wave comes on the wave's first frame.
  if (SpawnTimeCounter <= SpawnTimer) return;
  SpawnTimer = app().random().range(0.5f, 1.5f);
  SpawnTimeCounter = 0;
  spawnOne();
}

void GEightEnemySpawner::spawnOne() {
  Object* o = EnemyQueue.pop();
  if (!o) return;  // every enemy is out: this attempt is lost
  if (!o->activeSelf()) o->setActive(true);
  Object* zone = Point.get();
  const Object* spot =
      zone && Childs > 0 ? zone->children()[size_t(app().random().range(0, Childs))] : nullptr;
  const Vec3 at = spot ? spot->position() : zone ? zone->position() : o->position();
  if (GEightEnemyController* e = o->get<GEightEnemyController>()) e->Spawn(at, Speed);
  // Counted only when an enemy was sent, so an attempt lost to an empty queue is still owed to the
  // wave and comes round after the next delay.
  SpawnCount += 1;
}

GZ_REFLECT_DEFINE(GEightEnemySpawner, Enemies, Speed, Childs, Point, SpawnTarget, SpawnCount,
                  SpawnTimer, SpawnTimeCounter, AllowSpawn, Enemy, EnemyCount, Player, PC,
                  ResetSpawner, ResetEnemy, ActivateEnemy)

// ---- enemy ----

void GEightEnemyController::Preload() {
  colliders_.clear();
  object().getAllInChildren(colliders_, true);
}

void GEightEnemyController::Awake() {
  Preload();
}

void GEightEnemyController::setColliders(bool on) {
  for (Collider* c : colliders_) c->setEnabled(on);
}

void GEightEnemyController::setAgent(bool on) {
  if (NavMeshAgent* a = agent.get()) a->setEnabled(on);
  // Forgets the last destination: with chasing_ this far off, the first Update after the agent is
  // back on sees a moved target and sets the path afresh.
  if (!on) chasing_ = Vec3(1e9f);
}

void GEightEnemyController::choose(int state) {
  if (Animator* a = Anim.get()) {
    a->setInteger("choose", state);
    a->setTrigger("pass");
  }
}

void GEightEnemyController::play(AudioSource* s) {
  if (s && (!PC || PC->GetSound())) s->play();
}

// Undoes what death and Fallen left behind: Health, Alive, colliders and animator. An agent that
// Die switched off is not warped; the object is moved first, and Run then switches the agent on at
// the new place.
void GEightEnemyController::Spawn(const Vec3& position, float speed) {
  Alive = true;
  Health = kHealth;
  atk_position = false;
  setColliders(true);
  if (Animator* a = Anim.get()) a->setEnabled(true);
  object().setPosition(position);
  if (NavMeshAgent* a = agent.get(); a && a->enabled()) a->warp(position);
  Run(speed);
}

void GEightEnemyController::Run(float speed) {
  setAgent(true);
  choose(kRun);
  Attack = false;
  if (NavMeshAgent* a = agent.get()) a->speed = speed;
}

void GEightEnemyController::Walk() {
  setAgent(true);
  choose(kWalk);
  Attack = false;
}

void GEightEnemyController::GoIdle() {
  setAgent(false);
  choose(kIdle);
  Attack = false;
}

void GEightEnemyController::Update() {
  NavMeshAgent* a = agent.get();
  const Object* p = Player.get();
  if (Attack || !a || !a->isActiveAndEnabled() || !p) return;
  const Vec3 target = p->position();
  // The destination follows the player; a new path is found only when the player has moved.
  if (sqrLength(target - chasing_) < 1e-10f) return;
  // chasing_ changes only when the agent accepts the destination, so a refused one is tried again
  // on the next frame.
  if (a->setDestination(target)) chasing_ = target;
}

void GEightEnemyController::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player") || !Alive) return;
  atk_position = true;
  DoAttack();
  if (GEightPlayerController* pc = PC.get()) pc->GetHurt();
}

void GEightEnemyController::OnTriggerExit(Collider& other) {
  if (other.object().compareTag("Player")) atk_position = false;
}

void GEightEnemyController::DoAttack() {
  setAgent(false);
  if (Animator* a = Anim.get()) a->setTrigger(atk_index ? "atk1" : "atk2");
  Attack = true;
  // Flipping the flag alternates the attacks: starting from true they go atk1, atk2, atk1.
  atk_index = !atk_index;
  play(AttackSound.get());
}

void GEightEnemyController::EndofAttackAnimation() {
  // With the player still in reach the next attack follows at once and the agent stays off;
  // otherwise the chase resumes.
  if (atk_position) {
    DoAttack();
    return;
  }
  setAgent(true);
  Attack = false;
}

void GEightEnemyController::Damage() {
  setAgent(false);
  if (Animator* a = Anim.get()) a->setTrigger("damage");
  Attack = false;
}

void GEightEnemyController::EndDamageAnimation() {
  setAgent(true);
  Attack = false;
}

void GEightEnemyController::TakeDamage() {}

void GEightEnemyController::TakeSeriousDamage() {
  // Die queues the enemy, so this guard keeps further hits on a falling body from queueing it
  // twice; Spawn sets Health back to 100.
  if (Health <= 0) return;
  Health = 0;
  Die();
  if (Alive)
    if (GEightPlayerController* pc = PC.get()) pc->AddScore();
  Alive = false;
}

void GEightEnemyController::Die() {
  setAgent(false);
  choose(kDie);
  Attack = false;
  play(DeathSound.get());
  if (GEightEnemySpawner* s = Spawner.get()) s->EnqueEnemy(&object());
}

void GEightEnemyController::Fallen() {
  // Die queues the enemy before its death clip ends, so it may already have been sent again; Alive
  // is then true, and its colliders and animator must stay on.
  if (Alive) return;
  setColliders(false);
  if (Animator* a = Anim.get()) a->setEnabled(false);  // it holds its last pose
}

GZ_REFLECT_DEFINE(GEightEnemyController, Player, PC, Spawner, agent, Anim, DeathSound, AttackSound,
                  Attack, atk_index, atk_position, Health, Alive, Walk, GoIdle, Damage,
                  EndDamageAnimation, DoAttack, EndofAttackAnimation, TakeDamage, TakeSeriousDamage,
                  Die, Fallen)

}  // namespace gz
