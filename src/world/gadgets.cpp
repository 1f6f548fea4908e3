#include "world/gadgets.h"

#include "engine/app.h"
#include "world/island.h"

namespace gz {

namespace {

void playSound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.get()) a->play();
}

}  // namespace

void WenmoorCorki::Start() {
  // Seated once now and back: the seat's list of children is made while the scene loads, not
  // in the frame the ride starts.
  Object* player = Player.get();
  Object* seat = PlayerPoint.get();
  if (!player || !seat) return;
  Object* home = player->parent();
  player->setParent(seat);
  player->setParent(home);
}

void WenmoorCorki::RideCorki() {
  Object* player = Player.get();
  Object* seat = PlayerPoint.get();
  if (!player || !seat) return;
  rider_home_ = Ref<Object>(player->parent());
  player->setParent(seat);
  // The capsule stays off for the whole ride: switched on under a moving seat, the walk and the
  // fall would carry the player off the seat and down through the terrain.
  if (CharacterController* cc = PlayerController.get()) cc->setEnabled(false);
  player->setLocalPosition(Vec3(0));
  if (Animator* a = CorkiAnimator.get()) a->setTrigger("start");
  playSound(RideSound);
}

void WenmoorCorki::LandPlayer() {
  Object* seat = PlayerPoint.get();
  if (!seat) return;
  // The player goes back where it was in the scene (its path, "Game/Player", stays the one
  // everything names); anything else seated goes to the root. From the last child on, as each
  // detach shortens the list.
  Object* player = Player.get();
  while (seat->childCount() > 0) {
    Object* c = seat->child(seat->childCount() - 1);
    c->setParent(c == player ? rider_home_.get() : nullptr);
  }
  const Object* landing = PlayerLandingPoint.get();
  if (player && landing) placePlayer(PlayerController.get(), *player, landing->position());
  if (CharacterController* cc = PlayerController.get()) cc->setEnabled(true);
  // The arrow shows the way on from the landing.
  if (player)
    if (WenmoorPlayerController* w = player->get<WenmoorPlayerController>()) w->AllowIndicator();
}

void corki_animation::EndofRide() {
  if (WenmoorCorki* c = corki.get()) c->LandPlayer();
}

void WenmoorTeleporter::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (!o.compareTag("Player")) return;
  const Object* to = Location.get();
  if (!to) return;
  placePlayer(o.get<CharacterController>(), o, to->position());
  playSound(TeleportSound);
}

void SwitchController::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  // Sets the whole local position, so the plate's x and z must rest at 0 or it would shift
  // sideways when pressed.
  if (Object* plate = object().child(0)) plate->setLocalPosition(Vec3(0, kPressed, 0));
  playSound(ClickSound);
  OnPressed.invoke();
}

void SwitchController::OnTriggerExit(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  if (Object* plate = object().child(0)) plate->setLocalPosition(Vec3(0, kReleased, 0));
}

void DoorController::DoorExecution() {
  Animator* a = animator.get();
  const bool open = wenmoorState(app()).Keys >= KeyRequired;
  if (a) a->setTrigger(open ? "open" : "key");
  playSound(DoorSound);
}

void registerWorldGadgets(Registry& r) {
  r.add<WenmoorCorki>();
  r.add<corki_animation>();
  r.add<WenmoorTeleporter>();
  r.add<SwitchController>();
  r.add<DoorController>();
}

}  // namespace gz
