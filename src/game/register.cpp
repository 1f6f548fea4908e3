/*
 * Fills a registry with the sample, hub, VR, framework and laps classes through each group's own
 * function, VR before the framework that needs it.
 */
#include "game/register.h"

#include "engine/core/reflect.h"
#include "framework/register_framework.h"
#include "game/sample.h"
#include "games/laps/laps.h"
#include "hub/register_hub.h"
#include "vr/card_board_loader.h"
#include "vr/register_vr.h"

namespace gz {

void registerGameComponents(Registry& r) {
  registerSampleComponents(r);
  registerHubComponents(r);
  registerVrComponents(r);
  registerCardBoardLoader(r);
  registerFrameworkComponents(r);
  registerLapsComponents(r);
}

}  // namespace gz
