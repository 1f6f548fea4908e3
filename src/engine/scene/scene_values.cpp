// Reading field values from scene files, and resolving the references among them.
#include <fstream>
#include <sstream>

#include "engine/app.h"
#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

// Joins the parts of a message and drops an empty object or field. File "a.json", object
// "Hall/Door", field "tag" and "expected a string" give: a.json: object "Hall/Door", field "tag":
// expected a string.
std::string describe(const std::string& file, const std::string& objPath, const std::string& field,
                     const std::string& what) {
  std::string s = file;
  if (!objPath.empty()) s += ": object \"" + objPath + "\"";
  if (!field.empty()) s += ", field \"" + field + "\"";
  return s + ": " + what;
}

// Returns false only when the file cannot be opened, and then leaves out as it was. An empty file
// is a success with an empty string. Binary mode keeps the bytes unchanged on platforms that
// translate line ends.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// The length must match exactly, which lets callers try 4 numbers and then 3 on the same value. On
// failure out may be partly written: [1, "x", 3] sets out[0] before it fails, so the numbers count
// only when the result is true.
bool readVec(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

// The length of the list picks the form: four numbers are a quaternion, three are Euler angles. A
// quaternion is normalized, so [0, 0, 0, 2] becomes [0, 0, 0, 1]. q is written only on success.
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

// Accepts a float that has no fraction, so 3.0 reads as 3 while 3.5 is refused. out is written
// only on success.
bool readInt(const json& v, int& out) {
  if (v.is_number_integer()) {
    // Read at 64 bits so that the range can be tested before narrowing: 2147483648 is refused
    // instead of wrapping to a negative int.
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

namespace {

// Gives 0 to 15 for a digit in either case, and -1 for other characters, which callers must test
// before combining digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColor(const json& v, Color& c) {
  // Alpha starts at 1 and a list of three numbers does not touch it, so a colour without alpha is
  // opaque. A list of the wrong length fails before anything is written.
  float a[4] = {1, 1, 1, 1};
  if (readVec(v, a, 4) || readVec(v, a, 3)) {
    c = Color{a[0], a[1], a[2], a[3]};
    return true;
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    // Each turn reads one pair of digits after the "#". For "#ff8000" the loop runs three times
    // and gives 1, 128 / 255 (about 0.502) and 0, leaving alpha at 1; nine characters give a
    // fourth turn for alpha.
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

// The phrases are worded to follow "expected " in a message, so a new kind needs one that reads
// well there.
const char* kindName(FieldKind k) {
  switch (k) {
    case FieldKind::Int:
      return "an integer";
    case FieldKind::Float:
      return "a number";
    case FieldKind::Bool:
      return "true or false";
    case FieldKind::String:
      return "a string";
    case FieldKind::Vec2:
      return "a list of 2 numbers";
    case FieldKind::Vec3:
      return "a list of 3 numbers";
    case FieldKind::Vec4:
      return "a list of 4 numbers";
    case FieldKind::Quat:
      return "a rotation ([x, y, z, w] or Euler degrees [x, y, z])";
    case FieldKind::Color:
      return "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")";
    case FieldKind::Enum:
      return "one of the enum's names";
    case FieldKind::ObjectRef:
      return "an object path or null";
    case FieldKind::ComponentRef:
      return "an object path (\"path\" or \"path#Class\") or null";
    case FieldKind::IntList:
      return "a list of integers";
    case FieldKind::FloatList:
      return "a list of numbers";
    case FieldKind::BoolList:
      return "a list of booleans";
    case FieldKind::StringList:
      return "a list of strings";
    case FieldKind::Vec3List:
      return "a list of [x, y, z]";
    case FieldKind::ObjectRefList:
      return "a list of object paths";
    case FieldKind::ComponentRefList:
      return "a list of object paths";
    case FieldKind::Event:
      return "a list of bindings \"path#Class.Operation\" or {target, call, arg}";
  }
  return "?";
}

}  // namespace

namespace {

/// Splits "path#Class" (class optional).
void splitRef(const std::string& s, std::string& path, std::string& cls) {
  // The last "#" splits, so an object's own name may contain one: "a#b#Door" gives path "a#b" and
  // class "Door". Without a "#", or with nothing after it, cls is empty and the callers treat the
  // class as not named.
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
  // isA() is asked of the component's class, so a component of a derived class also satisfies a
  // reference to its base.
  for (auto& c : n.components)
    if (c.info && c.info->isA(need)) return true;
  return false;
}

/// Object reference: checks or resolves; out is AnyRef or null.
std::string resolveObjectRef(const json& v, AnyRef* out, RefResolver& r) {
  // Null is a valid value and clears the reference; it is not reported as unresolved.
  if (v.is_null()) {
    if (out) out->reset();
    return "";
  }
  if (!v.is_string()) return "expected an object path or null";
  const std::string path = v.get<std::string>();
  // While checking there are no objects for this scene yet, so the path is looked up among the
  // parsed nodes and out is left alone. A kept object counts as well, since it will still be there
  // when the scene is built.
  if (!r.building) {
    if (r.findNode(path) || r.findKept(path)) return "";
    return "reference \"" + path + "\" does not resolve";
  }
  Object* o = r.findObject(path);
  // The scene's own objects are searched first, so one of them wins over a kept object with the
  // same path.
  if (!o) o = r.findKept(path);
  if (!o) return "reference \"" + path + "\" does not resolve";
  if (out) *out = Ref<Object>(o);
  return "";
}

// The field's type limits which components fit, and an optional "#Class" narrows the choice
// further. Checking looks at the classes listed on the parsed node; building looks at the real
// components and takes the first that passes both tests.
std::string resolveComponentRef(const FieldInfo& f, const json& v, AnyRef* out, RefResolver& r) {
  if (v.is_null()) {
    if (out) out->reset();
    return "";
  }
  if (!v.is_string()) return std::string("expected ") + kindName(FieldKind::ComponentRef);
  std::string path, cls;
  splitRef(v.get<std::string>(), path, cls);
  const ClassInfo* named = nullptr;
  if (!cls.empty() && !(named = r.registry().find(cls)))
    return "unknown component class \"" + cls + "\"";
  // This is null when the field's type is not a registered class. The check by class is then
  // skipped, and castTarget() decides during building.
  const ClassInfo* need = r.registry().find(f.refType);
  if (!r.building) {
    const SceneNode* n = r.findNode(path);
    if (!n) {
      // A kept object has no parsed node to inspect, so only its existence is checked now; whether
      // it has a fitting component shows when the scene is built.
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
    // castTarget() gives null for a component that is not of the field's type, and the search
    // moves on to the next one.
    if (void* p = f.castTarget(*c)) {
      if (out) *out = AnyRef(p, c->liveSlot());
      return "";
    }
  }
  return "object \"" + path + "\" has no component of the field's type";
}

// Converts v to the kind the operation declares. A binding that gives no argument arrives here as
// null, which only the None kind accepts, so leaving out a needed argument is an error.
std::string readArg(const json& v, Arg::Kind want, Arg& out) {
  switch (want) {
    case Arg::Kind::None:
      if (!v.is_null()) return "operation takes no argument";
      out = Arg::none();
      return "";
    case Arg::Kind::Int: {
      int i;
      // Goes through readInt(), so 3.0 is taken for an integer argument while 3.5 is refused.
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
      if (v.is_string())
        out = Arg::ofString(v.get<std::string>());
      else if (v.is_number_integer())
        out = Arg::ofString(std::to_string(v.get<int64_t>()));
      else
        return "operation takes a string argument";
      return "";
  }
  return "bad argument";
}

// Both written forms are reduced to a target path and a "Class.Operation" call, and from there
// share one set of checks. The class, operation and argument are tested in the checking and the
// building phase alike; only the lookup of the target differs.
std::string resolveBinding(const json& b, EventBinding* out, RefResolver& r) {
  std::string target, call;
  // Stays null in the string form, which therefore suits only operations that take no argument.
  json arg = nullptr;
  bool dynamic = false;
  if (b.is_string()) {
    // "path#Class.Operation"
    const std::string s = b.get<std::string>();
    // For "Hall/Door#Lock.Open" the target is "Hall/Door" and the call "Lock.Open". The last "#"
    // splits, so the path may contain others.
    const size_t hash = s.rfind('#');
    if (hash == std::string::npos) return "binding \"" + s + "\" is not \"path#Class.Operation\"";
    target = s.substr(0, hash);
    call = s.substr(hash + 1);
  } else if (b.is_object() && b.contains("target") && b.contains("call") &&
             b["target"].is_string() && b["call"].is_string()) {
    // The contains() tests above must come first: on a const JSON object, operator[] requires the
    // key to exist.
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
  // The dot is searched for in the call only, so dots in the object path do no harm. The first one
  // splits: "Lock.Open" gives class "Lock" and operation "Open".
  const size_t dot = call.find('.');
  if (dot == std::string::npos) return "call \"" + call + "\" is not \"Class.Operation\"";
  const std::string cls = call.substr(0, dot), opName = call.substr(dot + 1);
  const ClassInfo* info = r.registry().find(cls);
  if (!info) return "unknown component class \"" + cls + "\"";
  const OpInfo* op = info->op(opName);
  if (!op) return cls + " has no operation \"" + opName + "\"";
  Arg a;
  // A dynamic binding does not read its "arg", so a stays as constructed; it needs an operation
  // that takes an argument. Otherwise the fixed argument must convert to the operation's kind.
  if (dynamic) {
    if (op->arg == Arg::Kind::None) return call + ": takes no argument, so it cannot be dynamic";
  } else if (std::string e = readArg(arg, op->arg, a); !e.empty()) {
    return call + ": " + e;
  }
  if (!r.building) {
    const SceneNode* n = r.findNode(target);
    // For a kept object only the existence is checked here, as there is no parsed node; its
    // components are searched when the binding is built.
    if (!n && !r.findKept(target)) return "reference \"" + target + "\" does not resolve";
    if (n && !nodeHasClass(*n, info)) return "object \"" + target + "\" has no " + cls;
    return "";
  }
  Object* o = r.findObject(target);
  if (!o) o = r.findKept(target);
  if (!o) return "reference \"" + target + "\" does not resolve";
  // Binds to the first component of the class or of a class derived from it; others of that class
  // on the object are not reachable through a binding.
  for (auto& c : o->components())
    if (c->classInfo().isA(info)) {
      if (out) *out = EventBinding{Ref<Component>(c.get()), op, a, dynamic};
      return "";
    }
  return "object \"" + target + "\" has no " + cls;
}

}  // namespace

// Reads v as the field's kind and returns "" or the fault, without saying which object or field it
// concerns. With dest null, p is null and the same tests run without storing anything. A single
// value is stored only after it has been read in full, so a fault leaves the field as it was.
std::string applyField(const FieldInfo& f, const json& v, Component* dest, RefResolver& r) {
  void* p = dest ? f.addr(*dest) : nullptr;
  const std::string want = std::string("expected ") + kindName(f.kind);
  switch (f.kind) {
    case FieldKind::Int: {
      // Read into a local first, so that a check without a destination takes the same path as a
      // real load.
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
      // With names Off and On, both "On" and 1 give 1, while 2 is refused. When the field has no
      // names, any integer from 0 up is accepted.
      int idx = -1;
      if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (size_t i = 0; i < f.enumNames.size(); ++i)
          if (f.enumNames[i] == s) idx = int(i);
        if (idx < 0) {
          // The message lists the valid names so that a misspelt one can be corrected from the
          // log.
          std::string names;
          for (auto& n : f.enumNames) names += (names.empty() ? "" : ", ") + n;
          return "\"" + s + "\" is not one of: " + names;
        }
      } else if (!readInt(v, idx) || idx < 0 ||
                 (!f.enumNames.empty() && idx >= int(f.enumNames.size()))) {
        return want;
      }
      // The value is written as an int, so an enum field must have the size of an int.
      if (p) *static_cast<int*>(p) = idx;
      return "";
    }
    case FieldKind::ObjectRef:
      return resolveObjectRef(v, static_cast<AnyRef*>(p), r);
    case FieldKind::ComponentRef:
      return resolveComponentRef(f, v, static_cast<AnyRef*>(p), r);
    // The list kinds leave the switch here and share the loop below, which reads them item by
    // item. The kinds above have all returned by then.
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
  // An empty list is valid: the loop does not run and the result is "".
  if (!v.is_array()) return want;
  for (size_t i = 0; i < v.size(); ++i) {
    const json& e = v[i];
    // Items are numbered from 0, so a fault in the third reads "item 2: expected an integer".
    const std::string at = "item " + std::to_string(i) + ": ";
    std::string err;
    switch (f.kind) {
      case FieldKind::IntList: {
        int x;
        if (!readInt(e, x))
          err = "expected an integer";
        else if (p)
          static_cast<std::vector<int>*>(p)->push_back(x);
        break;
      }
      case FieldKind::FloatList:
        if (!e.is_number())
          err = "expected a number";
        else if (p)
          static_cast<std::vector<float>*>(p)->push_back(e.get<float>());
        break;
      case FieldKind::BoolList:
        if (!e.is_boolean())
          err = "expected true or false";
        else if (p)
          static_cast<std::vector<bool>*>(p)->push_back(e.get<bool>());
        break;
      case FieldKind::StringList:
        if (!e.is_string())
          err = "expected a string";
        else if (p)
          static_cast<std::vector<std::string>*>(p)->push_back(e.get<std::string>());
        break;
      case FieldKind::Vec3List: {
        float a[3];
        if (!readVec(e, a, 3))
          err = "expected [x, y, z]";
        else if (p)
          static_cast<std::vector<Vec3>*>(p)->push_back(Vec3(a[0], a[1], a[2]));
        break;
      }
      case FieldKind::ObjectRefList:
      case FieldKind::ComponentRefList: {
        // Every Ref<T> has AnyRef's layout, so the list is filled through it.
        AnyRef ref;
        // The item resolves into a local reference first and joins the list only if that succeeds.
        // A null item also succeeds and is stored as an empty reference, so later items keep their
        // positions.
        err = f.kind == FieldKind::ObjectRefList ? resolveObjectRef(e, p ? &ref : nullptr, r)
                                                 : resolveComponentRef(f, e, p ? &ref : nullptr, r);
        if (err.empty() && p) {
          auto* list = static_cast<std::vector<Ref<Object>>*>(p);
          // The list gets an empty element first, and the resolved reference is then assigned to
          // its AnyRef part, because the item type of the real list is not known here.
          list->emplace_back();
          static_cast<AnyRef&>(list->back()) = ref;
        }
        break;
      }
      case FieldKind::Event: {
        EventBinding b;
        // Resolved into a local, so a faulty binding never reaches the event; good ones are stored
        // in file order.
        err = resolveBinding(e, p ? &b : nullptr, r);
        if (err.empty() && p) static_cast<Event*>(p)->bindings.push_back(b);
        break;
      }
      default:
        break;
    }
    // The first faulty item ends the reading, so one message is given for a list even when several
    // items are wrong.
    if (!err.empty()) return at + err;
  }
  return "";
}

}  // namespace gz
