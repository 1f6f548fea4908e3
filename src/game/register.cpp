#include "game/register.h"

#include "engine/core/reflect.h"
#include "game/sample.h"

namespace gz {

void registerGameComponents(Registry& r) {
  registerSampleComponents(r);
}

}  // namespace gz
