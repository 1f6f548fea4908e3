// The park's living things: butterflies that flutter about their flower bed, and clouds that
// drift over the sky and come round again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace gz {

/// Flutters its object in a loose loop about where it started, facing where it flies, with
/// its two wings beating about the body's forward axis.
class GFiveButterfly : public Component {
 public:
  Ref<Object> WingLeft;
  Ref<Object> WingRight;
  float Radius = 1.2f;   ///< metres from the start point, across
  float Speed = 0.9f;    ///< radians of the loop per second
  float FlapRate = 6;    ///< wing beats per second
  float FlapAngle = 50;  ///< degrees, each way
  float Phase = 0;       ///< seconds into the loop at start, so no two fly in step
  void Awake() override;
  void Update() override;
  GZ_REFLECT(GFiveButterfly, Component, WingLeft, WingRight, Radius, Speed, FlapRate, FlapAngle,
             Phase)

 private:
  Vec3 home_{0};
  float t_ = 0;
};

/// Moves its object at Velocity and puts it back Span metres behind its start once it has gone
/// Span metres ahead: far clouds pass over the park without end.
class GFiveDrift : public Component {
 public:
  Vec3 Velocity{0.4f, 0, 0};  ///< m/s
  float Span = 120;           ///< metres each way from the start
  void Awake() override;
  void Update() override;
  GZ_REFLECT(GFiveDrift, Component, Velocity, Span)

 private:
  Vec3 home_{0};
  float travelled_ = 0;
};

}  // namespace gz
