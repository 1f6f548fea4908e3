#include "engine/scene/scene_manager.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/app.h"
#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

std::shared_ptr<SceneNode> SceneNode::clone() const {
  auto n = std::make_shared<SceneNode>(*this);
  for (auto& c : n->children) c = c->clone();
  return n;
}

namespace {

/// An error with the place it was found: file, object path and field.
struct LoadError {
  std::string text;
};

std::string describe(const std::string& file, const std::string& objPath, const std::string& field,
                     const std::string& what) {
  std::string s = file;
  if (!objPath.empty()) s += ": object \"" + objPath + "\"";
  if (!field.empty()) s += ", field \"" + field + "\"";
  return s + ": " + what;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool readVec(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

bool readRotation(const json& v, Quat& q) {
  float a[4];
  if (readVec(v, a, 4)) {
    q = normalize(quat(a[0], a[1], a[2], a[3]));
    return true;
  }
  if (readVec(v, a, 3)) {
    q = euler(a[0], a[1], a[2]);
    return true;
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColor(const json& v, Color& c) {
  float a[4] = {1, 1, 1, 1};
  if (readVec(v, a, 4) || readVec(v, a, 3)) {
    c = Color{a[0], a[1], a[2], a[3]};
    return true;
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      const int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
      if (hi < 0 || lo < 0) return false;
      ch[i] = float(hi * 16 + lo) / 255.0f;
    }
    c = Color{ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  return false;
}

const char* kindName(FieldKind k) {
  switch (k) {
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::Bool: return "true or false";
    case FieldKind::String: return "a string";
    case FieldKind::Vec2: return "a list of 2 numbers";
    case FieldKind::Vec3: return "a list of 3 numbers";
    case FieldKind::Vec4: return "a list of 4 numbers";
    case FieldKind::Quat: return "a rotation ([x, y, z, w] or Euler degrees [x, y, z])";
    case FieldKind::Color: return "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")";
    case FieldKind::Enum: return "one of the enum's names";
    case FieldKind::ObjectRef: return "an object path or null";
    case FieldKind::ComponentRef: return "an object path (\"path\" or \"path#Class\") or null";
    case FieldKind::IntList: return "a list of integers";
    case FieldKind::FloatList: return "a list of numbers";
    case FieldKind::BoolList: return "a list of booleans";
    case FieldKind::StringList: return "a list of strings";
    case FieldKind::Vec3List: return "a list of [x, y, z]";
    case FieldKind::ObjectRefList: return "a list of object paths";
    case FieldKind::ComponentRefList: return "a list of object paths";
    case FieldKind::Event: return "a list of bindings \"path#Class.Operation\" or {target, call, arg}";
  }
  return "?";
}

bool readInt(const json& v, int& out) {
  if (v.is_number_integer()) {
    const auto x = v.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) return false;
    out = int(x);
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d != double(int64_t(d)) || d < INT32_MIN || d > INT32_MAX) return false;
    out = int(d);
    return true;
  }
  return false;
}

}  // namespace

/// Resolves object paths while checking (against parsed nodes) or building (against objects).
class RefResolver {
 public:
  RefResolver(App& app, const Registry& reg) : app_(app), reg_(reg) {}
  // Checking phase.
  const SceneNode* sceneRoot = nullptr;
  std::vector<const SceneNode*> chain;  // node ancestry of the component being checked
  // Building phase.
  bool building = false;
  std::vector<Object*> objChain;
  Object* sceneRootObjects = nullptr;  // unused: roots live in the world
  int baseUp = -1;

  App& app() { return app_; }
  const Registry& registry() { return reg_; }

  /// Checking: the node at path (or null). "." is the base itself.
  const SceneNode* findNode(const std::string& path) const {
    const SceneNode* base = baseNode();
    if (!base) return nullptr;
    if (path == ".") return base;
    const SceneNode* cur = base;
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      const SceneNode* next = nullptr;
      for (auto& c : cur->children)
        if (c->name == part) {
          next = c.get();
          break;
        }
      if (!next) return nullptr;
      cur = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return cur;
  }
  /// Building: the object at path (or null).
  Object* findObject(const std::string& path) const {
    if (baseUp < 0) return app_.world().find(path);
    if (int(objChain.size()) <= baseUp) return nullptr;
    Object* base = objChain[objChain.size() - 1 - size_t(baseUp)];
    return path == "." ? base : base->find(path);
  }
  /// Kept objects (a persistent master, say) can be referenced from any scene.
  Object* findKept(const std::string& path) const {
    Object* o = app_.world().find(path);
    return (o && app_.world().keptOnLoad(o)) ? o : nullptr;
  }

 private:
  const SceneNode* baseNode() const {
    if (baseUp < 0) return sceneRoot;
    if (int(chain.size()) <= baseUp) return nullptr;
    return chain[chain.size() - 1 - size_t(baseUp)];
  }
  App& app_;
  const Registry& reg_;
};

namespace {

/// Splits "path#Class" (class optional).
void splitRef(const std::string& s, std::string& path, std::string& cls) {
  const size_t hash = s.rfind('#');
  if (hash == std::string::npos) {
    path = s;
    cls.clear();
  } else {
    path = s.substr(0, hash);
    cls = s.substr(hash + 1);
  }
}

bool nodeHasClass(const SceneNode& n, const ClassInfo* need) {
  if (!need) return !n.components.empty();
  for (auto& c : n.components)
    if (c.info && c.info->isA(need)) return true;
  return false;
}

/// Object reference: checks or resolves; out is AnyRef or null.
std::string resolveObjectRef(const json& v, AnyRef* out, RefResolver& r) {
  if (v.is_null()) {
    if (out) out->reset();
    return "";
  }
  if (!v.is_string()) return "expected an object path or null";
  const std::string path = v.get<std::string>();
  if (!r.building) {
    if (r.findNode(path) || r.findKept(path)) return "";
    return "reference \"" + path + "\" does not resolve";
  }
  Object* o = r.findObject(path);
  if (!o) o = r.findKept(path);
  if (!o) return "reference \"" + path + "\" does not resolve";
  if (out) *out = Ref<Object>(o);
  return "";
}

std::string resolveComponentRef(const FieldInfo& f, const json& v, AnyRef* out, RefResolver& r) {
  if (v.is_null()) {
    if (out) out->reset();
    return "";
  }
  if (!v.is_string()) return std::string("expected ") + kindName(FieldKind::ComponentRef);
  std::string path, cls;
  splitRef(v.get<std::string>(), path, cls);
  const ClassInfo* named = nullptr;
  if (!cls.empty() && !(named = r.registry().find(cls))) return "unknown component class \"" + cls + "\"";
  const ClassInfo* need = r.registry().find(f.refType);
  if (!r.building) {
    const SceneNode* n = r.findNode(path);
    if (!n) {
      if (r.findKept(path)) return "";
      return "reference \"" + path + "\" does not resolve";
    }
    if (need && !nodeHasClass(*n, need)) return "object \"" + path + "\" has no " + need->name;
    if (named && !nodeHasClass(*n, named)) return "object \"" + path + "\" has no " + named->name;
    return "";
  }
  Object* o = r.findObject(path);
  if (!o) o = r.findKept(path);
  if (!o) return "reference \"" + path + "\" does not resolve";
  for (auto& c : o->components()) {
    if (named && !c->classInfo().isA(named)) continue;
    if (void* p = f.castTarget(*c)) {
      if (out) *out = AnyRef(p, o->liveSlot());
      return "";
    }
  }
  return "object \"" + path + "\" has no component of the field's type";
}

std::string readArg(const json& v, Arg::Kind want, Arg& out) {
  switch (want) {
    case Arg::Kind::None:
      if (!v.is_null()) return "operation takes no argument";
      out = Arg::none();
      return "";
    case Arg::Kind::Int: {
      int i;
      if (!readInt(v, i)) return "operation takes an integer argument";
      out = Arg::ofInt(i);
      return "";
    }
    case Arg::Kind::Float:
      if (!v.is_number()) return "operation takes a number argument";
      out = Arg::ofFloat(v.get<float>());
      return "";
    case Arg::Kind::Bool:
      if (!v.is_boolean()) return "operation takes a boolean argument";
      out = Arg::ofBool(v.get<bool>());
      return "";
    case Arg::Kind::String:
      if (v.is_string()) out = Arg::ofString(v.get<std::string>());
      else if (v.is_number_integer()) out = Arg::ofString(std::to_string(v.get<int64_t>()));
      else return "operation takes a string argument";
      return "";
  }
  return "bad argument";
}

std::string resolveBinding(const json& b, EventBinding* out, RefResolver& r) {
  std::string target, call;
  json arg = nullptr;
  bool dynamic = false;
  if (b.is_string()) {
    // "path#Class.Operation"
    const std::string s = b.get<std::string>();
    const size_t hash = s.rfind('#');
    if (hash == std::string::npos) return "binding \"" + s + "\" is not \"path#Class.Operation\"";
    target = s.substr(0, hash);
    call = s.substr(hash + 1);
  } else if (b.is_object() && b.contains("target") && b.contains("call") && b["target"].is_string() &&
             b["call"].is_string()) {
    target = b["target"].get<std::string>();
    call = b["call"].get<std::string>();
    if (b.contains("arg")) arg = b["arg"];
    if (b.contains("dynamic")) {
      if (!b["dynamic"].is_boolean()) return "\"dynamic\" is true or false";
      dynamic = b["dynamic"].get<bool>();
    }
  } else {
    return "a binding is \"path#Class.Operation\" or {\"target\", \"call\", \"arg\"}";
  }
  const size_t dot = call.find('.');
  if (dot == std::string::npos) return "call \"" + call + "\" is not \"Class.Operation\"";
  const std::string cls = call.substr(0, dot), opName = call.substr(dot + 1);
  const ClassInfo* info = r.registry().find(cls);
  if (!info) return "unknown component class \"" + cls + "\"";
  const OpInfo* op = info->op(opName);
  if (!op) return cls + " has no operation \"" + opName + "\"";
  Arg a;
  if (dynamic) {
    if (op->arg == Arg::Kind::None) return call + ": takes no argument, so it cannot be dynamic";
  } else if (std::string e = readArg(arg, op->arg, a); !e.empty()) {
    return call + ": " + e;
  }
  if (!r.building) {
    const SceneNode* n = r.findNode(target);
    if (!n && !r.findKept(target)) return "reference \"" + target + "\" does not resolve";
    if (n && !nodeHasClass(*n, info)) return "object \"" + target + "\" has no " + cls;
    return "";
  }
  Object* o = r.findObject(target);
  if (!o) o = r.findKept(target);
  if (!o) return "reference \"" + target + "\" does not resolve";
  for (auto& c : o->components())
    if (c->classInfo().isA(info)) {
      if (out) *out = EventBinding{Ref<Component>(c.get()), op, a, dynamic};
      return "";
    }
  return "object \"" + target + "\" has no " + cls;
}

}  // namespace

std::string applyField(const FieldInfo& f, const json& v, Component* dest, RefResolver& r) {
  void* p = dest ? f.addr(*dest) : nullptr;
  const std::string want = std::string("expected ") + kindName(f.kind);
  switch (f.kind) {
    case FieldKind::Int: {
      int i;
      if (!readInt(v, i)) return want;
      if (p) *static_cast<int*>(p) = i;
      return "";
    }
    case FieldKind::Float:
      if (!v.is_number()) return want;
      if (p) *static_cast<float*>(p) = v.get<float>();
      return "";
    case FieldKind::Bool:
      if (!v.is_boolean()) return want;
      if (p) *static_cast<bool*>(p) = v.get<bool>();
      return "";
    case FieldKind::String:
      if (!v.is_string()) return want;
      if (p) *static_cast<std::string*>(p) = v.get<std::string>();
      return "";
    case FieldKind::Vec2: {
      float a[2];
      if (!readVec(v, a, 2)) return want;
      if (p) *static_cast<Vec2*>(p) = Vec2(a[0], a[1]);
      return "";
    }
    case FieldKind::Vec3: {
      float a[3];
      if (!readVec(v, a, 3)) return want;
      if (p) *static_cast<Vec3*>(p) = Vec3(a[0], a[1], a[2]);
      return "";
    }
    case FieldKind::Vec4: {
      float a[4];
      if (!readVec(v, a, 4)) return want;
      if (p) *static_cast<Vec4*>(p) = Vec4(a[0], a[1], a[2], a[3]);
      return "";
    }
    case FieldKind::Quat: {
      Quat q;
      if (!readRotation(v, q)) return want;
      if (p) *static_cast<Quat*>(p) = q;
      return "";
    }
    case FieldKind::Color: {
      Color c;
      if (!readColor(v, c)) return want;
      if (p) *static_cast<Color*>(p) = c;
      return "";
    }
    case FieldKind::Enum: {
      int idx = -1;
      if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (size_t i = 0; i < f.enumNames.size(); ++i)
          if (f.enumNames[i] == s) idx = int(i);
        if (idx < 0) {
          std::string names;
          for (auto& n : f.enumNames) names += (names.empty() ? "" : ", ") + n;
          return "\"" + s + "\" is not one of: " + names;
        }
      } else if (!readInt(v, idx) || idx < 0 || (!f.enumNames.empty() && idx >= int(f.enumNames.size()))) {
        return want;
      }
      if (p) *static_cast<int*>(p) = idx;
      return "";
    }
    case FieldKind::ObjectRef:
      return resolveObjectRef(v, static_cast<AnyRef*>(p), r);
    case FieldKind::ComponentRef:
      return resolveComponentRef(f, v, static_cast<AnyRef*>(p), r);
    case FieldKind::IntList:
    case FieldKind::FloatList:
    case FieldKind::BoolList:
    case FieldKind::StringList:
    case FieldKind::Vec3List:
    case FieldKind::ObjectRefList:
    case FieldKind::ComponentRefList:
    case FieldKind::Event:
      break;
  }
  if (!v.is_array()) return want;
  for (size_t i = 0; i < v.size(); ++i) {
    const json& e = v[i];
    const std::string at = "item " + std::to_string(i) + ": ";
    std::string err;
    switch (f.kind) {
      case FieldKind::IntList: {
        int x;
        if (!readInt(e, x)) err = "expected an integer";
        else if (p) static_cast<std::vector<int>*>(p)->push_back(x);
        break;
      }
      case FieldKind::FloatList:
        if (!e.is_number()) err = "expected a number";
        else if (p) static_cast<std::vector<float>*>(p)->push_back(e.get<float>());
        break;
      case FieldKind::BoolList:
        if (!e.is_boolean()) err = "expected true or false";
        else if (p) static_cast<std::vector<bool>*>(p)->push_back(e.get<bool>());
        break;
      case FieldKind::StringList:
        if (!e.is_string()) err = "expected a string";
        else if (p) static_cast<std::vector<std::string>*>(p)->push_back(e.get<std::string>());
        break;
      case FieldKind::Vec3List: {
        float a[3];
        if (!readVec(e, a, 3)) err = "expected [x, y, z]";
        else if (p) static_cast<std::vector<Vec3>*>(p)->push_back(Vec3(a[0], a[1], a[2]));
        break;
      }
      case FieldKind::ObjectRefList:
      case FieldKind::ComponentRefList: {
        // Every Ref<T> has AnyRef's layout, so the list is filled through it.
        AnyRef ref;
        err = f.kind == FieldKind::ObjectRefList ? resolveObjectRef(e, p ? &ref : nullptr, r)
                                                 : resolveComponentRef(f, e, p ? &ref : nullptr, r);
        if (err.empty() && p) {
          auto* list = static_cast<std::vector<Ref<Object>>*>(p);
          list->emplace_back();
          static_cast<AnyRef&>(list->back()) = ref;
        }
        break;
      }
      case FieldKind::Event: {
        EventBinding b;
        err = resolveBinding(e, p ? &b : nullptr, r);
        if (err.empty() && p) static_cast<Event*>(p)->bindings.push_back(b);
        break;
      }
      default:
        break;
    }
    if (!err.empty()) return at + err;
  }
  return "";
}

namespace {

/// Turns JSON into scene nodes, expanding templates; reports the first error.
class Parser {
 public:
  Parser(SceneManager& sm, const Registry& reg,
         std::function<std::shared_ptr<SceneNode>(const std::string&, std::string&)> tmpl)
      : reg_(reg), templates_(std::move(tmpl)) {
    (void)sm;
  }

