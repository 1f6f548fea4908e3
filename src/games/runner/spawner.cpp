/*
 * Measures travel as speed times frame time and, once it passes SpawnGap, takes objects from the
 * pools and puts them at the lane starts. Speed and AllowMove are shared through the app, so
 * movers and spinning gems follow the spawner without a reference to it. Awake has to fill the
 * pools before play starts.
 */
#include "games/runner/spawner.h"

#include <algorithm>

#include "engine/app.h"
#include "games/runner/player.h"

namespace gz {

GSevenSpawnerShared& GSevenSpawner::classWide(App& app) {
  return app.shared<GSevenSpawnerShared>();
}

void GSevenSpawner::fill(App& app, ObjectPool& pool, const std::string& name, int count,
                         Object* parent, std::vector<Ref<Object>>& list) {
  // A negative count becomes 0 here; cast straight to size_t it would ask for a huge pool.
  pool.reset(name, size_t(std::max(count, 0)), parent);
  pool.prewarm(app.world());
  list.clear();
  for (size_t i = 0; i < pool.size(); ++i) list.emplace_back(pool.at(i));
  if (pool.size() == 0 && count > 0)
    app.log().error("GSevenSpawner: template \"" + name + "\" gives nothing to pool");
}

void GSevenSpawner::Awake() {
  Object* parent = PoolParent.get();
  fill(app(), Knifes, Obstacle, ObstacleCount, parent, Obstacles);
  fill(app(), Gems, Diamond, DiamondCount, parent, Diamonds);
}

void GSevenSpawner::Update() {
  GSevenSpawnerShared& shared = classWide(app());
  // Copied before the spawning switch is tested, so movers follow MoveSpeed even with spawning
  // off.
  shared.Speed = MoveSpeed;
  if (!AllowSpawm) return;
  Gaptracker += shared.Speed * world().time().deltaTime;
  if (!(Gaptracker > SpawnGap)) return;
  // The overshoot is dropped: at speed 10 with 0.03 s frames, travel reads 0.3, 0.6, 0.9, 1.2, so
  // a gap of 1 spawns on the fourth frame and restarts from 0, not 0.2.
  Gaptracker = 0;
  Spawn();
}

void GSevenSpawner::Spawn() {
  Random& rnd = app().random();
  const int r = rnd.range(0, 100);
  // Draws 0 to 89 give a lone obstacle, 90 to 99 a pair.
  if (r < kLoneObstacle) {
    place(Knifes, rnd.range(0, 100) < 50 ? 0 : 1);
    return;
  }
  // Side by side: the gem always takes the lane the obstacle left free.
  const int obstacleLane = rnd.range(0, 100) < 50 ? 0 : 1;
  place(Knifes, obstacleLane);
  place(Gems, 1 - obstacleLane);
}

void GSevenSpawner::place(ObjectPool& pool, int lane) {
  if (size_t(lane) >= SpawnPoints.size()) return;
  const Object* point = SpawnPoints[size_t(lane)].get();
  if (!point) return;
  // Full from Awake, so this reuses the oldest object, in view or not.
  pool.take(world(), point->position(), point->rotation());
}

void GSevenSpawner::StartMoving() {
  classWide(app()).AllowMove = true;
}

void GSevenSpawner::StopMoving() {
  classWide(app()).AllowMove = false;
}

void GSevenSpawner::SetSpawn(bool spawn) {
  AllowSpawm = spawn;
}

void GSevenSpawner::Reset() {
  for (const Ref<Object>& o : Obstacles) setShown(o, false);
  for (const Ref<Object>& o : Diamonds) setShown(o, false);
  StopMoving();
}

void GSevenMover::Update() {
  const GSevenSpawnerShared& shared = GSevenSpawner::classWide(app());
  if (!shared.AllowMove) return;
  Object& o = object();
  o.setPosition(o.position() + Vec3(0, 0, -1) * (shared.Speed * world().time().deltaTime));
}

void GSevenSpin::Update() {
  if (!GSevenSpawner::classWide(app()).AllowMove) return;
  Object& o = object();
  o.setRotation(angleAxis(DegreesPerSecond * world().time().deltaTime, kUp) * o.rotation());
}

void GSevenPace::Update() {
  GSevenSpawner* s = Spawner.get();
  const GSevenPlayerController* p = Player.get();
  if (!s || !p || SpeedPerPoint == 0) return;  // no ramp: the scene's MoveSpeed holds
  // With StartSpeed 10, TopSpeed 20 and 0.05 per point, score 100 gives 15, while score 300 would
  // give 25 and is held at 20.
  s->MoveSpeed = std::min(TopSpeed, StartSpeed + float(p->Score) * SpeedPerPoint);
}

GZ_REFLECT_DEFINE(GSevenPace, Spawner, Player, StartSpeed, TopSpeed, SpeedPerPoint)

}  // namespace gz
