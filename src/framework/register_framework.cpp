/*
 * Adds the game master, level reporting, test controller and cover fade classes to the caller's
 * registry in one call.
 */
#include "framework/register_framework.h"

#include "engine/core/reflect.h"
#include "framework/cover_fade.h"
#include "framework/framework_test.h"
#include "framework/gmc.h"
#include "framework/level_reporting.h"

namespace gz {

void registerFrameworkComponents(Registry& r) {
  r.add<GMC>();
  r.add<FirebaseLevelReporting>();
  r.add<FrameworkTestController>();
  r.add<CoverFade>();
}

}  // namespace gz
