/*
 * Moves the player about the island and answers plates and doors. A ride parents the player to the
 * seat, so the animation carries it until the clip's end event reaches LandPlayer through
 * corki_animation. Teleporters and landings share one helper that switches the capsule off around
 * the jump. Missing animators, sounds and controllers are skipped, while a missing seat or
 * destination cancels the move.
 */
#include "world/gadgets.h"

#include <vector>

#include "engine/app.h"
#include "world/island.h"

namespace gz {

namespace {

void playSound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.get()) a->play();
}

/// Moves a player's capsule: off while moved, so it jumps instead of sweeping there.
void placeController(CharacterController* cc, Object& body, const Vec3& p) {
  if (cc) cc->setEnabled(false);
  body.setPosition(p);
  if (cc) cc->setEnabled(true);
}

}  // namespace

void WenmoorCorki::RideCorki() {
  Object* player = Player.get();
  Object* seat = PlayerPoint.get();
  if (!player || !seat) return;
  player->setParent(seat);
  CharacterController* cc = PlayerController.get();
  if (cc) cc->setEnabled(false);
  // Parenting comes first because the zero is local to the seat; before it, the same call would
  // place the player relative to its old parent.
  player->setLocalPosition(Vec3(0));
  if (cc) cc->setEnabled(true);
  if (Animator* a = CorkiAnimator.get()) a->setTrigger("start");
  playSound(RideSound);
}

void WenmoorCorki::LandPlayer() {
  Object* seat = PlayerPoint.get();
  if (!seat) return;
  // Copied first: detaching edits the list being walked.
  std::vector<Object*> seated(seat->children().begin(), seat->children().end());
  // Everything on the seat is detached, even when no landing point is set; only the move that
  // follows needs one.
  for (Object* c : seated) c->setParent(nullptr);
  Object* player = Player.get();
  const Object* landing = PlayerLandingPoint.get();
  if (player && landing) placeController(PlayerController.get(), *player, landing->position());
}

void corki_animation::EndofRide() {
  if (WenmoorCorki* c = corki.get()) c->LandPlayer();
}

void WenmoorTeleporter::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (!o.compareTag("Player")) return;
  const Object* to = Location.get();
  if (!to) return;
  placeController(o.get<CharacterController>(), o, to->position());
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
  // Keys are compared, not spent: with KeyRequired 3, two keys trigger "key" and three trigger
  // "open", for this door and any other.
  const bool open = WenmoorPlayerController::Keys >= KeyRequired;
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
