// The rhythm box game's boxes: KelmitSpawner sends red, blue and black boxes down two lanes
// from a ring of pooled boxes, KelmitMover carries each box (and the gem) towards the player,
// BeatScoreCutter charges for the boxes that get past, and GThreeGemSpawner sends the gem now
// and then.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace gz {

class App;
class GThreePlayerController;

/// The spawner's class-wide values: one set per process, kept across scene loads.
struct KelmitShared {
  bool AllowMove = false;  ///< boxes move
  float Speed = 10;        ///< box speed, units per second; copied from KelmitSpeed every frame
};

class KelmitSpawner : public Component {
 public:
  /// Material slots of KelmitMats.
  enum : int { kRed = 0, kBlue = 1, kBlack = 2 };
  /// Draws are integers in [0, kDraw).
  static constexpr int kDraw = 100;

  std::vector<std::string> KelmitMats;  ///< shared materials: 0 red, 1 blue, 2 black
  std::vector<Ref<Object>> Kelmites;    ///< every box, in ring order (made from Kelmit)
  bool AllowSpawm = true;               ///< spawning switch
  std::vector<Vec3> SpawnPoints;        ///< lane starts: 0 red boxes, 1 blue boxes
  float KelmitSpeed = 10;               ///< box speed
  float SpawnGap = 1;                   ///< distance travelled between spawn events
  int BlackChance = 0;                  ///< percent chance of a black box
  float Gaptracker = 0;                 ///< distance travelled since the last spawn event
  std::string Kelmit = "GThreeBox";     ///< template of every box
  int KelmitCount = 24;                 ///< boxes in the ring
  /// An optional ramp of BlackChance (the shipped scenes keep it off, so the scene's chance
  /// holds): spawn events per step up of one percent (0: no ramp).
  int RampEvery = 0;
  int MaxBlackChance = 0;  ///< where the ramp stops
  int SpawnEvents = 0;     ///< spawn events since the last restart
  ObjectPool Boxes;        ///< the ring: the oldest box is reused whatever its state

  /// The class-wide values of app.
  static KelmitShared& shared(App& app);

  void Awake() override;
  void Update() override;
  /// Hides every box and stops them.
  void Reset();
  void StartMoving();
  void StopMoving();
  void SetSpawn(bool spawn);
  /// A new run: BlackChance back to where it was before the ramp's steps.
  void RestartRamp();
  /// One spawn event now (what Update runs once SpawnGap has been travelled).
  void Spawn();

  GZ_REFLECT(KelmitSpawner, Component, KelmitMats, Kelmites, AllowSpawm, SpawnPoints, KelmitSpeed,
             SpawnGap, BlackChance, Gaptracker, Kelmit, KelmitCount, RampEvery, MaxBlackChance,
             SpawnEvents, Reset, StartMoving, StopMoving, SetSpawn, RestartRamp, Spawn)

 private:
  void place(int lane, bool black);
  int rampSteps_ = 0;  ///< steps the ramp has added since the last restart
};

/// Moves its object along the world's -z axis at the spawner's Speed while boxes move.
class KelmitMover : public Component {
 public:
  void Update() override;
  GZ_REFLECT(KelmitMover, Component)
};

/// A trigger volume behind the player: a red or blue box reaching it costs 5 points, the gem
/// is hidden, a black box costs nothing.
class BeatScoreCutter : public Component {
 public:
  static constexpr int kMissCost = 5;
  Ref<GThreePlayerController> PC;
  Ref<ParticleSystem> Minus;

  void OnTriggerEnter(Collider& other) override;

  GZ_REFLECT_DECLARE(BeatScoreCutter, Component)
};

/// Shows the gem at its start position every 30 to 100 seconds, whatever the game does.
class GThreeGemSpawner : public Component {
 public:
  static constexpr float kMinGap = 30, kMaxGap = 100;
  Ref<Object> Gem;  ///< tagged "gem"; it carries its own mover
  Vec3 GemPosition{0};
  float SpawnGap = 0;  ///< seconds until the next gem
  float Timer = 0;

  void Start() override;
  void Update() override;
  GZ_REFLECT(GThreeGemSpawner, Component, Gem, GemPosition, SpawnGap, Timer)
};

}  // namespace gz
