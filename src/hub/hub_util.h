// Small helpers the hub components share for optional scene references.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace gz::hub {

/// Shows or hides the object when the reference is set.
inline void setShown(const Ref<Object>& o, bool on) {
  if (Object* p = o.get()) p->setActive(on);
}
/// Shows or hides the object that carries the component.
template <class T>
inline void setShown(const Ref<T>& c, bool on) {
  if (T* p = c.get()) p->object().setActive(on);
}
/// True when the object is set and shown on screen (active in the hierarchy).
inline bool shown(const Ref<Object>& o) {
  const Object* p = o.get();
  return p && p->activeInHierarchy();
}
template <class T>
inline bool shown(const Ref<T>& c) {
  const T* p = c.get();
  return p && p->object().activeInHierarchy();
}
/// Hides and shows again a shown object, so the localised labels inside re-read their texts.
/// A hidden object stays hidden: refreshing must not bring back what the user closed.
inline void refreshLabels(const Ref<Object>& o) {
  Object* p = o.get();
  if (!p || !p->activeSelf()) return;
  p->setActive(false);
  p->setActive(true);
}

}  // namespace gz::hub