  /// Parses one object description; basePath is the node path for messages.
  std::shared_ptr<SceneNode> node(const json& j, const std::string& file, const std::string& parentPath,
                                  int depthInTemplate, std::string& err) {
    if (!j.is_object()) {
      err = describe(file, parentPath, "", "an object must be a JSON object");
      return nullptr;
    }
    std::shared_ptr<SceneNode> n;
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    if (j.contains("template")) {
      if (!j["template"].is_string()) {
        err = describe(file, parentPath, "template", "expected a template name");
        return nullptr;
      }
      const std::string t = j["template"].get<std::string>();
      std::string terr;
      auto base = templates_(t, terr);
      if (!base) {
        err = describe(file, joinPath(parentPath, name.empty() ? t : name), "template", terr);
        return nullptr;
      }
      n = base->clone();
      if (name.empty()) name = n->name;
    } else {
      n = std::make_shared<SceneNode>();
      if (name.empty()) {
        err = describe(file, parentPath, "name", "every object needs a \"name\"");
        return nullptr;
      }
    }
    n->name = name;
    const std::string path = joinPath(parentPath, name);
    if (name.find('/') != std::string::npos) {
      err = describe(file, path, "name", "an object name cannot contain \"/\"");
      return nullptr;
    }
    static const char* kKeys[] = {"name", "template", "tag", "layer", "active", "keepOnLoad", "position",
                                  "rotation", "scale", "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
          std::end(kKeys)) {
        err = describe(file, path, it.key(), "unknown object key");
        return nullptr;
      }
    }
    auto fail = [&](const char* field, const std::string& what) {
      err = describe(file, path, field, what);
      return nullptr;
    };
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) return fail("tag", "expected a string");
      n->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      if (!readInt(j["layer"], n->layer) || n->layer < 0 || n->layer > 31) return fail("layer", "expected 0..31");
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return fail("active", "expected true or false");
      n->active = j["active"].get<bool>();
    }
    if (j.contains("keepOnLoad")) {
      if (!j["keepOnLoad"].is_boolean()) return fail("keepOnLoad", "expected true or false");
      n->keepOnLoad = j["keepOnLoad"].get<bool>();
    }
    float a[3];
    if (j.contains("position")) {
      if (!readVec(j["position"], a, 3)) return fail("position", "expected [x, y, z]");
      n->position = Vec3(a[0], a[1], a[2]);
    }
    if (j.contains("rotation") && !readRotation(j["rotation"], n->rotation))
      return fail("rotation", "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (j.contains("scale")) {
      if (!readVec(j["scale"], a, 3)) return fail("scale", "expected [x, y, z]");
      n->scale = Vec3(a[0], a[1], a[2]);
    }
    if (j.contains("components")) {
      const json& comps = j["components"];
      if (!comps.is_array()) return fail("components", "expected a list of components");
      for (const json& c : comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return fail("components", "each component needs a \"type\"");
        const std::string type = c["type"].get<std::string>();
        const ClassInfo* info = reg_.find(type);
        if (!info) return fail("components", "unknown component \"" + type + "\"");
        if (!info->create) return fail("components", "component \"" + type + "\" is abstract");
        // An instance's entry overrides the template's first component of that type.
        ComponentSpec* entry = nullptr;
        for (auto& existing : n->components)
          if (existing.info == info) {
            entry = &existing;
            break;
          }
        if (!entry) {
          n->components.push_back(ComponentSpec{info});
          entry = &n->components.back();
        }
        auto setField = [&](const std::string& key, const json& value) {
          if (!info->field(key)) return false;
          entry->fields[key] = value;
          entry->origin[key] = {depthInTemplate, file};
          return true;
        };
        for (auto it = c.begin(); it != c.end(); ++it) {
          if (it.key() == "type") continue;
          if (it.key() == "enabled") {
            if (!it.value().is_boolean()) return fail("enabled", "expected true or false");
            entry->enabled = it.value().get<bool>();
            continue;
          }
          // "fields" holds values whose names clash with the keys above (an Image's "type").
          if (it.key() == "fields" && it.value().is_object() && !info->field("fields")) {
            for (auto f = it.value().begin(); f != it.value().end(); ++f)
              if (!setField(f.key(), f.value()))
                return fail(f.key().c_str(), type + " has no field \"" + f.key() + "\"");
            continue;
          }
          if (!setField(it.key(), it.value()))
            return fail(it.key().c_str(), type + " has no field \"" + it.key() + "\"");
        }
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) return fail("children", "expected a list of objects");
      for (const json& c : j["children"]) {
        auto child = node(c, file, path, depthInTemplate < 0 ? -1 : depthInTemplate + 1, err);
        if (!child) return nullptr;
        n->children.push_back(child);
      }
    }
    return n;
  }

  static std::string joinPath(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

 private:
  const Registry& reg_;
  std::function<std::shared_ptr<SceneNode>(const std::string&, std::string&)> templates_;
};

