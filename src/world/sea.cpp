/*
 * Runs the fighting at sea: boats launch rockets by placing and activating objects that already
 * exist, and a rocket steers itself until it bursts and is deactivated. The active flag is the
 * shared signal, since launchers skip an active rocket until Finish or the app-wide ForceStop has
 * put it away. Fire and War gate launching; the arrival of a rocket not marked Player clears them
 * and sends a boarded player ashore. Start must run before the first landing, which restores the
 * pose saved there.
 */
#include "world/sea.h"

#include "engine/app.h"
#include "world/island.h"

namespace gz {

namespace {}  // namespace

// ---- The player's boat ----

void WenmoorBoat::Start() {
  StartPosition = object().position();
  StartRotation = object().eulerAnglesWorld();
}

WenmoorPlayerController* WenmoorBoat::walker() const {
  // Null when Player is empty or lacks the controller; Boat() then still moves the boat but skips
  // the walker's settings.
  Object* p = Player.get();
  return p ? p->get<WenmoorPlayerController>() : nullptr;
}

void WenmoorBoat::Boat() {
  WenmoorPlayerController* w = walker();
  if (!OnBoat) {
    OnBoat = true;
    object().setParent(_Parent.get());
    // The parent must be set first, because these local values are relative to it.
    object().setLocalPosition(_Position);
    object().setLocalEulerAngles(_Rotation);
    setShown(Boundary.get(), true);
    if (CancelGravity && w) w->Gravity = false;
    if (UpdateSpeed != 0 && w) w->Speed = UpdateSpeed;
    if (CancelUI)
      if (BoxCollider* c = UiPointer.get()) c->setEnabled(false);
    // While ForceStop is set, a rocket deactivates itself in its next Update, so boarding clears
    // it.
    wenmoorState(app()).ForceStop = false;
  } else {
    OnBoat = false;
    object().setParent(BoatKeeper.get());
    object().setPosition(StartPosition);
    object().setEulerAngles(StartRotation);
    setShown(Boundary.get(), false);
    if (CancelGravity && w) w->Gravity = true;
    // SaveSpeed is a configured value, not the speed the walker had when boarding.
    if (UpdateSpeed != 0 && w) w->Speed = SaveSpeed;
    if (CancelUI)
      if (BoxCollider* c = UiPointer.get()) c->setEnabled(true);
    if (w) {
      // Off the water: without the boat's floor a walker left at sea would sink to the bed.
      if (const Object* ashore = AshorePoint.get())
        placePlayer(w->characterController.get(), w->object(), ashore->position());
      w->AllowIndicator();
    }
  }
}

void WenmoorBoat::Board() {
  if (!OnBoat) Boat();
}

void WenmoorBoat::GoAshore() {
  if (OnBoat) Boat();
}

void WenmoorBoat::DeclareWar(bool war) {
  Fire = war;
}

void WenmoorBoat::Update() {
  if (!Fire) return;
  const Object* point = RocketPoint.get();
  // Rockets are paired by index: MyRockets[i] answers only EnemyRockets[i], so with three enemies
  // and two interceptors the third is ignored.
  const size_t n = std::min(EnemyRockets.size(), MyRockets.size());
  for (size_t i = 0; i < n; ++i) {
    Object* mine = MyRockets[i].get();
    const MeshRenderer* enemy = EnemyRockets[i].get();
    if (!mine || !enemy || mine->activeSelf() || !enemy->isVisible()) continue;
    const float d = distance(object().position(), enemy->object().position());
    if (d >= FireDistance || d < MinFireDistance) continue;
    if (point) {
      mine->setPosition(point->position());
      mine->setRotation(point->rotation());
    }
    // The target is the mesh's parent, because arrive() looks for WenmoorRocket on the target
    // object itself.
    if (WenmoorRocket* r = mine->get<WenmoorRocket>()) r->Target = enemy->object().parent();
    mine->setActive(true);
  }
}

// ---- Enemy boats and their trigger ----

void WenmoorEnemyBoat::DeclareWar(bool war) {
  War = war;
}

void WenmoorEnemyBoat::Update() {
  Object* rocket = Rocket.get();
  if (!War || !rocket || rocket->activeSelf()) return;
  if (const Object* p = RocketPoint.get()) {
    rocket->setPosition(p->position());
    rocket->setRotation(p->rotation());
  }
  rocket->setActive(true);
}

void WenmoorEnemyTrigger::OnTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  const Object* p = Player.get();
  const Object* b = Boat.get();
  if (p && b && distance(p->position(), b->position()) < kAboard) OnEnter.invoke();
}

