#include "vr/rig_mount.h"

#include "engine/app.h"
#include "vr/plc.h"

namespace gz {

void RigMount::Awake() {
  // Game scenes play in landscape; the hub's loader turns the screen, a scene started on its
  // own (tests, benchmarks, `gazehub play N`) turns it here.
  app().screen().orientation = Orientation::LandscapeLeft;
  if (Object* m = Mount.get(); m && object().parent() != m) object().setParent(m, false);
  bind();
}

void RigMount::bind() {
  if (bound_) return;
  bound_ = true;
  PLC* p = Player.get();
  if (!p || !p->VrCams.empty()) return;
  p->VrCams = Cameras;
  if (!p->BackBlack) p->BackBlack = BackBlack;
  p->TurnOnbjects.insert(p->TurnOnbjects.end(), TurnOnbjects.begin(), TurnOnbjects.end());
  p->TurnOffObjects.insert(p->TurnOffObjects.end(), TurnOffObjects.begin(), TurnOffObjects.end());
}

void RigMount::bindPlayer(PLC& player) {
  std::vector<RigMount*> rigs;
  for (Object* root : player.world().roots()) root->getAllInChildren(rigs, true);
  for (RigMount* r : rigs)
    if (r->Player.get() == &player) r->bind();
}

}  // namespace gz
