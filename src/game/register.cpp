#include "game/register.h"

#include "engine/core/reflect.h"
#include "game/sample.h"
#include "games/vantor/register_vantor.h"
#include "hub/register_hub.h"

namespace gz {

void registerGameComponents(Registry& r) {
  registerSampleComponents(r);
  registerHubComponents(r);
  registerVantorComponents(r);
}

}  // namespace gz
