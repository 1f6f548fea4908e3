// The car laps game: a ride without score. The player picks a lap in the lobby by gaze; the
// lap's scenery shows, a countdown with the banner runs, and the car carrying the player plays
// that lap's ride animation with its engine hum until a control in the car leads back to the
// lobby.
//
// GFourGameController is the scene's game master; GFourPlayerController is the car (its
// Animator has the int "lap", the ride to play, and the trigger "end"); BackEvent, on the
// controller's object, leads home on the back key in the flat variant. GFourSeat keeps the
// camera mount on the seat of whichever rig is shown (the lobby's or the car's).
#pragma once

#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "framework/gmc.h"
#include "vr/plc.h"

namespace gz {

class GFourPlayerController : public PLC {
 public:
  /// The "lap" value of a parked car: no ride state matches it.
  static constexpr int kParked = -1;

  Ref<Animator> Car_Animator;  ///< the car's state machine: int "lap", trigger "end"
  Ref<AudioSource> CarSound;   ///< the engine hum, switched on while the car rides
  Ref<AudioSource> Music;      ///< optional; plays through the scene when sound is on
  bool IsSound = true;

  void Awake() override;
  void Start() override;
  /// Rides lap index: "lap" = index; the hum starts when sound is on.
  void StartCar(int index);
  /// Ends the ride: fires "end" and parks "lap"; the hum stops when sound is on.
  void StopCar();
  /// Called by the ride animations at each lap's end; only logs "Restart".
  void Restart();

  GZ_REFLECT(GFourPlayerController, PLC, Car_Animator, CarSound, Music, IsSound, StartCar, StopCar,
             Restart)
};

class GFourGameController : public GMC {
 public:
  Ref<Object> LobbyPlayer;        ///< the lobby's rig, hidden while a lap is chosen
  Ref<Object> LapPlayer;          ///< the rig that rides
  std::vector<Ref<Object>> Laps;  ///< scenery per lap, by lap number
  Ref<Object> LobbyPointer;       ///< gaze pointer, shown once the lobby can be used
  Ref<GFourPlayerController> CarController;
  Ref<Object> CamHolder;  ///< holds the camera; turned in the flat variant
  bool isStartLap = false;
  int LapIndex = 0;

  /// Hides every lap's scenery, the riding rig and the pointer (shown in the scene so that they
  /// are built with it, not when first used), then the master's start.
  void Start() override;
  void StartLevel(int level) override;
  /// End of a countdown: the lobby's pointer, or the chosen lap's ride.
  void StartGame() override;
  /// Lobby control: shows lap index and counts down to its ride.
  void StartLap(int index);
  /// Ride control: back to the lobby.
  void Home();

  GZ_REFLECT(GFourGameController, GMC, LobbyPlayer, LapPlayer, Laps, LobbyPointer, CarController,
             CamHolder, isStartLap, LapIndex, StartLap, Home)

 private:
  Object* lap(int index);
};

/// The back key in the flat variant: home through the controller on this object, on every
/// frame the key is held. In the stereo variant the stereo session's loader handles it.
class BackEvent : public Component {
 public:
  void Update() override;
  GZ_REFLECT(BackEvent, Component)
};

/// On a rig's seat: while shown, Rider (the camera mount) takes the seat's world pose each
/// frame, after the animations have moved the seat.
class GFourSeat : public Component {
 public:
  Ref<Object> Rider;
  void OnEnable() override { follow(); }
  void LateUpdate() override { follow(); }
  GZ_REFLECT(GFourSeat, Component, Rider)

 private:
  void follow();
};

void registerLapsComponents(Registry& r);

}  // namespace gz
