#include "gameplay/register.h"

#include "engine/core/reflect.h"
#include "sample/sample.h"
#include "hub/register_hub.h"

namespace gz {

void registerGameComponents(Registry& r) {
  registerSampleComponents(r);
  registerHubComponents(r);
}

}  // namespace gz
