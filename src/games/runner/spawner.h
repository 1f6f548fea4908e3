// The runner's track: GSevenSpawner sends obstacles and gems down two lanes from fixed pools,
// one spawn every SpawnGap units of travel, and GSevenMover carries each of them towards the
// runner. GSevenPace can quicken the track as the score grows (the shipped scenes keep the
// track at its fixed MoveSpeed).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"

namespace gz {

class App;
class GSevenPlayerController;

/// The spawner's class-wide values: one set per process, kept across scene loads.
struct GSevenSpawnerShared {
  bool AllowMove = false;  ///< movers move only while this is set
  float Speed = 10;        ///< speed of every mover, units per second
};

class GSevenSpawner : public Component {
 public:
  /// Out of 100 draws, how many are a lone obstacle; the rest are an obstacle and a gem.
  static constexpr int kLoneObstacle = 90;

  std::vector<Ref<Object>> Obstacles;       ///< the obstacle pool's objects, in pool order
  std::vector<Ref<Object>> Diamonds;        ///< the gem pool's objects, in pool order
  std::vector<Ref<Object>> SpawnPoints;     ///< the two lane starts
  std::string Obstacle = "GSevenObstacle";  ///< template of every obstacle
  int ObstacleCount = 8;                    ///< obstacles in the pool
  std::string Diamond = "GSevenGem";        ///< template of every gem
  int DiamondCount = 3;                     ///< gems in the pool
  Ref<Object> PoolParent;                   ///< where the pooled objects live; empty: scene root
  bool AllowSpawm = true;                   ///< spawning switch
  float MoveSpeed = 10;                     ///< the speed given to Speed
  float SpawnGap = 1;                       ///< travel between two spawns, units
  float Gaptracker = 0;                     ///< travel since the last spawn
  ObjectPool Knifes;                        ///< obstacle rotation, oldest reused first
  ObjectPool Gems;                          ///< gem rotation, oldest reused first

  /// The class-wide AllowMove and Speed of app.
  static GSevenSpawnerShared& classWide(App& app);

  /// Fills both pools with hidden objects, so that play never instantiates.
  void Awake() override;
  void Update() override;
  void StartMoving();
  void StopMoving();
  void SetSpawn(bool spawn);
  /// Hides every pooled object and stops every mover.
  void Reset();
  /// One spawn now, from one draw: a lone obstacle, or an obstacle and a gem side by side.
  void Spawn();

  GZ_REFLECT(GSevenSpawner, Component, Obstacles, Diamonds, SpawnPoints, Obstacle, ObstacleCount,
             Diamond, DiamondCount, PoolParent, AllowSpawm, MoveSpeed, SpawnGap, Gaptracker,
             StartMoving, StopMoving, SetSpawn, Reset)

 private:
  void place(ObjectPool& pool, int lane);
  static void fill(App& app, ObjectPool& pool, const std::string& name, int count, Object* parent,
                   std::vector<Ref<Object>>& list);
};

/// Moves its object along world back (-z) at the spawner's class-wide Speed while AllowMove.
class GSevenMover : public Component {
 public:
  void Update() override;
  GZ_REFLECT(GSevenMover, Component)
};

/// Turns its object about world up while the movers move (a gem catching the light).
class GSevenSpin : public Component {
 public:
  float DegreesPerSecond = 120;
  void Update() override;
  GZ_REFLECT(GSevenSpin, Component, DegreesPerSecond)
};

/// An optional ramp: raises the spawner's MoveSpeed with the player's score, from StartSpeed up
/// to TopSpeed, so a run gets harder the longer it lasts; a new run (score 0) starts slow again.
/// With SpeedPerPoint 0 (the default) it leaves MoveSpeed alone, so the score stays twice the
/// distance at the scene's fixed speed.
class GSevenPace : public Component {
 public:
  Ref<GSevenSpawner> Spawner;
  Ref<GSevenPlayerController> Player;
  float StartSpeed = 10;    ///< units per second at score 0
  float TopSpeed = 20;      ///< never faster than this
  float SpeedPerPoint = 0;  ///< added per point of score; 0: no ramp

  void Update() override;

  GZ_REFLECT_DECLARE(GSevenPace, Component)
};

}  // namespace gz
