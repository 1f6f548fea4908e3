/*
 * Switches the scene between a lobby and a ride, and drives the car's animator. Both the scene's
 * opening countdown and the one before a lap end in StartGame, and isStartLap tells it which of
 * the two has finished. StartLap stores the lap and sets that flag, StartGame then sends the car
 * off, and Home clears the flag and brings the lobby back.
 */
#include "games/laps/laps.h"

#include "engine/app.h"

namespace gz {

void GFourPlayerController::Awake() {
  InitializeVrCam();
  IsSound = GetSoundSetting();
}

void GFourPlayerController::Start() {
  // The machine starts with "lap" 0, which is a ride: park it until a ride is asked for.
  if (Animator* a = Car_Animator.get()) a->setInteger("lap", kParked);
  if (AudioSource* m = Music.get(); m && IsSound) m->play();
}

void GFourPlayerController::StartCar(int index) {
  if (Animator* a = Car_Animator.get()) a->setInteger("lap", index);
  if (IsSound)
    if (AudioSource* s = CarSound.get()) s->play();
}

void GFourPlayerController::StopCar() {
  if (Animator* a = Car_Animator.get()) {
    // The trigger ends the ride that is playing, while the integer decides what may play next, so
    // both are needed.
    a->setTrigger("end");
    // "lap" keeps its value otherwise, and the parked car would ride the same lap again.
    a->setInteger("lap", kParked);
  }
  if (IsSound)
    if (AudioSource* s = CarSound.get()) s->stop();
}

void GFourPlayerController::Restart() {
  app().log().info("Restart");
}

void GFourGameController::Start() {
  for (Ref<Object>& l : Laps) setShown(l, false);
  setShown(LapPlayer, false);
  setShown(LobbyPointer, false);  // until the first countdown ends
  GMC::Start();
}

void GFourGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
}

void GFourGameController::StartGame() {
  // The opening countdown has no lap chosen yet, so it only hands the player the gaze pointer.
  if (!isStartLap) {
    setShown(LobbyPointer, true);
    return;
  }
  // StartLap sets the holder to 0 degrees for the countdown; the ride itself is viewed turned by
  // 180.
  if (flatVariant())
    if (Object* h = CamHolder.get()) h->setLocalEulerAngles(Vec3(0, 180, 0));
  if (GFourPlayerController* car = CarController.get()) car->StartCar(LapIndex);
}

Object* GFourGameController::lap(int index) {
  // A lap number outside the list gives null, so a lap without scenery can still be ridden.
  return index >= 0 && size_t(index) < Laps.size() ? Laps[size_t(index)].get() : nullptr;
}

void GFourGameController::StartLap(int index) {
  LapIndex = index;
  setShown(LobbyPlayer, false);
  setShown(LapPlayer, true);
  // Parks the car for the countdown, so that no earlier "lap" value starts a ride before StartCar
  // sets the new one.
  if (GFourPlayerController* car = CarController.get()) car->StopCar();
  if (flatVariant())
    if (Object* h = CamHolder.get()) h->setLocalEulerAngles(Vec3(0, 0, 0));
  setShown(lap(index), true);
  SetLoad();
  isStartLap = true;
}

void GFourGameController::Home() {
  setShown(LobbyPlayer, true);
  setShown(LapPlayer, false);
  // Relies on LapIndex still naming the lap that StartLap showed; changing it during a ride would
  // leave that scenery visible.
  setShown(lap(LapIndex), false);
  if (GFourPlayerController* car = CarController.get()) car->StopCar();
  isStartLap = false;
  setShown(LobbyPointer, true);
}

void BackEvent::Update() {
  if (!app().input().key("escape") || !isFlatVariant(app())) return;
  if (GFourGameController* gc = object().get<GFourGameController>()) gc->GoHomeScene();
}

void GFourSeat::follow() {
  Object* r = Rider.get();
  // Without a Rider the seat does nothing.
  if (!r) return;
  r->setPosition(object().position());
  r->setRotation(object().rotation());
}

void registerLapsComponents(Registry& r) {
  r.add<GFourPlayerController>();
  r.add<GFourGameController>();
  r.add<BackEvent>();
  r.add<GFourSeat>();
}

}  // namespace gz