void WenmoorEnemyTrigger::OnTriggerExit(Collider& other) {
  // No distance check here, so OnExit is also raised for a player who is not aboard.
  if (other.object().compareTag("Player")) OnExit.invoke();
}

// ---- Rockets ----

Vec3 WenmoorRocket::arcPoint(const Vec3& p, const Vec3& t) {
  const float d = distance(p, t);
  // From (0,0,0) to (30,0,0) the aim point is (15,10,0). It is recomputed each frame, and its
  // height above the target shrinks with the distance, which bends the path into an arc.
  return Vec3((p.x + t.x) / 2, t.y + d / 3, (p.z + t.z) / 2);
}

void WenmoorRocket::NonStop(bool status) {
  wenmoorState(app()).ForceStop = status;
}

MeshRenderer* WenmoorRocket::body() const {
  return object().getInChildren<MeshRenderer>(true);
}

void WenmoorRocket::Update() {
  if (wenmoorState(app()).ForceStop) {
    object().setActive(false);
    return;
  }
  if (!AllowMove) return;
  const Object* target = Target.get();
  if (!target) return;
  const Vec3 p = object().position();
  const Vec3 t = target->position();
  const Vec3 c = moveTowards(p, arcPoint(p, t), Speed * world().time().deltaTime);
  // Only half the step is taken, leaving c ahead to look at: with Speed 10 and 0.1 s, c is up to 1
  // unit away and the rocket moves 0.5.
  const Vec3 next = p + (c - p) * 0.5f;
  object().setPosition(next);
  if (sqrLength(c - next) > 1e-12f) object().lookAt(c);
  if (distance(next, t) < kArrive) arrive();
}

void WenmoorRocket::arrive() {
  // Explode clears AllowMove, which keeps Update from arriving again while the explosion lasts.
  Explode();
  if (Player) {
    if (Object* t = Target.get()) {
      if (WenmoorRocket* r = t->get<WenmoorRocket>())
        r->Explode();
      else if (WenmoorDiamond* d = t->get<WenmoorDiamond>())
        d->CrashDiamond();
    }
    return;
  }
  // Only a boarded boat is sent back; an empty one at its mooring stays there (toggling it
  // would board the player from wherever they stand, gravity off).
  if (WenmoorBoat* b = Boat.get())
    if (b->OnBoat) b->Boat();
  if (Collider* c = OtherCollider.get()) c->setEnabled(false);
  if (WenmoorEnemyBoat* e = EnemyBoat.get()) e->War = false;
  if (WenmoorBoat* b = Boat.get()) b->Fire = false;
}

// Hides the mesh but leaves the object active, so no launcher can reuse the rocket before Finish.
void WenmoorRocket::Explode() {
  AllowMove = false;
  if (MeshRenderer* m = body()) m->setEnabled(false);
  setShown(Explotion.get(), true);
  if (AudioSource* a = Audio.get()) a->play();
  // Finish is looked up by name, so this string must match the method in GZ_REFLECT.
  invoke("Finish", kExplosionTime);
}

void WenmoorRocket::Finish() {
  // Undoes what Explode changed before deactivating, because launchers do not reset these.
  AllowMove = true;
  if (MeshRenderer* m = body()) m->setEnabled(true);
  setShown(Explotion.get(), false);
  object().setActive(false);
}

// ---- Diamonds ----

void WenmoorDiamond::CrashDiamond() {
  setShown(Diamond.get(), true);
  setShown(Keeper.get(), false);
  setShown(Glow.get(), false);
  if (AudioSource* s = CrashSound.get()) s->play();
}

void WenmoorDiamond::LootDiamond() {
  setShown(Diamond.get(), false);
  setShown(Keeper.get(), true);
  setShown(Glow.get(), true);
  // With no spawn points, or an empty reference at the drawn index, the holder closes where it
  // stands; the gem is added either way.
  if (!SpawnPoints.empty()) {
    const int i = app().random().range(0, int(SpawnPoints.size()));
    if (const Object* s = SpawnPoints[size_t(i)].get()) object().setPosition(s->position());
  }
  if (WenmoorGameController* gc = GC.get()) gc->AddGem(1);
}

GZ_REFLECT_DEFINE(WenmoorDiamond, GC, Diamond, Keeper, Glow, SpawnPoints, CrashSound, CrashDiamond,
                  LootDiamond)

void registerWorldComponents(Registry& r) {
  r.add<WenmoorGameController>();
  r.add<WenmoorPlayerController>();
  r.add<WenmoorPlayerShooter>();
  r.add<WenmoorBoat>();
  r.add<WenmoorEnemyBoat>();
  r.add<WenmoorEnemyTrigger>();
  r.add<WenmoorRocket>();
  r.add<WenmoorDiamond>();
}

}  // namespace gz