/// Checks every field of every component in the tree against the tree itself.
std::string checkTree(const SceneNode& n, const std::string& path, RefResolver& r) {
  r.chain.push_back(&n);
  for (const ComponentSpec& c : n.components) {
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      const auto& origin = c.origin.at(it.key());
      r.baseUp = origin.first;
      if (std::string e = applyField(*f, it.value(), nullptr, r); !e.empty()) {
        r.chain.pop_back();
        return describe(origin.second, path, c.info->name + "." + it.key(), e);
      }
    }
  }
  for (auto& ch : n.children) {
    const std::string e = checkTree(*ch, path.empty() ? ch->name : path + "/" + ch->name, r);
    if (!e.empty()) {
      r.chain.pop_back();
      return e;
    }
  }
  r.chain.pop_back();
  return "";
}

/// Creates objects for the tree (inside a construction batch).
Object* createTree(World& w, const SceneNode& n, Object* parent, std::vector<std::pair<const SceneNode*, Object*>>& made) {
  Object* o = w.create(n.name, parent);
  o->setTag(n.tag);
  o->setLayer(n.layer);
  o->setLocalPosition(n.position);
  o->setLocalRotation(n.rotation);
  o->setLocalScale(n.scale);
  o->setActive(n.active);
  if (n.keepOnLoad && !parent) w.keepOnLoad(o);
  made.emplace_back(&n, o);
  for (const ComponentSpec& c : n.components) {
    Component* comp = o->addComponent(*c.info);
    if (comp && !c.enabled) comp->setEnabled(false);
  }
  for (auto& ch : n.children) createTree(w, *ch, o, made);
  return o;
}

