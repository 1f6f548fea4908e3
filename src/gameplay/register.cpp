/*
 * Fills the registry with the gameplay component classes by calling one register function per
 * module. Each call hands over the same registry, so a new game takes an include here and one more
 * call in the list. The order is free except where a module builds on classes that another has to
 * register first.
 */
#include "gameplay/register.h"

#include "diagnostics/diagnostics.h"
#include "engine/core/reflect.h"
#include "framework/register_framework.h"
#include "games/bee/register_bee.h"
#include "games/laps/laps.h"
#include "games/rhythm/game.h"
#include "games/runner/game.h"
#include "games/shooter/game.h"
#include "games/stage/game.h"
#include "games/vantor/register_vantor.h"
#include "games/walk/game.h"
#include "games/waypoint/game.h"
#include "hub/register_hub.h"
#include "sample/sample.h"
#include "shared/register_shared.h"
#include "vr/card_board_loader.h"
#include "vr/register_vr.h"
#include "world/creatures.h"
#include "world/gadgets.h"
#include "world/island.h"

namespace gz {

void registerGameComponents(Registry& r) {
  registerSampleComponents(r);
  registerSharedComponents(r);
  registerHubComponents(r);
  // Must stay above registerFrameworkComponents, which needs the VR classes to be in the registry
  // already.
  registerVrComponents(r);
  registerCardBoardLoader(r);
  registerFrameworkComponents(r);
  registerShooterComponents(r);
  registerVantorComponents(r);
  registerBeeComponents(r);
  registerRhythmComponents(r);
  registerWorldComponents(r);
  registerWorldCreatures(r);
  registerWorldGadgets(r);
  registerLapsComponents(r);
  registerRunnerComponents(r);
  registerStageComponents(r);
  registerWalkComponents(r);
  registerWaypointComponents(r);
  registerDiagnosticsComponents(r);
}

}  // namespace gz
