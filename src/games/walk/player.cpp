#include "games/walk/player.h"

#include "engine/app.h"
#include "games/walk/game.h"

namespace gz {

void GFivePlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GFivePlayerController::Start() {
  if (AudioSource* m = Music.get(); m && IsSound) m->play();
}

void GFivePlayerController::StartGame() {
  walkOn();
  GameRunning = true;
}

void GFivePlayerController::walkOn() {
  // A park without viewpoints has nowhere to go: the walker stands (a draw among none would
  // index past the list).
  if (Points.empty()) return;
  const Object* p = Points[size_t(app().random().range(0, int(Points.size())))].get();
  view_ = p;
  if (NavMeshAgent* a = agent.get(); a && p) a->setDestination(p->position());
}

void GFivePlayerController::Update() {
  const float dt = world().time().deltaTime;
  if (isFlatVariant(app()) && app().input().key("escape")) {
    if (GFiveGameController* gc = GC.get()) gc->ExitGame();
    return;
  }
  NavMeshAgent* a = agent.get();
  if (!GameRunning || !a) return;
  steps(dt);
  if (a->remainingDistance() != 0) return;
  // The agent faces the way it came; at a viewpoint the walker turns slowly to the view.
  if (view_ && TurnSpeed > 0) {
    Object& me = a->object();
    me.setRotation(rotateTowards(me.rotation(), view_->rotation(), TurnSpeed * dt));
  }
  viewTimer += dt;
  if (viewTimer >= ViewTime) {
    viewTimer = 0;
    walkOn();
  }
}

void GFivePlayerController::steps(float dt) {
  const float moved = length(agent->velocity()) * dt;
  if (moved <= 0) {
    stepDistance = 0;  // the first step after a stay sounds a full stride on
    return;
  }
  stepDistance += moved;
  if (stepDistance < StepLength) return;
  stepDistance -= StepLength;
  if (AudioSource* s = Footsteps.get(); s && IsSound) s->play();
}

GZ_REFLECT_DEFINE(GFivePlayerController, GC, Points, agent, ViewTime, viewTimer, GameRunning,
                  IsSound, Footsteps, StepLength, stepDistance, Music, TurnSpeed, StartGame)

}  // namespace gz
