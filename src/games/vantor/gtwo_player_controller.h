// GTwoPlayerController: the Vantor runner's body. It runs where the camera looks and gains
// speed while it runs, is launched over gaps by jump pads and flies to the brick beyond,
// picks up gems, is knocked back by obstacles (unless it touches their weak point first) and
// loses when it falls below the path. Leaving a brick advances the path.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "games/vantor/gtwo_game_controller.h"
#include "vr/plc.h"

namespace gz {

/// The running hands: swings two hand objects while enabled and raises OnStep at every
/// footfall (bound to GTwoStepSound.PlaySound).
class GTwoHandSwing : public Component {
 public:
  Ref<Object> LeftHand;
  Ref<Object> RightHand;
  float StepsPerSecond = 3;
  float Swing = 0.08f;  ///< forward and back reach of a hand, local units
  Event OnStep;
  float phase = 0;

  void Awake() override;
  void Update() override;
  GZ_REFLECT(GTwoHandSwing, Component, LeftHand, RightHand, StepsPerSecond, Swing, OnStep, phase)

 private:
  Vec3 leftRest_{0}, rightRest_{0};
};

class GTwoPlayerController : public PLC {
 public:
  /// Below this height a run is lost.
  static constexpr float kFallHeight = -10;
  /// Running speed never grows past this, units per second.
  static constexpr float kTopSpeed = 6;
  /// Speed gained per second of running.
  static constexpr float kSpeedGrowth = 0.025f;
  /// Speed of the flight to a jump's landing point.
  static constexpr float kFlightSpeed = 12;

  Ref<GTwoGameController> GC;
  Ref<GTwoHandSwing> HandAnimator;  ///< the running hands' animation; on only while running
  Ref<Object> Cam;  ///< empty: the main camera's object
  Ref<Object> RunSound;  ///< sound objects are played and stopped through playSound/stopSound
  float Force = 60;
  float Speed = 3;
  float StartSpeed = 3;
  Ref<Rigidbody> SelfBody;
  bool AllowMove = false;
  Ref<Object> SoundSource;
  std::vector<std::string> Audios;  ///< clip names: 0 gem, 1 obstacle hit, 2 end marker, 3 jump
  Ref<Object> UiPointer;
  bool isJumping = false;
  Vec3 StartPlayerPosition{0};
  float temp_speed = 0;
  Vec3 target{0};
  bool EndPoint = false;
  bool NewLevel = true;
  bool IsSound = true;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void ResetPlayer();
  void StartPlayer();
  void StopPlayer();
  void ResumePlayer();
  void Fly();

  GZ_REFLECT(GTwoPlayerController, PLC, GC, HandAnimator, Cam, RunSound, Force, Speed,
             StartSpeed, SelfBody, AllowMove, SoundSource, Audios, UiPointer, isJumping,
             StartPlayerPosition, temp_speed, target, EndPoint, NewLevel, IsSound, ResetPlayer,
             StartPlayer, StopPlayer, ResumePlayer, Fly)

 private:
  void playClip(size_t i);
  Object* cam();
  void setBody(bool kinematic, bool gravity);
};

/// Plays a footstep; the running animation's step events call PlaySound.
class GTwoStepSound : public Component {
 public:
  Ref<Object> StepSound;
  void PlaySound();
  GZ_REFLECT(GTwoStepSound, Component, StepSound, PlaySound)
};

}  // namespace gz
