// Small looks of the shooter that the engine has no animation clips for yet: the gun's recoil
// loop and the flyers' wing beat.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"

namespace gz {

/// The gun's firing animation: kicks its object back along -z and swings it home, over and
/// over while playing; at rest it sits at the pose it had when it woke.
class GOneRecoil : public Component {
 public:
  float Distance = 0.06f;  ///< kick length, local units
  float Rate = 12;         ///< kicks per second
  bool playing = false;

  void Awake() override;
  void Update() override;
  bool isPlaying() const { return playing; }
  void Play();
  void Stop();

  GZ_REFLECT(GOneRecoil, Component, Distance, Rate, playing, Play, Stop)

 private:
  Vec3 rest_{0};
  float phase_ = 0;
};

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
