/*
 * Places a model in a random pose and sways it between two limits, and turns a test camera from
 * the keyboard.
 */
#include "games/bee/bee_props.h"

#include "engine/app.h"
#include "engine/core/object.h"

namespace gz {

void EnemyPoser::OnEnable() {
  Random& r = app().random();
  const int pose = r.range(0, 3);
  Speed = r.range(0.5f, 1.5f);
  const float side = pose == 1 ? -SideReach : pose == 2 ? SideReach : 0;
  object().setLocalPosition(Vec3(side, Height, 0));
}

void EnemyPoser::Update() {
  if (!Dynamic) return;
  Vec3 p = object().localPosition();
  p.x += Speed * world().time().deltaTime * Direction;
  object().setLocalPosition(p);
  // Direction is set by the side passed, not negated, so a model still outside after a step keeps
  // heading inward.
  if (p.x > SideReach)
    Direction = -1;
  else if (p.x < -SideReach)
    Direction = 1;
}

void GTTestCamera::Update() {
  if (app().input().key("a"))
    object().rotate(Vec3(0, -power, 0));
  else if (app().input().key("d"))
    object().rotate(Vec3(0, power, 0));
}

}  // namespace gz
