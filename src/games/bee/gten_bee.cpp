/*
 * Flies a bee at the player, ends the run when it arrives and throws it elsewhere when shot.
 * Movement hangs on one switch in the app's shared state: starting or continuing a run sets it,
 * and the bee that reaches the player clears it. Hits and catches go to the player controller,
 * which keeps the score.
 */
#include "games/bee/gten_bee.h"

#include <algorithm>

#include "engine/app.h"
#include "games/bee/gten_player_controller.h"

namespace gz {

bool& GTenBee::AllowMove(App& app) {
  return app.shared<GTenBeeShared>().AllowMove;
}

void GTenBee::drawSpeed(int score) {
  Speed = app().random().range(MinMaxSpeed.x, MinMaxSpeed.y);
  // The outer max keeps the plain draw when TopSpeed lies below it. A draw of 3 with SpeedPerPoint
  // 0.1 and score 20 gives 5, or 4.5 if TopSpeed is 4.5.
  if (score > 0 && SpeedPerPoint > 0)
    Speed = std::max(Speed, std::min(Speed + SpeedPerPoint * float(score), TopSpeed));
}

void GTenBee::Start() {
  drawSpeed();
}

void GTenBee::Update() {
  bool& allow = AllowMove(app());
  if (!allow) return;
  const Object* p = Player.get();
  if (!p) return;
  const Vec3 target = p->position();
  Vec3 at = object().position();
  if (length(target - at) < kChaseRange) {
    at = moveTowards(at, target, Speed * world().time().deltaTime);
    object().setPosition(at);
  }
  // With the bee exactly on the player there is no direction to face, so it keeps its old
  // rotation.
  if (sqrLength(target - at) > 1e-10f) object().setRotation(lookRotation(target - at));
  if (length(target - at) < kReach) {
    allow = false;  // every bee stops, this frame already
    if (GTenPlayerController* pc = PC.get()) pc->GameOver();
  }
}

void GTenBee::OnCollisionEnter(const Collision& c) {
  if (!c.object || !c.object->compareTag("Fire")) return;
  Random& r = app().random();
  // Drawn in this order: x, y, z.
  const float x = r.range(X.x, X.y);
  const float y = r.range(Y.x, Y.y);
  const float z = r.range(Z.x, Z.y);
  object().setPosition(Vec3(x, y, z));
  GTenPlayerController* pc = PC.get();
  // Uses the score before AddScore, so this hit's own point does not yet count towards the speed.
  drawSpeed(pc ? pc->Score : 0);
  if (pc) pc->AddScore();
}

GZ_REFLECT_DEFINE(GTenBee, Player, PC, MinMaxSpeed, X, Y, Z, Speed, SpeedPerPoint, TopSpeed)

}  // namespace gz
