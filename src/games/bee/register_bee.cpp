/*
 * Adds the bee game's scene controller, player, bee and two small helper components to the
 * registry it is given.
 */
#include "games/bee/register_bee.h"

#include "engine/core/reflect.h"
#include "games/bee/bee_props.h"
#include "games/bee/gten_bee.h"
#include "games/bee/gten_game_controller.h"
#include "games/bee/gten_player_controller.h"

namespace gz {

void registerBeeComponents(Registry& r) {
  r.add<GTenGameController>();
  r.add<GTenPlayerController>();
  r.add<GTenBee>();
  r.add<EnemyPoser>();
  r.add<GTTestCamera>();
}

}  // namespace gz
