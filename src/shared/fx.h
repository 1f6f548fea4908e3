// Small looks of the shooter: the flyers' wing beat, one-shot effects, a gun mount that turns
// with the head.
#pragma once

#include "engine/anim/anim.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"

namespace gz {

/// A wing beat: swings its object about its local z axis between -Angle and +Angle degrees
/// (the right wing uses a negative Angle), Rate beats a second.
class GOneFlap : public Component {
 public:
  float Angle = 35;
  float Rate = 4;
  float Phase = 0;  ///< seconds into the beat at start, so flyers do not beat in step

  void Awake() override;
  void Update() override;
  GZ_REFLECT(GOneFlap, Component, Angle, Rate, Phase)

 private:
  Quat rest_ = identityQuat();
  float t_ = 0;
};

/// A one-shot effect (death puff, bullet spark): every time its object is shown, the particle
/// system on it starts afresh with a burst of Count particles.
class GOneBurst : public Component {
 public:
  int Count = 20;
  void OnEnable() override;
  GZ_REFLECT(GOneBurst, Component, Count)
};

/// Keeps its object turned to the heading (yaw only) of the head, easing there, so that a gun
/// on it stays at the same place in view wherever the player looks round.
class GOneHeadFollow : public Component {
 public:
  Ref<Object> Target;  ///< the head; empty: the main camera
  float Ease = 8;      ///< per second

  void LateUpdate() override;
  GZ_REFLECT(GOneHeadFollow, Component, Target, Ease)
};

/// The head the player sees with: target when set, else the main camera's object (found once
/// and kept in target).
Object* headOr(App& app, Ref<Object>& target);

}  // namespace gz
