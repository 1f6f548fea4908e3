/*
 * While the shared AllowSpawn switch is on, the spawner adds up frame time and takes a flyer from
 * its pool whenever the delay runs out; the flyer then steers itself at the player until enough
 * bullets or the player's own collider ends it. The difficulty lives in one app-wide
 * GOneDifficulty, which the spawner steps up and flyers read as they move and take hits, so a step
 * also affects those already in the air. Death only swaps a flyer's child objects and turns its
 * collider off, and the object stays in the pool for a later spawn.
 */
#include "games/shooter/enemies.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/audio/audio.h"
#include "games/shooter/player.h"
#include "shared/saved_keys.h"

namespace gz {

// From the first values the speed cap is reached after 10 steps (5 to 10) and the health cap after
// 8 (1 to 5), while the delay needs about 26 (3 s to 0.4 s), so late steps only shorten the delay.
void GOneDifficulty::stepUp() {
  EnemySpeed = std::min(EnemySpeed + 0.5f, kMaxSpeed);
  EnemyHealth = std::min(EnemyHealth + 0.5f, kMaxHealth);
  SpawnDelay = std::max(SpawnDelay - 0.1f, kMinDelay);
}

void GOneDifficulty::resetValues() {
  EnemySpeed = kFirstSpeed;
  EnemyHealth = kFirstHealth;
  SpawnDelay = kFirstDelay;
}

GOneDifficulty& GOneEnemySpawner::difficulty(App& app) {
  return app.shared<GOneDifficulty>();
}

void GOneEnemySpawner::Awake() {
  // A negative size is raised to 0 first, because the cast to size_t would turn it into a huge
  // count.
  Enemies.reset(Enemy, size_t(std::max(MaxCacheSize, 0)));
}

void GOneEnemySpawner::Start() {
  // Every flyer is made now, switched off, so that play never instantiates. CacheCounter
  // still counts the spawns that would have made one. (A pool already in use is left to fill
  // as it goes: prewarming it would hand out its oldest flyer next.)
  if (Enemies.size() == 0) Enemies.prewarm(world());
  for (size_t i = 0; i < Enemies.size(); ++i)
    if (Object* o = Enemies.at(i))
      if (GOneEnemy* e = o->get<GOneEnemy>()) e->Player = Player;
}

void GOneEnemySpawner::OnDestroy() {
  // The switch outlives the scene, so it is turned off here; left on, the next shooter scene would
  // spawn before its start button is pressed.
  difficulty(app()).AllowSpawn = false;
}

void GOneEnemySpawner::SetSpawnPermission(bool permission) {
  difficulty(app()).AllowSpawn = permission;
}

void GOneEnemySpawner::Update() {
  const GOneDifficulty& d = difficulty(app());
  if (!d.AllowSpawn) return;
  DelayCounter += world().time().deltaTime;
  if (DelayCounter < d.SpawnDelay) return;
  // Time past the delay is dropped, not carried over, so a long frame gives one spawn and not
  // several. The counter also restarts when Spawn fails, which puts the next try a full delay
  // later.
  DelayCounter = 0;
  Spawn();
}

void GOneEnemySpawner::Spawn() {
  if (SpawnPoints.empty()) return;
  Random& rnd = app().random();
  const Object* point = SpawnPoints[size_t(rnd.range(0, int(SpawnPoints.size())))].get();
  const Vec3 at = point ? point->position() : object().position();
  const bool filling = CacheCounter < MaxCacheSize;
  // The next flyer of the pool: the oldest one once every flyer has been out.
  Object* o = Enemies.take(world(), at, object().rotation());
  GOneEnemy* e = o ? o->get<GOneEnemy>() : nullptr;
  if (!e) {
    app().log().error("GOneEnemySpawner: template \"" + Enemy + "\" gives no GOneEnemy");
    return;
  }
  EnemyCounter += 1;
  if (filling) {
    e->Player = Player;
    ++CacheCounter;
  } else {
    e->ResetEnemy(at);
    const int r = rnd.range(0, 100);
    // A reused flyer brings a gem on 9 of the 100 rolls. The second test makes one certain at the
    // first reuse: EnemyCounter starts at 1, so with a pool of 20 the 21st spawn brings it to 22,
    // which is MaxCacheSize + 2.
    if ((r >= 61 && r <= 69) || EnemyCounter == float(MaxCacheSize + 2)) showGem();
  }
  // As the count starts at 1, the first step comes with the 9th spawn (counter 10), the next with
  // the 19th.
  if (std::fmod(EnemyCounter, 10.0f) == 0) difficulty(app()).stepUp();
}

void GOneEnemySpawner::showGem() {
  // The draw may pick a gem that is already showing, and then nothing new appears.
  const int n = std::min(int(Gems.size()), 3);
  if (n == 0) return;
  setShown(Gems[size_t(app().random().range(0, n))].get(), true);
}

void GOneEnemySpawner::CloseAllEnemy() {
  for (size_t i = 0; i < Enemies.size(); ++i)
    if (Object* o = Enemies.at(i))
      if (GOneEnemy* e = o->get<GOneEnemy>()) e->Die();
}

void GOneEnemy::Start() {
  // A stored 0 means sound on; any other value mutes.
  IsSound = app().prefs().getInt(saved::SOUND_SETTINGS) == 0;
  if (IsSound) return;
  setShown(BatSound, false);
  // The death effect's bang is silenced with the flight sound.
  std::vector<AudioSource*> sources;
  object().getAllInChildren(sources, true);
  for (AudioSource* a : sources) a->mute = true;
}

void GOneEnemy::Update() {
  if (!SelfActive) return;
  const Object* p = Player.get();
  if (!p) return;
  Object& o = object();
  const Vec3 target = p->position();
  o.lookAt(target);
  o.setPosition(
      moveTowards(o.position(), target,
                  GOneEnemySpawner::difficulty(app()).EnemySpeed * world().time().deltaTime));
}

void GOneEnemy::ResetEnemy(const Vec3& position) {
  Object& o = object();
  o.setActive(true);
  o.setPosition(position);
  SelfActive = true;
  setShown(o.child(0), true);
  setShown(o.child(1), false);
  // A switch-off still pending from the last death would otherwise disable the revived flyer's
  // collider at the next physics step.
  colliderOffDue_ = false;
  if (Collider* c = SelfCollider.get()) c->setEnabled(true);
  DamageTaken = 0;
}

void GOneEnemy::Die() {
  SelfActive = false;
  Object& o = object();
  // The template's child order matters here and in ResetEnemy: child 0 is the body, child 1 the
  // death effect.
  setShown(o.child(0), false);
  setShown(o.child(1), true);
  if (inContact_)
    colliderOffDue_ = true;
  else if (Collider* c = SelfCollider.get())
    c->setEnabled(false);
}

void GOneEnemy::FixedUpdate() {
  if (!colliderOffDue_) return;
  colliderOffDue_ = false;
  if (Collider* c = SelfCollider.get()) c->setEnabled(false);
}

void GOneEnemy::OnCollisionEnter(const Collision& c) {
  // The collider can stay on until the next physics step after a death, so SelfActive keeps a
  // second bullet from scoring the same flyer twice.
  if (!SelfActive || !c.object || !c.object->compareTag("Fire")) return;
  DamageTaken += 1;
  // Hits are whole but health grows by halves: at 1.5 the first hit is not enough and the second
  // kills, just as at 2.
  if (DamageTaken < GOneEnemySpawner::difficulty(app()).EnemyHealth) return;
  inContact_ = true;
  Die();
  inContact_ = false;
  if (Object* p = Player.get())
    if (GOnePlayerController* pc = p->get<GOnePlayerController>()) pc->DoScore();
}

void GOneEnemy::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  app().log().info("Kill");
  if (Object* p = Player.get())
    if (GOnePlayerController* pc = p->get<GOnePlayerController>()) pc->GameOver();
  // GameOver closes the flyers that exist; this stops new ones until a start, continue or restart
  // turns the switch on again.
  GOneEnemySpawner::difficulty(app()).AllowSpawn = false;
  inContact_ = true;
  Die();
  inContact_ = false;
}

}  // namespace gz
