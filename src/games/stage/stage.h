// The endless stage of the flight game: nine square cells of 100 x 100 units, three by three
// around the craft. GameSixCellController gives one cell a fresh random layout of its pillars
// and its ring; the grid itself and its rotation live in GSixGameController. six_worker plays a
// decoration's animation every 5 to 8 seconds.
#pragma once

#include <vector>

#include "engine/anim/anim.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace gz {

class GameSixCellController : public Component {
 public:
  /// Odds of a shown ring: a draw over 0..99 at or above this.
  static constexpr int kRingDraw = 81;

  std::vector<Ref<Object>> Pillers;  ///< the obstacles, tagged "enemy"
  Ref<Object> Ring;                  ///< the pickup, its trigger tagged "gem"

  void Start() override { ResetCell(); }
  /// A new random layout in the cell's local box: the ring (about one cell in five) and every
  /// pillar's place and cross-section. Lengths along local z stay as the template made them.
  void ResetCell();

  /// Keeps the take-off clear: a pillar of this cell standing in the box of halfWidth either side
  /// of the line from `from` along world forward for `length` gets a new x in its layout range
  /// (as ResetCell draws it), so no flight ends before a newcomer has had time to steer.
  void ClearTakeOff(const Vec3& from, float length, float halfWidth);

  GZ_REFLECT(GameSixCellController, Component, Pillers, Ring, ResetCell)
};

class six_worker : public Component {
 public:
  Ref<Animation> anim;
  float delay = 5;    ///< seconds until the next play
  float counter = 0;  ///< seconds since the last play

  void Start() override;
  void Update() override;
  GZ_REFLECT(six_worker, Component, anim, delay, counter)
};

}  // namespace gz
