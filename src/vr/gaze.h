// Gaze controls: controls selected by looking at them. The scene keeps a small trigger
// collider (the gaze pointer) on the head's line of sight; a control starts filling when the
// pointer enters its trigger volume and acts when the fill completes. Any collider counts, so
// only the pointer should reach the volumes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "vr/plc.h"

namespace gz {

/// How far the control being looked at has filled, 0..1, for the pointer's reticle.
/// Written by the controls every frame they fill, read and cleared by GazeReticle.
struct GazeFill {
  float fill = 0;
};

/// A gaze button with a fill bar: raises OnSelectSuccess after SelectionTimer seconds of gaze.
class VrUiElement : public Component {
 public:
  Ref<Object> ProgressBar;       ///< shown only while selecting
  Ref<SpriteRenderer> Progress;  ///< the fill; its drawn width shows the progress
  float ProgressLength = 1;      ///< fill width at completion, sprite size units
  float SelectionTimer = 3;      ///< seconds of gaze to select
  bool SelfOff = false;          ///< deactivate this object when selected
  Event OnSelectSuccess;
  bool selecting = false;
  float time_counter = 0;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void Update() override;

  GZ_REFLECT(VrUiElement, Component, ProgressBar, Progress, ProgressLength, SelectionTimer, SelfOff,
             OnSelectSuccess, selecting, time_counter)

 private:
  void setWidth(float w);
};

/// The island's run/stop toggle: fades its icon from black to red while looked at, then stops
/// or restarts the island players (their reflected "Speed" field). Looking away cancels the
/// fill; the toggle goes by whether the player walks at that moment.
class WenmoorUiElement : public Component {
 public:
  Ref<PLC> PC;                 ///< the walking island player, may be empty
  Ref<PLC> PS;                 ///< the gunner island player, may be empty
  float ProgressSpeed = 0.5f;  ///< fill per second; toggles at 1
  Ref<SpriteRenderer> Run;     ///< shown while the player stands
  Ref<SpriteRenderer> Stop;    ///< shown while the player walks
  float progress = 0;
  bool AllowProgress = false;
  float PlayerSpeed = 0;
  bool State = true;  ///< true: the player walks
  Color SpriteColor{0, 0, 0, 1};

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void Update() override;

  GZ_REFLECT(WenmoorUiElement, Component, PC, PS, ProgressSpeed, Run, Stop, progress, AllowProgress,
             PlayerSpeed, State, SpriteColor)

 private:
  SpriteRenderer* current() const { return State ? Stop.get() : Run.get(); }
};

/// Keeps the gaze pointer on the head's line of sight at the first gaze control it meets, so
/// its small trigger reaches controls at any distance; with none ahead it rests at
/// RestDistance. Lives on the pointer object, a child of the head.
class GazePointer : public Component {
 public:
  float RestDistance = 2;  ///< metres ahead when no control is in sight
  float MaxDistance = 40;  ///< metres the gaze reaches
  int GazeLayer = 5;       ///< layer of the gaze controls' volumes
  float Depth = 0.03f;     ///< how far past a control's surface the pointer sits

  void LateUpdate() override;
  GZ_REFLECT(GazePointer, Component, RestDistance, MaxDistance, GazeLayer, Depth)
};

/// The pointer's reticle: a sprite that grows from its base size while a control fills.
class GazeReticle : public Component {
 public:
  Ref<SpriteRenderer> Dot;
  float BaseSize = 0.04f;  ///< world units, idle
  float FullSize = 0.12f;  ///< world units, at a complete fill

  void Awake() override;
  void LateUpdate() override;
  GZ_REFLECT(GazeReticle, Component, Dot, BaseSize, FullSize)
};

/// The float field named "Speed" of a component, or null (the island players carry one).
float* speedField(Component& c);

}  // namespace gz
