// The engine's own component classes. Each module registers its classes here.
#include "engine/anim/anim.h"
#include "engine/app.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/xr/xr.h"

namespace gz {

void registerEngineComponents(Registry& r) {
  registerUiComponents(r);
  registerPhysicsComponents(r);
  registerNavComponents(r);
  registerRenderComponents(r);
  registerXrComponents(r);
  registerAnimComponents(r);
  registerAudioComponents(r);
}

}  // namespace gz