void chainOf(Object* o, std::vector<Object*>& chain) {
  chain.clear();
  for (Object* p = o; p; p = p->parent()) chain.push_back(p);
  std::reverse(chain.begin(), chain.end());
}

/// Sets the fields of the objects made from the tree; errors here were ruled out by checkTree.
void fillFields(App& app, std::vector<std::pair<const SceneNode*, Object*>>& made) {
  RefResolver r(app, app.registry());
  r.building = true;
  for (auto& [node, obj] : made) {
    chainOf(obj, r.objChain);
    for (size_t i = 0; i < node->components.size(); ++i) {
      const ComponentSpec& c = node->components[i];
      // Components of the object in order; the entry order matches the creation order.
      Component* comp = i < obj->components().size() ? obj->components()[i].get() : nullptr;
      if (!comp) continue;
      for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
        const FieldInfo* f = c.info->field(it.key());
        const auto& origin = c.origin.at(it.key());
        r.baseUp = origin.first;
        // Lists are replaced, not appended to the constructor's defaults.
        switch (f->kind) {
          case FieldKind::IntList: static_cast<std::vector<int>*>(f->addr(*comp))->clear(); break;
          case FieldKind::FloatList: static_cast<std::vector<float>*>(f->addr(*comp))->clear(); break;
          case FieldKind::BoolList: static_cast<std::vector<bool>*>(f->addr(*comp))->clear(); break;
          case FieldKind::StringList: static_cast<std::vector<std::string>*>(f->addr(*comp))->clear(); break;
          case FieldKind::Vec3List: static_cast<std::vector<Vec3>*>(f->addr(*comp))->clear(); break;
          case FieldKind::ObjectRefList:
          case FieldKind::ComponentRefList: static_cast<std::vector<Ref<Object>>*>(f->addr(*comp))->clear(); break;
          case FieldKind::Event: static_cast<Event*>(f->addr(*comp))->bindings.clear(); break;
          default: break;
        }
        if (std::string e = applyField(*f, it.value(), comp, r); !e.empty())
          app.log().error(describe(origin.second, obj->path(), c.info->name + "." + it.key(), e));
      }
    }
  }
}

}  // namespace

