// The shooter benchmark: the physics load of the gaze shooter game. Twenty kinematic enemies,
// each a trigger box, fly at the player from 30 units and start again when they reach the
// player or are shot; a pool of 25 small fast bullet bodies is fired at 10 shots a second and
// each bullet is put away 1 s after firing; the player is a character controller that strafes
// on the ground; a gaze ray goes out every 1/3 s. 50 physics steps a second under 60 fps frames.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/bench.h"
#include "app/boot.h"
#include "engine/physics/physics.h"

namespace gz {

namespace {

constexpr int kEnemies = 20;
constexpr int kBullets = 25;
constexpr float kSpawnDistance = 30;
constexpr float kEnemySpeed = 8;
constexpr int kEnemyLayer = 8;

struct ShooterCounts {
  long arrivals = 0, kills = 0, shots = 0, rays = 0, rayHits = 0;
};

Vec3 aroundPlayer(App& app, const Vec3& player) {
  const float a = app.random().range(0.0f, 2 * kPi);
  return player + Vec3(std::cos(a) * kSpawnDistance, 0.8f, std::sin(a) * kSpawnDistance);
}

class BenchEnemy : public Component {
 public:
  Object* player = nullptr;
  ShooterCounts* counts = nullptr;
  void Update() override {
    Object& o = object();
    o.setPosition(
        moveTowards(o.position(), player->position(), kEnemySpeed * world().time().deltaTime));
  }
  void OnTriggerEnter(Collider& other) override {
    if (other.object().compareTag("Player"))
      ++counts->arrivals;
    else if (other.object().compareTag("Fire"))
      ++counts->kills;
    else
      return;
    respawn();
  }
  void respawn() { object().setPosition(aroundPlayer(app(), player->position())); }
  static void reflect(ClassBuilder<BenchEnemy>&) {}
};

class BenchBullet : public Component {
 public:
  Rigidbody* body = nullptr;
  SphereCollider* collider = nullptr;
  float force = 200;  // one step of it takes the 0.1 kg bullet to 40 m/s
  void Fire() {
    collider->setEnabled(true);
    body->setVelocity(Vec3(0));
    body->addForce(object().forward() * force, ForceMode::Force);
    invoke("Die", 1);
  }
  void Die() {
    collider->setEnabled(false);
    body->setVelocity(Vec3(0));
    body->setAngularVelocity(Vec3(0));
  }
  void OnTriggerEnter(Collider& other) override {
    if (other.object().compareTag("enemy")) Die();
  }
  static void reflect(ClassBuilder<BenchBullet>& c) { c.op("Die", &BenchBullet::Die); }
};

class BenchGunner : public Component {
 public:
  CharacterController* cc = nullptr;
  BenchBullet* bullets[kBullets] = {};
  Object* enemies[kEnemies] = {};
  ShooterCounts* counts = nullptr;
  int next = 0;
  float timer = 0, raytimer = 0, clock = 0;
  void Update() override {
    const float dt = world().time().deltaTime;
    clock += dt;
    const Vec3 strafe(std::cos(clock) * 2, -9.81f, 0);
    cc->move(strafe * dt);
    timer += dt;
    if (timer < 0.1f) return;
    timer = 0;
    // Fire the oldest bullet of the pool at one of the enemies.
    BenchBullet* b = bullets[next];
    next = (next + 1) % kBullets;
    Object& bo = b->object();
    const Vec3 target = enemies[counts->shots % (kEnemies / 2)]->position();  // the others arrive
    const Vec3 from = object().position() + Vec3(0, 0.5f, 0);
    const Vec3 muzzle = from + normalizeSafe(target - from) * 1.0f;  // out in front of the capsule
    bo.setPosition(muzzle);
    bo.setRotation(lookRotation(target - muzzle));
    b->Fire();
    ++counts->shots;
  }
  void FixedUpdate() override {
    raytimer += world().time().deltaTime;
    if (raytimer < 1.0f / 3) return;
    raytimer = 0;
    RaycastHit hit;
    ++counts->rays;
    const Vec3 from = object().position();
    if (PhysicsWorld::of(app()).raycast(from, enemies[0]->position() - from, hit, kRayUnlimited,
                                        1u << kEnemyLayer, QueryTriggers::Collide))
      ++counts->rayHits;
  }
  static void reflect(ClassBuilder<BenchGunner>&) {}
};

}  // namespace

BenchResult benchShooter() {
  constexpr long kWarmup = 300, kFrames = 3000;
  BenchResult r;
  ShooterCounts counts;
  {
    auto app = makeApp(benchOptions("shooter"));
    Registry& reg = app->registry();
    reg.add<BenchEnemy, Component>("BenchShooterEnemy");
    reg.add<BenchBullet, Component>("BenchShooterBullet");
    reg.add<BenchGunner, Component>("BenchShooterGunner");
    World& w = app->world();
    w.frameTimer().setStep(0.02f);
    w.beginConstruct();

    Object* ground = w.create("Ground");
    ground->add<BoxCollider>()->size = Vec3(200, 1, 200);
    ground->setPosition(Vec3(0, -0.5f, 0));

    Object* player = w.create("Player");
    player->setTag("Player");
    player->setPosition(Vec3(0, 1.03f, 0));
    auto* gunner = player->add<BenchGunner>();
    gunner->cc = player->add<CharacterController>();
    gunner->counts = &counts;

    for (int i = 0; i < kEnemies; ++i) {
      Object* e = w.create("Enemy" + std::to_string(i));
      e->setTag("enemy");
      e->setLayer(kEnemyLayer);
      e->setPosition(aroundPlayer(*app, player->position()));
      e->add<Rigidbody>()->isKinematic = true;
      auto* box = e->add<BoxCollider>();
      box->size = Vec3(1, 1, 1);
      box->isTrigger = true;
      auto* enemy = e->add<BenchEnemy>();
      enemy->player = player;
      enemy->counts = &counts;
      gunner->enemies[i] = e;
    }
    for (int i = 0; i < kBullets; ++i) {
      Object* b = w.create("Bullet" + std::to_string(i));
      b->setTag("Fire");
      b->setPosition(Vec3(float(i), -10, 0));  // put away below the ground until fired
      auto* bullet = b->add<BenchBullet>();
      bullet->body = b->add<Rigidbody>();
      bullet->body->mass = 0.1f;
      bullet->body->useGravity = false;
      bullet->body->freezeRotation = true;
      bullet->collider = b->add<SphereCollider>();
      bullet->collider->radius = 0.1f;
      bullet->collider->setEnabled(false);
      gunner->bullets[i] = bullet;
    }
    w.endConstruct();

    for (long i = 0; i < kWarmup; ++i) app->frame(1.0f / 60);
    const ShooterCounts before = counts;
    r = measureFrames("shooter", kFrames, [&] { app->frame(1.0f / 60); });
    char buf[160];
    std::snprintf(buf, sizeof buf, "shots=%ld kills=%ld arrivals=%ld rays=%ld ray_hits=%ld",
                  counts.shots - before.shots, counts.kills - before.kills,
                  counts.arrivals - before.arrivals, counts.rays - before.rays,
                  counts.rayHits - before.rayHits);
    r.extra = buf;
  }
  removeBenchScratch("shooter");
  return r;
}

}  // namespace gz
