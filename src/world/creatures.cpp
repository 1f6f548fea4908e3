/*
 * Runs the island's creatures as small state machines, stepped by Update, trigger callbacks and
 * delayed calls made by name through invoke. A sprung trap arms its volume, and an enemy body
 * entering it is sent to Die, which schedules ResetEnemy to leave the key and move the enemy to
 * its next spawn point. A swarm's volume puts its bees back and shows them; a bee that reaches the
 * gunner resets the gunner, while a swarm with no active bee left counts as cleared and pays its
 * reward. Butterflies run alone, drawing a new target each time they arrive.
 */
#include "world/creatures.h"

#include "engine/app.h"
#include "world/island.h"

namespace gz {

namespace {

void playSound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.get()) a->play();
}

}  // namespace

// ---- Enemy ----

void WenmoorEnemy::Awake() {
  // Every spawn point needs a waypoint to walk to; without one the enemy would stand forever.
  bool ok = !SpawnPoints.empty();
  for (const Ref<Object>& p : SpawnPoints)
    if (!p || p->childCount() == 0) ok = false;
  if (!ok) {
    app().log().error("WenmoorEnemy on " + object().path() +
                      ": every spawn point needs at least one child waypoint");
    // Switched off, Update no longer runs, so it never indexes an empty SpawnPoints list.
    setEnabled(false);
  }
}

// The animator receives the same integers as State, so the enum values must match the conditions
// in its controller; kDead is 4, not 2.
void WenmoorEnemy::setState(int s) {
  State = s;
  if (Animator* a = EnemyAnimator.get()) a->setInteger("state", s);
}

void WenmoorEnemy::stand() {
  IdleTime = app().random().range(kMinIdle, kMaxIdle);
  setState(kIdle);
  if (NavMeshAgent* a = Agent.get()) a->isStopped = true;
}

void WenmoorEnemy::Start() {
  stand();
}

void WenmoorEnemy::Update() {
  NavMeshAgent* agent = Agent.get();
  if (State == kIdle) {
    IdleTime -= world().time().deltaTime;
    if (IdleTime >= 0) return;
    Object* spawn = SpawnPoints[size_t(SpawnIndex)].get();
    // Returning here keeps the enemy idle with its timer below zero, so the lookup is tried again
    // each frame.
    if (!spawn || spawn->childCount() == 0) return;
    Object* wp = spawn->child(size_t(app().random().range(0, int(spawn->childCount()))));
    setState(kWalking);
    if (agent) {
      agent->setDestination(wp->position());
      agent->isStopped = false;
      agent->speed = WalkSpeed;
    }
  } else if (State == kWalking) {
    // Without an agent there is no distance to wait for, and the walk ends on the next Update.
    if (agent && agent->remainingDistance() >= kArrived) return;
    // Arrival is one of the game's diagnostic lines in the debug log, like the laps' "Restart".
    app().log().info("===========here============");
    stand();
  }
}

void WenmoorEnemy::Die() {
  if (State == kDead) return;  // already falling; a second reset would skip a spawn point
  setState(kDead);
  if (NavMeshAgent* a = Agent.get()) a->isStopped = true;
  if (BoxCollider* t = TrapTrigger.get()) t->setEnabled(false);
  playSound(DieSound);
  invoke("ResetEnemy", kDeadTime);
}

// Runs kDeadTime after Die. The key must be placed before the enemy moves, or it would lie at the
// new spawn point instead of where the enemy died. With three spawn points SpawnIndex goes 0, 1,
// 2, 0.
void WenmoorEnemy::ResetEnemy() {
  IdleTime = app().random().range(kMinIdle, kMaxIdle);
  setState(kIdle);
  SpawnIndex += 1;
  if (SpawnIndex >= int(SpawnPoints.size())) SpawnIndex = 0;
  NavMeshAgent* agent = Agent.get();
  // The agent is off while the transform is set, so that it does not hold the enemy to its old
  // place on the mesh.
  if (agent) agent->setEnabled(false);
  if (Object* key = Key.get()) {
    key->setActive(true);
    key->setPosition(object().position());
  }
  if (Object* spawn = SpawnPoints[size_t(SpawnIndex)].get()) {
    object().setPosition(spawn->position());
    object().setRotation(spawn->rotation());
  }
  if (agent) {
    agent->setEnabled(true);
    agent->isStopped = true;
  }
  if (BoxCollider* t = TrapTrigger.get()) t->setEnabled(true);
}

// ---- Trap ----

void WenmoorTrap::Start() {
  // At rest the killing volume is off; only an activation arms it.
  if (BoxCollider* c = TrapCollider.get()) c->setEnabled(false);
}

void WenmoorTrap::PlayTrap() {
  // Refused until CloseTrap sets AllowTrap again, so activations cannot overlap.
  if (!AllowTrap) return;
  AllowTrap = false;
  TrapPower = true;
  Animator* a = object().get<Animator>();
  if (!a) a = object().getInChildren<Animator>();
  if (a) a->setTrigger("Trap");
  if (BoxCollider* c = TrapCollider.get()) c->setEnabled(true);
  playSound(TrapSound);
  invoke("CloseTrap", TrapActiveTime);
}