SceneManager::SceneManager(App& app) : app_(app) {}
SceneManager::~SceneManager() = default;

std::string SceneManager::scenePath(const std::string& name) const {
  return app_.assetDir() + "/scenes/" + name + ".json";
}

static bool validName(const std::string& name) {
  // Names are file stems: no path separators or parent steps.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != ".." && name.find('\0') == std::string::npos;
}

bool SceneManager::exists(const std::string& name) const {
  if (!validName(name)) return false;
  std::ifstream f(scenePath(name));
  return bool(f);
}

std::vector<std::string> SceneManager::sceneNames() const {
  std::vector<std::string> out;
  if (DIR* d = opendir((app_.assetDir() + "/scenes").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.substr(n.size() - 5) == ".json") out.push_back(n.substr(0, n.size() - 5));
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<SceneNode> SceneManager::templateNode(const std::string& name, std::string& error) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!validName(name)) {
    error = "bad template name \"" + name + "\"";
    return nullptr;
  }
  const std::string file = app_.assetDir() + "/templates/" + name + ".json";
  std::string text;
  if (!readFile(file, text)) {
    error = "template \"" + name + "\" does not exist (" + file + ")";
    return nullptr;
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = file + ": not valid JSON";
    return nullptr;
  }
  // A template is one object tree; guard against templates that include themselves.
  templates_[name] = nullptr;
  Parser p(*this, app_.registry(), [this](const std::string& t, std::string& e) {
    if (auto it = templates_.find(t); it != templates_.end() && !it->second) {
      e = "template \"" + t + "\" includes itself";
      return std::shared_ptr<SceneNode>();
    }
    return templateNode(t, e);
  });
  auto n = p.node(j, file, "", 0, error);
  templates_.erase(name);
  if (!n) return nullptr;
  // Check references inside the template against the template alone.
  RefResolver r(app_, app_.registry());
  if (std::string e = checkTree(*n, n->name, r); !e.empty()) {
    error = e;
    return nullptr;
  }
  templates_[name] = n;
  return n;
}

