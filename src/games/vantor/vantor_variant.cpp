/*
 * Reads the variant and the sound setting afresh on each call; without a master the variant is not
 * flat.
 */
#include "games/vantor/vantor_variant.h"

#include "engine/app.h"
#include "hub/all_master.h"

namespace gz::vantor {

bool flatVariant(App& app) {
  const AllMaster* m = AllMaster::master(app);
  return m && m->SDK == 1;
}

bool soundOn(App& app) {
  return app.prefs().getInt(saved::SOUND_SETTINGS) == 0;
}

}  // namespace gz::vantor
