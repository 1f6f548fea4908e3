/*
 * Builds one JSON tree from the running app and returns it as text. Objects are visited depth
 * first, parent before children, and appended to a single flat array, so nesting shows only in
 * their paths. Component fields go through the same codecs that read scene data, and floats are
 * rounded on the way out so that representation noise stays out of the dump.
 */
#include "engine/scene/dump.h"

#include <cmath>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

namespace {

// Reads n consecutive floats from v, so callers pass the address of the first member or a local
// array.
json vec(const float* v, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(tidy(v[i]));
  return a;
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
    for (const FieldInfo* f : c->classInfo().allFields())
      fields[f->name] = writeValue(f->type, f->in(*c));
    // Two components of one class on an object are told apart by their index.
    std::string key = c->classInfo().name;
    // The first keeps the bare class name; a second Light becomes "Light#2", a third "Light#3".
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
  // Rounds the clock to a millionth of a second.
  d["time"] = std::round(app.time().time * 1e6) / 1e6;
  d["orientation"] = orientationName(app.screen().orientation);
  json objects = json::array();
  for (Object* r : app.world().roots()) dumpObject(*r, objects);
  d["objects"] = std::move(objects);
  json prefs = json::object();
  for (const Prefs::Entry& e : app.prefs().all()) {
    json v;
    switch (e.type) {
      case Prefs::Type::Int:
        v = {{"type", "int"}, {"value", e.i}};
        break;
      case Prefs::Type::Float:
        v = {{"type", "float"}, {"value", tidy(e.f)}};
        break;
      case Prefs::Type::String:
        v = {{"type", "string"}, {"value", e.s}};
        break;
    }
    prefs[e.key] = std::move(v);
  }
  d["prefs"] = std::move(prefs);
  d["log"] = app.log().lines();
  d["openedUrls"] = app.application().openedUrls();
  // With the replace handler, invalid UTF-8 in names or log lines becomes a replacement character;
  // the default handler would throw.
  return d.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace gz
