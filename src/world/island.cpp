#include "world/island.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/render/procedural.h"
#include "shared/bullet.h"
#include "shared/fx.h"
#include "shared/gun.h"
#include "world/sea.h"

namespace gz {

namespace {

constexpr float kFall = 9.81f;  // units per second, constant: the island has no jumps

}  // namespace

WenmoorState& wenmoorState(App& app) {
  return app.shared<WenmoorState>();
}

void placePlayer(CharacterController* cc, Object& body, const Vec3& p) {
  if (cc) cc->setEnabled(false);
  body.setPosition(p);
  if (cc) cc->setEnabled(true);
}

void walkStep(CharacterController* cc, Object* lookCam, Object* camRotation, bool allowMove,
              bool gravity, float speed, float dt) {
  if (!lookCam) return;
  // Just the heading is copied; pitch and roll are dropped so that the body stays upright.
  if (camRotation) camRotation->setEulerAngles(Vec3(0, lookCam->eulerAnglesWorld().y, 0));
  if (!cc) return;
  // The fall is a fixed speed, not an acceleration: a step of 0.02 s drops 0.196 units however
  // long the player has been in the air.
  const Vec3 fall = gravity ? Vec3(0, -kFall, 0) * dt : Vec3(0);
  // Walk and fall go into a single move. Looking 30 degrees up at speed 10 climbs 5 units per
  // second, which the fall of 9.81 outweighs, so gaze alone does not lift the player while gravity
  // is on.
  if (allowMove)
    cc->move(lookCam->forward() * speed * dt + fall);
  else if (gravity)
    cc->move(fall);
}

// ---- The walker ----

void WenmoorPlayerController::Awake() {
  InitializeVrCam();
  wenmoorState(app());
}

const std::string& WenmoorPlayerController::chestKey() {
  // Made again only when the day changes, so that a touch in play formats nothing.
  const Date today = app().clock().today();
  if (chestKey_.empty() || !(today == chestDay_)) {
    chestDay_ = today;
    chestKey_ = saved::chestKey(today);
  }
  return chestKey_;
}

void WenmoorPlayerController::Start() {
  // A chest opened earlier today shows open and pays nothing more.
  if (!Missions.empty() && app().prefs().getInt(chestKey()) == saved::kFlag)
    if (Object* chest = Missions.back().get())
      if (Animator* a = chest->get<Animator>()) a->setTrigger("opened");
  reached_.assign(Missions.size(), 0);
  sound_ = GetSoundSetting();
  if (!sound_)
    if (AudioListener* l = Audio_Listener.get()) l->setEnabled(false);
}

void WenmoorPlayerController::updateIndicator() {
  if (Missions.empty()) return;
  const Object* target =
      Missions[size_t(std::clamp(MissionIndex, 0, int(Missions.size()) - 1))].get();
  Object* arrow = Indicator.get();
  if (!target || !arrow || allReached_) return;
  const float d = distance(object().position(), target->position());
  if (d > IndicatorGap)
    arrow->lookAt(target->position());
  else if (arrow->activeSelf())
    arrow->setActive(false);
}

void WenmoorPlayerController::Update() {
  updateIndicator();
  walkStep(characterController.get(), headOr(app(), LookCam), CamRotation.get(), AllowMove, Gravity,
           Speed, world().time().deltaTime);
}

void WenmoorPlayerController::AllowIndicator() {
  setShown(Indicator, !allReached_);
}

bool WenmoorPlayerController::reached(int index) const {
  return index >= 0 && size_t(index) < reached_.size() && reached_[size_t(index)];
}

void WenmoorPlayerController::moveOn() {
  const int n = int(Missions.size());
  if (n == 0 || !reached(MissionIndex)) return;
  for (int k = 1; k <= n; ++k) {
    const int next = (MissionIndex + k) % n;
    if (!reached(next)) {
      MissionIndex = next;
      return;
    }
  }
  allReached_ = true;
}

void WenmoorPlayerController::ReachMission(int index) {
  if (index < 0 || size_t(index) >= reached_.size()) return;
  reached_[size_t(index)] = 1;
  moveOn();
  AllowIndicator();
}

void WenmoorPlayerController::pickKey(Object& key) {
  // The arrow never leads back to a key already taken: a key picked out of turn leaves the
  // current target alone, and the next target is the first one not yet reached.
  for (size_t i = 0; i < Missions.size() && i < reached_.size(); ++i)
    if (Missions[i].get() == &key) reached_[i] = 1;
  moveOn();
  AllowIndicator();
  key.setActive(false);
  wenmoorState(app()).Keys += 1;
  if (sound_)
    if (AudioSource* s = PickupSound.get()) s->play();
}

void WenmoorPlayerController::openChest(Object& chest) {
  Prefs& prefs = app().prefs();
  const std::string& key = chestKey();
  if (prefs.getInt(key) == saved::kFlag) return;
  if (GameMaster* gmc = Gmc.get()) gmc->AddGem(kChestGems);
  Animator* a = chest.get<Animator>();
  if (!a) a = chest.getInParent<Animator>();
  if (a) a->setTrigger("open");
  prefs.setInt(key, saved::kFlag);
  prefs.flush();
  if (sound_)
    if (AudioSource* s = ChestSound.get()) s->play();
}

void WenmoorPlayerController::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (o.compareTag("gem")) {
    pickKey(o);
  } else if (o.compareTag("chest")) {
    openChest(o);
  } else if (o.compareTag("Diamond")) {
    // The tagged collider belongs to the diamond, while the WenmoorDiamond component sits on its
    // parent, the holder.
    if (Object* holder = o.parent())
      if (WenmoorDiamond* d = holder->get<WenmoorDiamond>()) {
        d->LootDiamond();
        if (sound_)
          if (AudioSource* s = PickupSound.get()) s->play();
      }
  }
}

