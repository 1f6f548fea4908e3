// Two small components of the bee game: a random pose and sway for a model (EnemyPoser) and
// keyboard turning for trying a scene on the desktop (GTTestCamera).
#pragma once

#include "engine/core/component.h"

namespace gz {

class EnemyPoser : public Component {
 public:
  float Height = 0;
  float SideReach = 0;
  bool Dynamic = false;  ///< sways from side to side
  float Speed = 1;       ///< drawn in [0.5, 1.5] each time the object is shown
  float Direction = 1;

  /// Picks one of three poses (centre, left, right, all Height up) and a sway speed.
  void OnEnable() override;
  void Update() override;
  GZ_REFLECT(EnemyPoser, Component, Height, SideReach, Dynamic, Speed, Direction)
};

class GTTestCamera : public Component {
 public:
  float power = 1;  ///< degrees per frame

  /// "a" turns left about the object's own up axis, else "d" turns right.
  void Update() override;
  GZ_REFLECT(GTTestCamera, Component, power)
};

}  // namespace gz