std::shared_ptr<SceneNode> SceneManager::prepare(const std::string& name, std::string& error) {
  if (!validName(name)) {
    error = "unknown scene \"" + name + "\"";
    return nullptr;
  }
  const std::string file = scenePath(name);
  std::string text;
  if (!readFile(file, text)) {
    error = "unknown scene \"" + name + "\" (no " + file + ")";
    return nullptr;
  }
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    error = file + ": not valid JSON: " + e.what();
    return nullptr;
  }
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    error = file + ": a scene is {\"objects\": [...]}";
    return nullptr;
  }
  auto root = std::make_shared<SceneNode>();
  Parser p(*this, app_.registry(), [this](const std::string& t, std::string& e) { return templateNode(t, e); });
  for (const json& o : j["objects"]) {
    auto n = p.node(o, file, "", -1, error);
    if (!n) return nullptr;
    root->children.push_back(n);
  }
  RefResolver r(app_, app_.registry());
  r.sceneRoot = root.get();
  for (auto& c : root->children) {
    if (std::string e = checkTree(*c, c->name, r); !e.empty()) {
      error = e;
      return nullptr;
    }
  }
  return root;
}

std::string SceneManager::validate(const std::string& name) {
  std::string err;
  prepare(name, err);
  return err;
}

std::string SceneManager::switchTo(const std::string& name, std::shared_ptr<SceneNode> prepared) {
  World& w = app_.world();
  w.unloadScene();
  active_ = name;
  std::vector<std::pair<const SceneNode*, Object*>> made;
  w.beginConstruct();
  for (auto& c : prepared->children) {
    // A kept object of the same name (a persistent master) is not made twice.
    Object* existing = w.find(c->name);
    if (c->keepOnLoad && existing && w.keptOnLoad(existing)) continue;
    createTree(w, *c, nullptr, made);
  }
  fillFields(app_, made);
  w.endConstruct();
  app_.log().info("scene loaded: " + name);
  return "";
}

