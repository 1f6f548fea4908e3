/*
 * Adds the path runner's game controller, player and helper components to the registry the caller
 * passes in.
 */
#include "games/vantor/register_vantor.h"

#include "engine/core/reflect.h"
#include "games/vantor/gtwo_game_controller.h"
#include "games/vantor/gtwo_player_controller.h"

namespace gz {

void registerVantorComponents(Registry& r) {
  r.add<GTwoGameController>();
  r.add<GTwoPlayerController>();
  r.add<GTwoStepSound>();
  r.add<GTwoFollow>();
}

}  // namespace gz
