// GTwoPlayerController: the Vantor runner's body. It runs where the camera looks and gains
// speed while it runs, is launched over gaps by jump pads and flies to the brick beyond,
// picks up gems, is knocked back by obstacles (unless it touches their weak point first) and
// loses when it falls below the path. Leaving a brick advances the path.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "games/vantor/gtwo_game_controller.h"
#include "vr/plc.h"

namespace gz {

/// Keeps its object on a target's position and, if asked, turns it with the target: the hands
/// ride in front of the view and the sky stays around the player.
class GTwoFollow : public Component {
 public:
  Ref<Object> Target;  ///< empty: the main camera's object
  bool FollowPosition = true;
  bool FollowRotation = true;
  bool KeepHeight = false;  ///< stays at its own height (the sky)
  void LateUpdate() override;
  GZ_REFLECT(GTwoFollow, Component, Target, FollowPosition, FollowRotation, KeepHeight)
};

class GTwoPlayerController : public PLC {
 public:
  /// Below this height a run is lost.
  static constexpr float kFallHeight = -10;
  /// Running speed never grows past this, units per second.
  static constexpr float kTopSpeed = 6;
  /// Speed gained per second of running.
  static constexpr float kSpeedGrowth = 0.025f;
  /// Below this height the player has left the path's surface: the running sound stops.
  static constexpr float kRunSoundHeight = 2;
  /// Speed of the flight to a jump's landing point.
  static constexpr float kFlightSpeed = 12;

  Ref<GTwoGameController> GC;
  Ref<Animation> HandAnimator;  ///< the running hands' animation; on only while running
  Ref<Object> Cam;              ///< empty: the main camera's object
  Ref<AudioSource> RunSound;
  float Force = 60;
  float Speed = 3;
  float StartSpeed = 3;
  Ref<Rigidbody> SelfBody;
  bool AllowMove = false;
  Ref<AudioSource> SoundSource;
  std::vector<ClipRef> Audios;  ///< clip names: 0 gem, 1 obstacle hit, 2 end marker, 3 jump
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

  GZ_REFLECT(GTwoPlayerController, PLC, GC, HandAnimator, Cam, RunSound, Force, Speed, StartSpeed,
             SelfBody, AllowMove, SoundSource, Audios, UiPointer, isJumping, StartPlayerPosition,
             temp_speed, target, EndPoint, NewLevel, IsSound, ResetPlayer, StartPlayer, StopPlayer,
             ResumePlayer, Fly)

 private:
  void playClip(size_t i);
  void stopRunSound();
  Object* cam();
  void setBody(bool kinematic, bool gravity);
};

/// Plays a footstep; the running animation's step events call PlaySound. Silent while the
/// sound setting is off, like every other sound of the game.
class GTwoStepSound : public Component {
 public:
  Ref<AudioSource> StepSound;
  bool IsSound = true;
  void Start() override;
  void PlaySound();
  GZ_REFLECT(GTwoStepSound, Component, StepSound, IsSound, PlaySound)
};

}  // namespace gz
