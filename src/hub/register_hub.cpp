/*
 * Adds the hub's component classes to the registry, two through their own register functions and
 * two directly.
 */
#include "hub/register_hub.h"

#include "engine/core/reflect.h"
#include "hub/home_controller.h"
#include "hub/home_settings.h"
#include "hub/hub_panels.h"

namespace gz {

void registerHubComponents(Registry& r) {
  registerHomeController(r);
  registerHomeSettings(r);
  r.add<IslandCalendar>();
  r.add<StoreNotice>();
}

}  // namespace gz
