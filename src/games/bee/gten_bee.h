// GTenBee: one bee of the bee game. Placed in the scene, never made or destroyed: a bee near
// enough chases the player, every bee faces the player, and a shot bee is thrown back to a
// random place. One switch, shared by every bee for the life of the process, holds the chase.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace gz {

class App;
class GTenPlayerController;

/// The class-wide state of the bees, kept across scene loads.
struct GTenBeeShared {
  bool AllowMove = false;  ///< all bees move
};

class GTenBee : public Component {
 public:
  /// Only bees nearer than this chase the player, units.
  static constexpr float kChaseRange = 50;
  /// A bee nearer than this has reached the player, units.
  static constexpr float kReach = 0.5f;

  Ref<Object> Player;
  Ref<GTenPlayerController> PC;
  Vec2 MinMaxSpeed{2, 4};  ///< lowest and highest speed, units per second
  Vec2 X{-40, 40};         ///< world x range a shot bee is thrown to
  Vec2 Y{20, 80};
  Vec2 Z{-40, 40};
  float Speed = 0;  ///< drawn from MinMaxSpeed
  /// Added to a shot bee's new speed for every point of the player's score, so that a long run
  /// meets quicker bees; 0 keeps every draw within MinMaxSpeed.
  float SpeedPerPoint = 0;
  float TopSpeed = 1e9f;  ///< the most a shot bee's new speed grows to, units per second

  /// The chase switch of every bee.
  static bool& AllowMove(App& app);

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& c) override;

  GZ_REFLECT_DECLARE(GTenBee, Component)

 private:
  /// A speed in MinMaxSpeed, plus the score's share for a bee thrown back by a hit.
  void drawSpeed(int score = 0);
};

}  // namespace gz
