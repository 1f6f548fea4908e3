/*
 * Passes a component's calls on to its Object and, through that, to the World, which runs hooks,
 * delayed calls and coroutines. The enabled flag is the only state set here. object_ is followed
 * without a null check, so these calls need an attached component.
 */
#include "engine/core/component.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace gz {

World& Component::world() const {
  return object_->world();
}
App& Component::app() const {
  return object_->world().app();
}
const std::string& Component::name() const {
  return object_->name();
}
const std::string& Component::tag() const {
  return object_->tag();
}
bool Component::compareTag(std::string_view t) const {
  return object_->compareTag(t);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_->activeInHierarchy() && !state_.destroyed;
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake, or under an inactive object, only the flag changes and no hook runs now.
  if (!object_->activeInHierarchy() || !state_.awoken) return;
  if (on)
    world().enableComponent(*this);
  else
    world().disableComponent(*this);
}

void Component::invoke(std::string_view op, float delay, float repeat) {
  const OpInfo* info = info_->op(op);
  if (!info) {
    world().logError("Invoke: " + info_->name + " has no operation \"" + std::string(op) + "\"");
    return;
  }
  world().invoke(*this, *info, delay, repeat);
}

void Component::cancelInvoke() {
  world().cancelInvoke(*this, nullptr);
}

void Component::cancelInvoke(std::string_view op) {
  // An unknown name cancels nothing; its null must not reach the World, where null is what the
  // no-argument overload passes.
  if (const OpInfo* info = info_->op(op)) world().cancelInvoke(*this, info);
}

bool Component::isInvoking(std::string_view op) const {
  const OpInfo* info = info_->op(op);
  return info && world().isInvoking(*this, info);
}

void Component::startCoroutine(Task task) {
  world().startCoroutine(*this, std::move(task));
}
void Component::stopAllCoroutines() {
  world().stopCoroutines(*this);
}

}  // namespace gz
