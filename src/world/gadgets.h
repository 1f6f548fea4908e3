// The island's gadgets: the ride creature that carries the player along its animated path,
// teleporters, pressure switches and key doors.
#pragma once

#include <string>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace gz {

/// Seats the player on PlayerPoint and plays the ride ("start"); LandPlayer sets it down. The
/// player's capsule is off from the seating to the landing, so the ride alone moves it.
class WenmoorCorki : public Component {
 public:
  Ref<Object> Player;
  Ref<CharacterController> PlayerController;
  Ref<Object> PlayerPoint;
  Ref<Animator> CorkiAnimator;
  Ref<Object> PlayerLandingPoint;
  Ref<AudioSource> RideSound;  ///< optional

  void Start() override;
  void RideCorki();
  void LandPlayer();

  GZ_REFLECT(WenmoorCorki, Component, Player, PlayerController, PlayerPoint, CorkiAnimator,
             PlayerLandingPoint, RideSound, RideCorki, LandPlayer)

 private:
  Ref<Object> rider_home_;  ///< the player's parent before the ride
};

/// On the animated ride object: the end event of the ride clip calls EndofRide.
class corki_animation : public Component {
 public:
  Ref<WenmoorCorki> corki;

  void EndofRide();

  GZ_REFLECT(corki_animation, Component, corki, EndofRide)
};

/// A player that enters is moved to Location.
class WenmoorTeleporter : public Component {
 public:
  Ref<Object> Location;
  Ref<AudioSource> TeleportSound;  ///< optional

  void OnTriggerEnter(Collider& other) override;

  GZ_REFLECT(WenmoorTeleporter, Component, Location, TeleportSound)
};

/// A pressure plate: the first child sinks while a player stands on it; stepping on raises
/// OnPressed.
class SwitchController : public Component {
 public:
  static constexpr float kPressed = 0.1f, kReleased = 0.4f;

  Event OnPressed;
  Ref<AudioSource> ClickSound;  ///< optional

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  GZ_REFLECT(SwitchController, Component, OnPressed, ClickSound)
};

/// A door that opens ("open") once the walker holds KeyRequired keys, else shows that keys
/// are missing ("key").
class DoorController : public Component {
 public:
  int KeyRequired = 3;
  Ref<Animator> animator;
  Ref<AudioSource> DoorSound;  ///< optional

  void DoorExecution();

  GZ_REFLECT(DoorController, Component, KeyRequired, animator, DoorSound, DoorExecution)
};

void registerWorldGadgets(Registry& r);

}  // namespace gz
