/*
 * Adds the text, show/hide, bullet and effect components to the registry the caller passes in, and
 * keeps no state of its own.
 */
#include "shared/register_shared.h"

#include "engine/core/reflect.h"
#include "shared/all_master.h"
#include "shared/bullet.h"
#include "shared/fx.h"

namespace gz {

void registerSharedComponents(Registry& r) {
  r.add<AllMaster>();
  r.add<LocalizedLabel>();
  r.add<LocalizeText>();
  r.add<LocalizeTextPro>();
  r.add<LocalizeTextProUI>();
  r.add<ShowHide>();
  r.add<GOneBulletController>();
  r.add<GOneFlap>();
  r.add<GOneBurst>();
  r.add<GOneHeadFollow>();
}

}  // namespace gz