std::string SceneManager::loadNow(const std::string& name) {
  std::string err;
  auto prepared = prepare(name, err);
  if (!prepared) {
    app_.log().error(err);
    return err;
  }
  return switchTo(name, prepared);
}

bool SceneManager::load(const std::string& name) {
  std::string err;
  auto prepared = prepare(name, err);
  if (!prepared) {
    app_.log().error(err);
    return false;
  }
  pending_ = name;
  pendingPrepared_ = prepared;
  return true;
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(const std::string& name) {
  if (!exists(name)) {
    app_.log().error("unknown scene \"" + name + "\"");
    return nullptr;
  }
  auto op = std::make_shared<AsyncLoad>();
  op->sceneName = name;
  loading_.push_back(Loading{op, nullptr, 0});
  return op;
}

void SceneManager::endOfFrame() {
  // Background loads: read and check the file on the second frame, then wait at 0.9.
  for (size_t i = 0; i < loading_.size();) {
    Loading& l = loading_[i];
    if (l.op->cancelled || (l.op.use_count() == 1 && !l.op->allowSceneActivation)) {
      // Cancelled, or withheld with nobody left holding it who could ever allow it.
      loading_.erase(loading_.begin() + long(i));
      continue;
    }
    ++l.frames;
    if (!l.prepared && l.frames >= 2) {
      std::string err;
      l.prepared = prepare(l.op->sceneName, err);
      if (!l.prepared) {
        l.op->error = err;
        app_.log().error(err);
        loading_.erase(loading_.begin() + long(i));
        continue;
      }
      l.op->progress = 0.9f;
    } else if (!l.prepared) {
      l.op->progress = 0.45f;
    }
    if (l.prepared && l.op->allowSceneActivation && pending_.empty()) {
      pending_ = l.op->sceneName;
      pendingPrepared_ = l.prepared;
      auto op = l.op;
      loading_.erase(loading_.begin() + long(i));
      switchTo(pending_, pendingPrepared_);
      pending_.clear();
      pendingPrepared_.reset();
      op->progress = 1.0f;
      op->isDone = true;
      return;  // other loads wait for the next frame
    }
    ++i;
  }
  if (!pending_.empty()) {
    const std::string name = pending_;
    auto prepared = pendingPrepared_;
    pending_.clear();
    pendingPrepared_.reset();
    switchTo(name, prepared);
  }
}

Object* SceneManager::instantiate(const std::string& templateName, Object* parent) {
  std::string err;
  auto n = templateNode(templateName, err);
  if (!n) {
    app_.log().error(err);
    return nullptr;
  }
  World& w = app_.world();
  std::vector<std::pair<const SceneNode*, Object*>> made;
  w.beginConstruct();
  Object* root = createTree(w, *n, parent, made);
  fillFields(app_, made);
  w.endConstruct();
  return root;
}

}  // namespace gz
