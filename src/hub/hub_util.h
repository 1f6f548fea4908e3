// A helper the hub components share for optional scene references (showing and hiding through
// one is the engine's setShown).
#pragma once

#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace gz::hub {

/// Hides and shows again a shown object, so the localised labels inside re-read their texts.
/// A hidden object stays hidden: refreshing must not bring back what the user closed.
inline void refreshLabels(const Ref<Object>& o) {
  Object* p = o.get();
  if (!p || !p->activeSelf()) return;
  p->setActive(false);
  p->setActive(true);
}

}  // namespace gz::hub
