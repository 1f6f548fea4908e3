// The engine's own component classes. Each module registers its classes here.
#include "engine/app.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace gz {

void registerEngineComponents(Registry& r) {
  registerUiComponents(r);
  registerRenderComponents(r);
}

}  // namespace gz