// ---- The gunner ----

void WenmoorPlayerShooter::Awake() {
  InitializeVrCam();
}

void WenmoorPlayerShooter::Start() {
  // Every bullet is made now, switched off, so that firing never instantiates.
  Bullets.reset(Bullet, kBulletPool);
  Bullets.prewarm(world());
  IsSound = GetSoundSetting();
  recordStart();
}

void WenmoorPlayerShooter::recordStart() {
  StartPoint = object().position();
  StartRotation = object().eulerAnglesWorld();
}

void WenmoorPlayerShooter::FixedUpdate() {
  raytimer += world().time().deltaTime;
  // Steps of 0.02 s reach the interval on the 17th, at 0.34 s. Between rays shoot keeps its last
  // value, so the gun goes on firing at a target for up to one interval after the gaze leaves it.
  if (raytimer < kRayInterval) return;
  raytimer = 0;
  const Object* head = headOr(app(), LookCam);
  if (!head) return;
  RaycastHit hit;
  // A mask of -1 converts to all bits set, which means every layer. Trigger colliders count as
  // hits too.
  const bool met = PhysicsWorld::of(app()).raycast(
      head->position(), head->forward(), hit, kRayLength, uint32_t(mask), QueryTriggers::Collide);
  aim(met, hit.point);
}

void WenmoorPlayerShooter::aim(bool hit, const Vec3& point) {
  shoot = aimGun({MachineGun.get(), GunAnimation.get(), GunSound.get(), MuzzelEffect.get()}, hit,
                 point, IsSound);
}

void WenmoorPlayerShooter::Update() {
  // Again once every Start has run: the start point is where the gunner stands after being
  // put on the ground, or a reset would drop it from where the scene file placed it.
  if (!startSettled_) {
    startSettled_ = true;
    recordStart();
  }
  timer += world().time().deltaTime;
  if (shoot && RateOfFire > 0 && timer >= 1 / RateOfFire) fire();
  walkStep(characterController.get(), headOr(app(), LookCam), CamRotation.get(), AllowMove, Gravity,
           Speed, world().time().deltaTime);
}

void WenmoorPlayerShooter::fire() {
  if (fireFromMuzzles(app(), Bullets, BulletPoints, kMuzzles)) timer = 0;
}

void WenmoorPlayerShooter::ResetGame() {
  object().setEulerAngles(StartRotation);
  placePlayer(characterController.get(), object(), StartPoint);
  Speed = 0;
}

// ---- The scene controller ----

void WenmoorGameController::Awake() {
  GMC::Awake();
  wenmoorState(app());  // made with the scene, not at the first key or rocket stop
}

void WenmoorGameController::Update() {
  GMC::Update();
  TextMesh* t = GemText.get();
  if (!t) return;
  const int gems = GetGem();
  // shownGems_ starts at -1, so a wallet of 0 is still written the first time. After that the text
  // is rebuilt only when the count changes.
  if (gems == shownGems_) return;
  shownGems_ = gems;
  t->text = std::to_string(gems);
}

void WenmoorGameController::StartLevel(int level) {
  GMC::StartLevel(level);
  SkipLoad();
}

void WenmoorGameController::StartGame() {
  if (WenmoorPlayerController* p = Player.get()) p->AllowMove = true;
  if (WenmoorPlayerShooter* s = PlayerShooter.get()) s->AllowMove = true;
}

}  // namespace gz
