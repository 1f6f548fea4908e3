// The engine's own component classes. Each module registers its classes here.
#include "engine/app.h"

namespace gz {

void registerEngineComponents(Registry& r) {
  (void)r;
}

}  // namespace gz
