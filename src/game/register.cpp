#include "game/register.h"

#include "engine/core/reflect.h"

namespace gz {

void registerGameComponents(Registry& r) {
  (void)r;
}

}  // namespace gz
