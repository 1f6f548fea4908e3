#include "vr/gaze.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "vr/plc.h"

namespace gz {

namespace {
void publishFill(App& app, float f) {
  GazeFill& g = app.shared<GazeFill>();
  g.fill = std::max(g.fill, clamp01(f));
}
}  // namespace

void VrUiElement::setWidth(float w) {
  if (SpriteRenderer* s = Progress.get()) s->size.x = w;
}

void VrUiElement::OnTriggerEnter(Collider&) {
  selecting = true;
  setShown(ProgressBar, true);
  setWidth(0);
}

void VrUiElement::OnTriggerExit(Collider&) {
  selecting = false;
  time_counter = 0;
  setShown(ProgressBar, false);
}

void VrUiElement::Update() {
  if (!selecting) return;
  time_counter += world().time().deltaTime;
  setWidth(time_counter * ProgressLength / SelectionTimer);
  publishFill(app(), SelectionTimer > 0 ? time_counter / SelectionTimer : 1);
  if (time_counter >= SelectionTimer) {
    selecting = false;
    time_counter = 0;
    if (SelfOff) object().setActive(false);
    setShown(ProgressBar, false);
    OnSelectSuccess.invoke();
  }
}

float* speedField(Component& c) {
  const FieldInfo* f = c.classInfo().field("Speed");
  return f && f->kind() == FieldKind::Float ? static_cast<float*>(f->in(c)) : nullptr;
}

namespace {

/// The speed of whichever player is set (the gunner's when both are), or null.
float* playerSpeed(const Ref<PLC>& walker, const Ref<PLC>& gunner) {
  float* speed = nullptr;
  for (const Ref<PLC>* p : {&walker, &gunner})
    if (PLC* pl = p->get())
      if (float* s = speedField(*pl)) speed = s;
  return speed;
}

}  // namespace

void WenmoorUiElement::Start() {
  SpriteColor = Color{0, 0, 0, 1};
  if (float* s = playerSpeed(PC, PS)) PlayerSpeed = *s;
  State = true;
}

void WenmoorUiElement::OnTriggerEnter(Collider&) {
  AllowProgress = true;
  progress = 0;
  SpriteColor.r = SpriteColor.g = SpriteColor.b = 0;
  if (SpriteRenderer* s = current()) s->color = Color{0, 0, 0, SpriteColor.a};
}

void WenmoorUiElement::Update() {
  if (!AllowProgress) return;
  progress += ProgressSpeed * world().time().deltaTime;
  SpriteColor.r = progress;
  if (SpriteRenderer* s = current()) s->color = SpriteColor;
  publishFill(app(), progress);
  if (progress >= 1) {
    AllowProgress = false;
    progress = 0;
    // The toggle goes by what the player does now, not by its own last flip: a bee's reset or
    // the boat may have changed the speed since. A player stopped while walking faster than it
    // started (aboard) gets that speed back.
    float* speed = playerSpeed(PC, PS);
    State = speed ? !(*speed > 0) : !State;
    if (!State && speed && *speed > 0) PlayerSpeed = *speed;
    for (const Ref<PLC>* p : {&PC, &PS})
      if (PLC* pl = p->get())
        if (float* s = speedField(*pl)) *s = State ? PlayerSpeed : 0;
  }
}

void WenmoorUiElement::OnTriggerExit(Collider&) {
  // Looking away before the fill completes cancels it: a glance that sweeps over the control
  // (following a key at the feet) must not stop the walk two seconds later.
  AllowProgress = false;
  progress = 0;
  SpriteColor.r = 0;
  SpriteRenderer* run = Run.get();
  SpriteRenderer* stop = Stop.get();
  if (run) run->object().setActive(!State);
  if (stop) stop->object().setActive(State);
  if (SpriteRenderer* s = current()) s->color = SpriteColor;
}

void GazePointer::LateUpdate() {
  Object* head = object().parent();
  if (!head) return;
  RaycastHit hit;
  float d = RestDistance;
  // Triggers are included because the controls' volumes are triggers. Adding Depth to the hit
  // distance puts the pointer just inside the volume, so the two overlap.
  if (physics::raycast(app(), head->position(), head->forward(), hit, MaxDistance,
                       1u << uint32_t(GazeLayer & 31), QueryTriggers::Collide))
    d = hit.distance + Depth;
  object().setLocalPosition(Vec3(0, 0, d));
  // The reticle keeps its apparent size at any distance.
  const float k = RestDistance > 0 ? d / RestDistance : 1;
  // At 6 metres with a rest distance of 2, the scale is 3.
  object().setLocalScale(Vec3(k, k, k));
}

// The shared fill is made with the scene, not in the first frame the pointer shows.
void GazeReticle::Awake() {
  app().shared<GazeFill>();
}

void GazeReticle::LateUpdate() {
  GazeFill& g = app().shared<GazeFill>();
  if (SpriteRenderer* s = Dot.get()) {
    const float d = BaseSize + (FullSize - BaseSize) * g.fill;
    s->size = Vec2(d, d);
  }
  // Cleared after use, so the dot returns to BaseSize on a frame in which no control posts.
  g.fill = 0;
}

}  // namespace gz