void WenmoorTrap::CloseTrap() {
  if (BoxCollider* c = TrapCollider.get()) c->setEnabled(false);
  AllowTrap = true;
}

void WenmoorTrap::OnTriggerEnter(Collider& other) {
  // TrapPower is spent on the first enemy-tagged collider, so one activation kills at most one
  // enemy.
  if (!TrapPower || !other.object().compareTag("enemy")) return;
  TrapPower = false;
  if (WenmoorEnemy* e = other.object().getInParent<WenmoorEnemy>()) e->Die();
}

// ---- Bees ----

void BeeSpawner::Start() {
  BeePositions.clear();
  BeePositions.reserve(Bees.size());
  // An empty entry still gets a placeholder, keeping BeePositions index for index with Bees.
  for (const Ref<Object>& b : Bees) BeePositions.push_back(b ? b->position() : Vec3(0));
}

void BeeSpawner::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  setShown(BeeKeper, true);
  for (size_t i = 0; i < Bees.size() && i < BeePositions.size(); ++i)
    if (Object* b = Bees[i].get()) {
      b->setPosition(BeePositions[i]);
      b->setActive(true);
    }
  playSound(SwarmSound);
}

void BeeSpawner::Update() {
  // A swarm put away by a sting is not cleared: only one whose every bee was shot.
  Object* keeper = BeeKeper.get();
  // Hiding the keeper below makes this test stop later frames, so each release is counted and paid
  // once.
  if (!keeper || !keeper->activeSelf()) return;
  for (const Ref<Object>& b : Bees)
    if (b && b->activeSelf()) return;
  keeper->setActive(false);
  Cleared += 1;
  if (GMC* gc = GC.get())
    if (Reward > 0) gc->AddGem(Reward);
  playSound(ClearedSound);
  if (ClearedSign.get()) {
    setShown(ClearedSign, true);
    invoke("HideCleared", kSignTime);
  }
}

void BeeSpawner::HideCleared() {
  setShown(ClearedSign, false);
}

// The chase starts AllowTime after each switch-on, 2 seconds by default.
void WenmoorBee::OnEnable() {
  invoke("Allow", AllowTime);
}

void WenmoorBee::Allow() {
  AllowMove = true;
}

void WenmoorBee::Update() {
  if (!AllowMove) return;
  Object* player = Player.get();
  if (!player) return;
  const Vec3 target = player->position();
  // Scaled by frame time: at Speed 4 a 0.02 s frame moves the bee 0.08 units.
  object().setPosition(moveTowards(object().position(), target, Speed * world().time().deltaTime));
  object().lookAt(target);
  if (!approxEqual(object().position(), target)) return;
  AllowMove = false;
  object().setActive(false);
  // Done in the same call as hiding the bee: if the parent is the BeeKeper, a last bee hidden
  // under a keeper still shown would pass for a cleared swarm.
  if (Object* swarm = object().parent()) swarm->setActive(false);
  playSound(HitSound);
  if (WenmoorPlayerShooter* s = player->get<WenmoorPlayerShooter>()) s->ResetGame();
}

void WenmoorBee::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Fire")) return;
  // Cleared so that the bee waits out AllowTime again at its next release.
  AllowMove = false;
  object().setActive(false);
}

// ---- Butterfly ----

void wenmoor_butterfly::Start() {
  if (Boundary.size() < 4) {
    app().log().error("wenmoor_butterfly on " + object().path() +
                      ": Boundary needs four entries (x from 0 and 1, z from 2 and 3)");
    setEnabled(false);
    return;
  }
  Random& r = app().random();
  // Must be set before PickTarget, which measures the height band from it.
  InitialHeight = object().position().y;
  Speed = r.range(kMinSpeed, kMaxSpeed);
  object().setLocalScale(Vec3(r.range(0.5f, 1.0f)));
  PickTarget();
}

void wenmoor_butterfly::PickTarget() {
  if (Boundary.size() < 4) return;
  const Object* b[4] = {Boundary[0].get(), Boundary[1].get(), Boundary[2].get(), Boundary[3].get()};
  if (!b[0] || !b[1] || !b[2] || !b[3]) return;
  Random& r = app().random();
  // Orders the bounds first, so the two markers of a pair may be placed either way round.
  auto between = [&r](float a, float c) { return a < c ? r.range(a, c) : r.range(c, a); };
  // Named draws, z first: argument order differs between compilers.
  const float z = between(b[2]->position().z, b[3]->position().z);
  // Starting at y 10 with Height 3, targets lie between 10 and 13.
  const float y = between(InitialHeight, InitialHeight + Height);
  const float x = between(b[0]->position().x, b[1]->position().x);
  Target = Vec3(x, y, z);
  object().lookAt(Target);
}

void wenmoor_butterfly::Update() {
  object().setPosition(moveTowards(object().position(), Target, Speed * world().time().deltaTime));
  if (!approxEqual(object().position(), Target)) return;
  Speed = app().random().range(kMinSpeed, kMaxSpeed);
  PickTarget();
}

void registerWorldCreatures(Registry& r) {
  r.add<WenmoorEnemy>();
  r.add<WenmoorTrap>();
  r.add<BeeSpawner>();
  r.add<WenmoorBee>();
  r.add<wenmoor_butterfly>();
}

}  // namespace gz
