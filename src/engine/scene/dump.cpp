#include "engine/scene/dump.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"

namespace gz {

using nlohmann::json;

namespace {

// Rounds away float noise so dumps of the same run compare equal as text across builds.
double tidy(float v) {
  const double r = std::round(double(v) * 1e5) / 1e5;
  return r == 0 ? 0.0 : r;  // no "-0"
}

json vec(const float* v, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(tidy(v[i]));
  return a;
}

json refPath(const AnyRef& r, const FieldInfo& f) {
  void* p = r.raw();
  if (!p) return nullptr;
  if (f.kind == FieldKind::ObjectRef || f.kind == FieldKind::ObjectRefList)
    return static_cast<Object*>(p)->path();
  Component* c = f.backToComponent(p);
  return c->object().path();
}

json fieldValue(const FieldInfo& f, Component& c) {
  void* p = f.addr(c);
  switch (f.kind) {
    case FieldKind::Int: return *static_cast<int*>(p);
    case FieldKind::Float: return tidy(*static_cast<float*>(p));
    case FieldKind::Bool: return *static_cast<bool*>(p);
    case FieldKind::String: return *static_cast<std::string*>(p);
    case FieldKind::Vec2: return vec(&static_cast<Vec2*>(p)->x, 2);
    case FieldKind::Vec3: return vec(&static_cast<Vec3*>(p)->x, 3);
    case FieldKind::Vec4: return vec(&static_cast<Vec4*>(p)->x, 4);
    case FieldKind::Quat: {
      const Quat& q = *static_cast<Quat*>(p);
      const float a[4] = {q.x, q.y, q.z, q.w};
      return vec(a, 4);
    }
    case FieldKind::Color: {
      const Color& k = *static_cast<Color*>(p);
      const float a[4] = {k.r, k.g, k.b, k.a};
      return vec(a, 4);
    }
    case FieldKind::Enum: {
      const int i = *static_cast<int*>(p);
      if (i >= 0 && size_t(i) < f.enumNames.size()) return f.enumNames[size_t(i)];
      return i;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: return refPath(*static_cast<AnyRef*>(p), f);
    case FieldKind::IntList: return *static_cast<std::vector<int>*>(p);
    case FieldKind::FloatList: {
      json a = json::array();
      for (float v : *static_cast<std::vector<float>*>(p)) a.push_back(tidy(v));
      return a;
    }
    case FieldKind::BoolList: {
      json a = json::array();
      for (bool v : *static_cast<std::vector<bool>*>(p)) a.push_back(v);
      return a;
    }
    case FieldKind::StringList: return *static_cast<std::vector<std::string>*>(p);
    case FieldKind::Vec3List: {
      json a = json::array();
      for (const Vec3& v : *static_cast<std::vector<Vec3>*>(p)) a.push_back(vec(&v.x, 3));
      return a;
    }
    case FieldKind::ObjectRefList:
    case FieldKind::ComponentRefList: {
      json a = json::array();
      for (const auto& r : *static_cast<std::vector<Ref<Object>>*>(p)) a.push_back(refPath(r, f));
      return a;
    }
    case FieldKind::Event: {
      json a = json::array();
      for (const EventBinding& b : static_cast<Event*>(p)->bindings) {
        Component* t = b.target.get();
        if (t) a.push_back(t->object().path() + "#" + t->classInfo().name + "." + (b.op ? b.op->name : "?"));
        else a.push_back(nullptr);
      }
      return a;
    }
  }
  return nullptr;
}

void dumpObject(Object& o, json& out) {
  json j;
  j["path"] = o.path();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  const Vec3 p = o.position();
  const Quat q = o.rotation();
  const Vec3 s = o.localScale();
  j["position"] = vec(&p.x, 3);
  const float qa[4] = {q.x, q.y, q.z, q.w};
  j["rotation"] = vec(qa, 4);
  j["scale"] = vec(&s.x, 3);
  json comps = json::object();
  for (auto& c : o.components()) {
    json fields = json::object();
    fields["enabled"] = c->enabled();
    for (const FieldInfo* f : c->classInfo().allFields()) fields[f->name] = fieldValue(*f, *c);
    // Two components of one class on an object are told apart by their index.
    std::string key = c->classInfo().name;
    for (int n = 2; comps.contains(key); ++n) key = c->classInfo().name + "#" + std::to_string(n);
    comps[key] = std::move(fields);
  }
  j["components"] = std::move(comps);
  out.push_back(std::move(j));
  for (Object* ch : o.children()) dumpObject(*ch, out);
}

}  // namespace

std::string dumpState(App& app, int indent) {
  json d;
  d["scene"] = app.scenes().activeSceneName();
  d["frame"] = app.time().frameCount;
  d["time"] = std::round(app.time().time * 1e6) / 1e6;
  d["orientation"] = orientationName(app.screen().orientation);
  json objects = json::array();
  for (Object* r : app.world().roots()) dumpObject(*r, objects);
  d["objects"] = std::move(objects);
  json prefs = json::object();
  for (const Prefs::Entry& e : app.prefs().all()) {
    json v;
    switch (e.type) {
      case Prefs::Type::Int: v = {{"type", "int"}, {"value", e.i}}; break;
      case Prefs::Type::Float: v = {{"type", "float"}, {"value", tidy(e.f)}}; break;
      case Prefs::Type::String: v = {{"type", "string"}, {"value", e.s}}; break;
    }
    prefs[e.key] = std::move(v);
  }
  d["prefs"] = std::move(prefs);
  d["log"] = app.log().lines();
  d["openedUrls"] = app.application().openedUrls();
  return d.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace gz
