#include "games/rhythm/kelmit.h"

#include <algorithm>

#include "engine/app.h"
#include "games/rhythm/game.h"

namespace gz {

namespace {

// Same order as kRed, kBlue and kBlack, because place uses one index for both the tag and the
// material.
const char* const kTags[3] = {"red", "blue", "enemy"};

}  // namespace

KelmitShared& KelmitSpawner::shared(App& app) {
  return app.shared<KelmitShared>();
}

void KelmitSpawner::Awake() {
  // Every box is made now, switched off, so that play never instantiates; the boxes live
  // beside the spawner, so switching the spawner off does not take them along.
  Boxes.reset(Kelmit, size_t(std::max(KelmitCount, 0)), object().parent());
  Boxes.prewarm(world());
  Kelmites.clear();
  Kelmites.reserve(Boxes.size());
  size_t longestMat = 0;
  for (const std::string& m : KelmitMats) longestMat = std::max(longestMat, m.size());
  for (size_t i = 0; i < Boxes.size(); ++i) {
    Object* box = Boxes.at(i);
    Kelmites.emplace_back(box);
    // Each spawn names the box's material; room for the longest name now keeps a spawn from
    // allocating where the library's short-string buffer is smaller (10 characters on wasm).
    MeshRenderer* mesh = box ? box->get<MeshRenderer>() : nullptr;
    if (box && !mesh) mesh = box->getInChildren<MeshRenderer>(true);
    if (mesh) mesh->material.reserve(longestMat);
  }
  if (Boxes.size() < Boxes.capacity())
    app().log().error("KelmitSpawner: template \"" + Kelmit + "\" cannot be made");
}

void KelmitSpawner::Update() {
  KelmitShared& s = shared(app());
  s.Speed = KelmitSpeed;
  if (!AllowSpawm) return;
  // Boxes are spaced by the distance they travel; the music only plays alongside.
  Gaptracker += s.Speed * world().time().deltaTime;
  if (Gaptracker <= SpawnGap) return;
  Gaptracker = 0;
  Spawn();
}

void KelmitSpawner::Spawn() {
  Random& rnd = app().random();
  if (rnd.range(0, kDraw) < 40) {
    const int side = rnd.range(0, kDraw);
    const bool black = rnd.range(0, kDraw) < BlackChance;
    place(side < 50 ? 0 : 1, black);
  } else if (rnd.range(0, kDraw) >= BlackChance) {
    place(0, false);
    place(1, false);
  } else if (rnd.range(0, kDraw) < 50) {
    place(0, true);
    place(1, false);
  } else {
    place(0, false);
    place(1, true);
  }
  ++SpawnEvents;
  if (RampEvery > 0 && SpawnEvents % RampEvery == 0 && BlackChance < MaxBlackChance) {
    ++BlackChance;
    ++rampSteps_;
  }
}

void KelmitSpawner::place(int lane, bool black) {
  if (size_t(lane) >= SpawnPoints.size()) return;
  Object* box = Boxes.take(world(), SpawnPoints[size_t(lane)], identityQuat());
  if (!box) return;
  const int look = black ? kBlack : lane;
  box->setTag(kTags[look]);
  if (size_t(look) < KelmitMats.size()) {
    MeshRenderer* mesh = box->get<MeshRenderer>();
    if (!mesh) mesh = box->getInChildren<MeshRenderer>(true);
    if (mesh) mesh->material = KelmitMats[size_t(look)];
  }
}

void KelmitSpawner::Reset() {
  Boxes.deactivateAll();
  shared(app()).AllowMove = false;
}

void KelmitSpawner::StartMoving() {
  shared(app()).AllowMove = true;
}

void KelmitSpawner::StopMoving() {
  shared(app()).AllowMove = false;
}

void KelmitSpawner::SetSpawn(bool spawn) {
  AllowSpawm = spawn;
}

void KelmitSpawner::RestartRamp() {
  // Only the ramp's own steps are taken back: a chance set from outside holds.
  BlackChance -= rampSteps_;
  rampSteps_ = 0;
  SpawnEvents = 0;
}

void KelmitMover::Update() {
  const KelmitShared& s = KelmitSpawner::shared(app());
  if (!s.AllowMove) return;
  Object& o = object();
  o.setPosition(o.position() - Vec3(0, 0, s.Speed * world().time().deltaTime));
}

void BeatScoreCutter::OnTriggerEnter(Collider& other) {
  Object& o = other.object();
  if (o.compareTag("gem")) {
    o.setActive(false);
    return;
  }
  if (o.compareTag("enemy")) return;
  if (ParticleSystem* m = Minus.get()) m->emit(1);
  if (GThreePlayerController* pc = PC.get()) pc->ScoreDown(kMissCost);
}

GZ_REFLECT_DEFINE(BeatScoreCutter, PC, Minus)

void GThreeGemSpawner::Start() {
  // Kept because the gem travels away from here; each showing puts it back.
  if (Object* g = Gem.get()) GemPosition = g->position();
  SpawnGap = app().random().range(kMinGap, kMaxGap);
}

void GThreeGemSpawner::Update() {
  Timer += world().time().deltaTime;
  if (Timer <= SpawnGap) return;
  Timer = 0;
  SpawnGap = app().random().range(kMinGap, kMaxGap);
  if (Object* g = Gem.get()) {
    g->setActive(true);
    g->setPosition(GemPosition);
  }
}

}  // namespace gz
