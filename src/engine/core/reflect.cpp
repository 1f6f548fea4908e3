/*
 * Looks up reflected classes, fields and operations by name, and runs event bindings through the
 * operations found. Registration goes through checkNew(), then the class's own reflect(), then
 * commit(), so a declaration that throws leaves the registry untouched. Lookups walk the base
 * pointers from the derived class upwards until null.
 */
#include "engine/core/reflect.h"

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace gz {

const char* argKindName(Arg::Kind k) {
  switch (k) {
    case Arg::Kind::None:
      return "none";
    case Arg::Kind::Int:
      return "int";
    case Arg::Kind::Float:
      return "float";
    case Arg::Kind::Bool:
      return "bool";
    case Arg::Kind::String:
      return "string";
  }
  return "?";
}

void Event::invoke(const Arg& value) const {
  // Index loops: a binding may add listeners to this very event.
  for (size_t i = 0; i < bindings.size(); ++i) {
    const EventBinding& b = bindings[i];
    // A binding whose target is gone or whose op is null is skipped. After a plain invoke(),
    // dynamic bindings receive Arg::none(), so an int operation gets 0.
    if (Component* c = b.target.get(); c && b.op) b.op->call(*c, b.dynamic ? value : b.arg);
  }
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
}

// A class counts as its own kind; a null other gives false.
bool ClassInfo::isA(const ClassInfo* other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == other) return true;
  return false;
}

const FieldInfo* StructInfo::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// The most derived match wins, so a redeclared field hides the base's.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const FieldInfo& f : c->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::op(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (const OpInfo& o : c->ops)
      if (o.name == n) return &o;
  return nullptr;
}

std::vector<const FieldInfo*> ClassInfo::allFields() const {
  std::vector<const FieldInfo*> out;
  if (base) out = base->allFields();
  for (const FieldInfo& f : fields) {
    // A derived class may redeclare a base field under the same name; the derived one wins.
    bool replaced = false;
    // The derived field takes over the base's position: base A, B with derived B, C gives A,
    // derived B, C.
    for (auto& existing : out)
      if (existing->name == f.name) existing = &f, replaced = true;
    if (!replaced) out.push_back(&f);
  }
  return out;
}

const ClassInfo* Registry::checkNew(const std::string& name, std::type_index type,
                                    std::type_index base, bool rootClass) const {
  if (const ClassInfo* same = find(name))
    throw RegistrationError("component class \"" + name + "\" is registered twice" +
                            (same->type == type ? "" : " (by two C++ classes)"));
  if (const ClassInfo* same = find(type))
    throw RegistrationError("component class \"" + name + "\" is already registered as \"" +
                            same->name + "\"");
  // A root class gets a null base, which ends every walk up the chain.
  if (rootClass) return nullptr;
  const ClassInfo* b = find(base);
  if (!b)
    throw RegistrationError("component class \"" + name +
                            "\" is registered before its base class: register the base first");
  return b;
}

// Both maps hold plain pointers into classes_. The infos live on the heap, so these stay valid
// when the vector grows.
const ClassInfo& Registry::commit(std::unique_ptr<ClassInfo> info) {
  ClassInfo* raw = info.get();
  byName_[raw->name] = raw;
  byType_[raw->type] = raw;
  classes_.push_back(std::move(info));
  return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

}  // namespace gz
