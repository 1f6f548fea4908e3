// One codec per field kind: how a value is read from scene data (checked against the parsed
// tree first, then set on the objects made from it), written to the dump, and described in
// messages. Composite kinds (structs, lists) recurse into the codecs of their parts.
#include <sys/stat.h>

#include <cmath>

#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

// Works in double, because 0.1f widened is 0.10000000149: times 1e5 it rounds to 10000, and
// dividing again gives the double that prints as 0.1. Anything finer than five decimals is lost,
// so 0.000004 is written as 0.
double tidy(float v) {
  const double r = std::round(double(v) * 1e5) / 1e5;
  return r == 0 ? 0.0 : r;  // no "-0"
}

namespace {

// Returns false so that a reader can end with "return fail(...)". It sets just the message and
// leaves err.at alone, since the enclosing lists and structs build that place themselves.
bool fail(ValueError& err, std::string what) {
  err.what = std::move(what);
  return false;
}

// A null need asks whether the node has components at all. Otherwise a component of a derived
// class counts too, and entries whose class info is null are passed over.
bool nodeHasClass(const SceneNode& n, const ClassInfo* need) {
  if (!need) return !n.components.empty();
  for (auto& c : n.components)
    if (c.info && c.info->isA(need)) return true;
  return false;
}

/// Splits "path#Class" (class optional).
void splitRef(const std::string& s, std::string& path, std::string& cls) {
  // Splits at the last '#', so "a#b#C" gives path "a#b" and class "C". A path that itself holds a
  // '#' must therefore be followed by a class, or its tail is taken for one.
  const size_t hash = s.rfind('#');
  path = hash == s.npos ? s : s.substr(0, hash);
  cls = hash == s.npos ? "" : s.substr(hash + 1);
}

/// The object at path while building (the kept ones too); null when none.
Object* objectAt(const std::string& path, RefResolver& r) {
  // Objects found by findObject win over kept ones with the same path; the check pass likewise
  // accepts either a node of the parsed tree or a kept object.
  Object* o = r.findObject(path);
  return o ? o : r.findKept(path);
}

std::string unresolved(const std::string& path) {
  return "reference \"" + path + "\" does not resolve";
}

json vecJson(const float* v, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(tidy(v[i]));
  return a;
}

// Returns -1 for a character that is not a hex digit, which callers must test before combining
// digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColor(const json& v, Color& c) {
  // Alpha starts at 1, for lists of three numbers that do not give it.
  float a[4] = {1, 1, 1, 1};
  if (readVec(v, a, 4) || readVec(v, a, 3)) {
    c = Color{a[0], a[1], a[2], a[3]};
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  // Seven characters are "#rrggbb" and nine are "#rrggbbaa"; the short "#rgb" form is refused
  // here.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float ch[4] = {1, 1, 1, 1};
  // Takes two digits per channel after the '#'. With seven characters i runs 0 to 2 and ch[3]
  // stays 1; with nine it also reaches 3. "#ff8000" gives 1, 128/255 = about 0.502, 0 and alpha 1.
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    ch[i] = float(hi * 16 + lo) / 255.0f;
  }
  c = Color{ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// Returns "" on success and otherwise the fault as text, leaving out untouched in that case. The
// kind comes from the operation, not from the JSON, so true is refused where an integer is wanted
// and not converted.
std::string readArg(const json& v, Arg::Kind want, Arg& out) {
  switch (want) {
    case Arg::Kind::None:
      // A binding with no "arg" arrives here as null, so leaving it out and writing null mean the
      // same.
      if (!v.is_null()) return "operation takes no argument";
      out = Arg::none();
      return "";
    case Arg::Kind::Int: {
      int i = 0;
      if (std::string e = readInt(v, i); !e.empty())
        return "operation takes an integer argument: " + e;
      out = Arg::ofInt(i);
      return "";
    }
    case Arg::Kind::Float: {
      float f = 0;
      if (std::string e = readFloat(v, f); !e.empty())
        return "operation takes a number argument: " + e;
      out = Arg::ofFloat(f);
      return "";
    }
    case Arg::Kind::Bool:
      if (!v.is_boolean()) return "operation takes a boolean argument";
      out = Arg::ofBool(v.get<bool>());
      return "";
    case Arg::Kind::String:
      if (v.is_string())
        out = Arg::ofString(v.get<std::string>());
      else if (v.is_number_integer())
        out = Arg::ofString(v.dump());  // digits as written, whatever their size
      else
        return "operation takes a string argument";
      return "";
  }
  return "bad argument";
}

/// Asset names are file names inside their folder: no way out of it.
bool safeAssetName(const std::string& n) {
  // Backslashes and embedded zero bytes are refused outright: the first separates folders on some
  // platforms, and the second would cut the path short once it is passed on as a C string.
  if (n.empty() || n[0] == '/' || n.find('\\') != n.npos || n.find('\0') != n.npos) return false;
  size_t start = 0;
  // Uses <= so that a trailing slash is seen as well: for "a/" the second round starts at 2, the
  // string's length, finds an empty part and refuses the name. "props/../x" fails at its second
  // part.
  while (start <= n.size()) {
    const size_t slash = n.find('/', start);
    const std::string part = n.substr(start, slash == n.npos ? n.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == n.npos) break;
    start = slash + 1;
  }
  return true;
}

bool isFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts. A folder does not, nor does a
  // path that cannot be examined for whatever reason.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* assetWhat(AssetKind k) {
  switch (k) {
    case AssetKind::Model:
      return "a model file under models/";
    case AssetKind::Clip:
      return "an audio clip under audio/ (or a synthesised clip's name)";
    case AssetKind::Scene:
      return "a scene name";
  }
  return "an asset name";
}

/// Checks that the named asset exists (cheap: one stat).
std::string checkAsset(AssetKind k, const std::string& name, RefResolver& r) {
  // Scenes are looked up by name in the scene manager, so neither the file name rules nor the
  // folders below apply to them.
  if (k == AssetKind::Scene) {
    if (r.app().scenes().exists(name)) return "";
    return "scene \"" + name + "\" does not exist";
  }
  if (!safeAssetName(name)) return "\"" + name + "\" is not a file name inside the asset folder";
  // A clip name without a dot is accepted here with no lookup, so a misspelt one passes this
  // check; "hit.wav" has a dot and must exist under audio/.
  if (k == AssetKind::Clip && name.find('.') == name.npos) return "";  // synthesised
  const std::string path =
      r.app().assetDir() + (k == AssetKind::Model ? "/models/" : "/audio/") + name;
  return isFile(path) ? "" : "asset \"" + name + "\" does not exist (" + path + ")";
}

// The three functions of one field kind. read with a null dest checks the value and stores
// nothing; with a dest it must point at memory of the type t describes. read returns false with
// err filled in, and write and describe have no way to report a failure.
struct Codec {
  bool (*read)(const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err);
  json (*write)(const FieldType& t, void* src);
  std::string (*describe)(const FieldType& t);
};

template <class T>
T& as(void* p) {
  // The cast is unchecked: the FieldKind that picked the codec is the sole guarantee that p points
  // at a T, so a kind registered for the wrong member type would corrupt memory.
  return *static_cast<T*>(p);
}

std::string enumList(const FieldType& t) {
  std::string names;
  for (auto& n : t.enumNames) names += (names.empty() ? "" : ", ") + n;
  return names;
}

/// Kinds that are n floats in memory and a list of n numbers in files.
template <class V, int N>
Codec floatsCodec(std::string (*what)(const FieldType&)) {
  // Parses into a local array first, so a list that readVec refuses leaves dest as it was. Writing
  // takes the address of element 0 and walks N floats from there, so V must store them
  // contiguously.
  return Codec{[](const FieldType& t, const json& v, void* dest, RefResolver&, ValueError& err) {
                 float a[N];
                 if (!readVec(v, a, N)) return fail(err, "expected " + describeType(t));
                 if (dest)
                   for (int i = 0; i < N; ++i) as<V>(dest)[i] = a[i];
                 return true;
               },
               [](const FieldType&, void* src) { return vecJson(&as<V>(src)[0], N); }, what};
}

const Codec& codecOf(FieldKind k);

/// Reads a V with reader (false when v is not one) into dest.
template <class V, bool (*Reader)(const json&, V&)>
bool readWith(const FieldType& t, const json& v, void* dest, RefResolver&, ValueError& err) {
  // Reads into a local value, so dest keeps its old contents when the reader refuses v, and the
  // same code serves a pure check with a null dest.
  V x{};
  if (!Reader(v, x)) return fail(err, "expected " + describeType(t));
  if (dest) as<V>(dest) = x;
  return true;
}

/// Same, for readers that say what is wrong ("" when fine).
template <class V, std::string (*Reader)(const json&, V&)>
bool readChecked(const FieldType&, const json& v, void* dest, RefResolver&, ValueError& err) {
  // The reader's own text becomes the error here, which can say more than "expected ..." does, for
  // example about why a number was refused.
  V x{};
  if (std::string e = Reader(v, x); !e.empty()) return fail(err, e);
  if (dest) as<V>(dest) = x;
  return true;
}

bool readBool(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool readString(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

const Codec kInt{readChecked<int, readInt>,
                 [](const FieldType&, void* src) { return json(as<int>(src)); },
                 [](const FieldType&) -> std::string { return "an integer"; }};

// Written through tidy, so the dump shows 0.1 and not the float's long expansion; a dumped value
// can thus differ slightly from the one in memory.
const Codec kFloat{readChecked<float, readFloat>,
                   [](const FieldType&, void* src) { return json(tidy(as<float>(src))); },
                   [](const FieldType&) -> std::string { return "a number"; }};

const Codec kBool{readWith<bool, readBool>,
                  [](const FieldType&, void* src) { return json(as<bool>(src)); },
                  [](const FieldType&) -> std::string { return "true or false"; }};

const Codec kString{readWith<std::string, readString>,
                    [](const FieldType&, void* src) { return json(as<std::string>(src)); },
                    [](const FieldType&) -> std::string { return "a string"; }};

const Codec kVec2 =
    floatsCodec<Vec2, 2>([](const FieldType&) -> std::string { return "a list of 2 numbers"; });
const Codec kVec3 =
    floatsCodec<Vec3, 3>([](const FieldType&) -> std::string { return "a list of 3 numbers"; });
const Codec kVec4 =
    floatsCodec<Vec4, 4>([](const FieldType&) -> std::string { return "a list of 4 numbers"; });

// Accepts two notations but writes one: a rotation given as Euler degrees comes back as a
// quaternion.
const Codec kQuat{readWith<Quat, readRotation>,
                  [](const FieldType&, void* src) {
                    const Quat& q = as<Quat>(src);
                    // The order x, y, z, w is the one the description below promises for files, so
                    // it must be changed in both places or in neither.
                    const float a[4] = {q.x, q.y, q.z, q.w};
                    return vecJson(a, 4);
                  },
                  [](const FieldType&) -> std::string {
                    return "a rotation ([x, y, z, w] or Euler degrees [x, y, z])";
                  }};

const Codec kColor{
    readWith<Color, readColor>,
    [](const FieldType&, void* src) {
      const Color& k = as<Color>(src);
      // Alpha is written even when it is 1, so a colour given as three numbers or as hex comes
      // back as a list of four.
      const float a[4] = {k.r, k.g, k.b, k.a};
      return vecJson(a, 4);
    },
    [](const FieldType&) -> std::string { return "a colour ([r, g, b(, a)] or \"#rrggbb(aa)\")"; }};

const Codec kEnum{[](const FieldType& t, const json& v, void* dest, RefResolver&, ValueError& err) {
                    int idx = -1;
                    if (v.is_string()) {
                      const std::string& s = v.get_ref<const std::string&>();
                      // Names are matched exactly, including case. The loop does not stop at a
                      // match, so if a name were listed twice the later index would win.
                      for (size_t i = 0; i < t.enumNames.size(); ++i)
                        if (t.enumNames[i] == s) idx = int(i);
                      if (idx < 0) return fail(err, "\"" + s + "\" is not one of: " + enumList(t));
                    } else if (!readInt(v, idx).empty() || idx < 0 ||
                               (!t.enumNames.empty() && idx >= int(t.enumNames.size()))) {
                      return fail(err, "expected " + describeType(t));
                    }
                    // Stored through the type's own setter and not a cast, because the C++ enum
                    // behind the field is not known here.
                    if (dest) t.setEnum(dest, idx);
                    return true;
                  },
                  [](const FieldType& t, void* src) {
                    const int i = t.getEnum(src);
                    // A value outside the name list is written as its number, so an enum without
                    // names, or one holding an unlisted value, still shows up in the dump.
                    if (i >= 0 && size_t(i) < t.enumNames.size())
                      return json(t.enumNames[size_t(i)]);
                    return json(i);
                  },
                  [](const FieldType& t) -> std::string {
                    if (t.enumNames.empty()) return "an integer";
                    return "one of " + enumList(t) + " (or its index)";
                  }};

const Codec kObjectRef{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (v.is_null()) {
        if (dest) as<Ref<Object>>(dest) = Ref<Object>();
        return true;
      }
      if (!v.is_string()) return fail(err, "expected " + describeType(t));
      const std::string& path = v.get_ref<const std::string&>();
      // In detached mode there is nothing to look paths up in: the string is accepted unresolved
      // and dest keeps its value.
      if (r.detached) return true;
      // The check pass, before objects exist: the path must name a node of the parsed tree or a
      // kept object. fail returns false, so the whole expression is the result and the message is
      // set when both lookups miss.
      if (!r.building) return (r.findNode(path) || r.hasKept(path)) || fail(err, unresolved(path));
      Object* o = objectAt(path, r);
      if (!o) return fail(err, unresolved(path));
      if (dest) as<Ref<Object>>(dest) = Ref<Object>(o);
      return true;
    },
    [](const FieldType&, void* src) {
      Object* o = as<Ref<Object>>(src).get();
      return o ? json(o->path()) : json(nullptr);
    },
    [](const FieldType&) -> std::string { return "an object path or null"; }};

const Codec kComponentRef{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (v.is_null()) {
        if (dest) t.setComponent(dest, nullptr);
        return true;
      }
      if (!v.is_string()) return fail(err, "expected " + describeType(t));
      std::string path, cls;
      splitRef(v.get<std::string>(), path, cls);
      const ClassInfo* named = nullptr;
      // The class is looked up before the detached test below, so an unknown class name is an
      // error in that mode too.
      if (!cls.empty() && !(named = r.registry().find(cls)))
        return fail(err, "unknown component class \"" + cls + "\"");
      if (r.detached) return true;
      if (!r.building) {
        const SceneNode* n = r.findNode(path);
        // A kept object has no node to inspect, so its path alone is enough here; whether it has a
        // fitting component is decided while building.
        if (!n) return r.hasKept(path) || fail(err, unresolved(path));
        // The field's class may be missing from the registry; need is then null and this test is
        // skipped, leaving the decision to t.accepts during the build.
        const ClassInfo* need = r.registry().find(t.refType);
        if (need && !nodeHasClass(*n, need))
          return fail(err, "object \"" + path + "\" has no " + need->name);
        if (named && !nodeHasClass(*n, named))
          return fail(err, "object \"" + path + "\" has no " + named->name);
        return true;
      }
      Object* o = objectAt(path, r);
      if (!o) return fail(err, unresolved(path));
      // Takes the first component in the object's order that passes both tests: it is of the class
      // after '#', if one was given, and the field accepts it. With two matching components the
      // later one cannot be reached by this notation.
      for (auto& c : o->components()) {
        if ((named && !c->classInfo().isA(named)) || !t.accepts(*c)) continue;
        if (dest) t.setComponent(dest, c.get());
        return true;
      }
      return fail(err, "object \"" + path + "\" has no component of the field's type");
    },
    [](const FieldType& t, void* src) {
      // Writes the object's path without "#Class", so the dump does not tell which of several
      // components the field points to.
      Component* c = t.getComponent(src);
      return c ? json(c->object().path()) : json(nullptr);
    },
    [](const FieldType&) -> std::string {
      return "an object path (\"path\" or \"path#Class\") or null";
    }};

const Codec kAsset{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (!v.is_null() && !v.is_string()) return fail(err, "expected " + describeType(t));
      // Null and "" both become an empty name, meaning no asset; writing turns the empty name back
      // into null.
      const std::string name = v.is_null() ? "" : v.get<std::string>();
      // Files are examined in the check pass alone. Building would repeat a stat for a name
      // already checked, and detached data is taken as it stands.
      if (!name.empty() && !r.building && !r.detached)
        if (std::string e = checkAsset(t.asset, name, r); !e.empty()) return fail(err, e);
      // Every AssetRef<K> is an AssetName; the kind lives only in the type.
      if (dest) as<AssetName>(dest).name = name;
      return true;
    },
    [](const FieldType&, void* src) {
      const std::string& n = as<AssetName>(src).name;
      return n.empty() ? json(nullptr) : json(n);
    },
    [](const FieldType& t) -> std::string { return std::string(assetWhat(t.asset)) + " or null"; }};

const Codec kStruct{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (!v.is_object()) return fail(err, "expected " + describeType(t));
      // Walks the keys that are present, so a field left out of the data keeps the value it
      // already has in dest. An unknown key is an error, which catches misspellings.
      for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldInfo* f = t.structInfo->field(it.key());
        if (!f) return fail(err, t.structInfo->name + " has no field \"" + it.key() + "\"");
        // The null dest is passed down as null; computing a member's address from it would give
        // the part's reader a bogus pointer that looks like real memory.
        if (!readValue(f->type, it.value(), dest ? f->addr(dest) : nullptr, r, err)) {
          // The place is built from the inside out as the calls return: a fault in field b of item
          // 2 of list a first gets ".b", then "[2].b", then ".a[2].b" if the list sits in a
          // struct.
          err.at = "." + it.key() + err.at;
          return false;
        }
      }
      return true;
    },
    [](const FieldType& t, void* src) {
      json o = json::object();
      for (const FieldInfo& f : t.structInfo->fields) o[f.name] = writeValue(f.type, f.addr(src));
      return o;
    },
    [](const FieldType& t) -> std::string {
      std::string names;
      for (const FieldInfo& f : t.structInfo->fields) names += (names.empty() ? "" : ", ") + f.name;
      return "an object with any of " + names;
    }};

const Codec kList{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (!v.is_array()) return fail(err, "expected " + describeType(t));
      // The data replaces the list's old contents and is not added to them. It also makes index i
      // below match the item just appended.
      if (dest) t.list.clear(dest);
      for (size_t i = 0; i < v.size(); ++i) {
        bool ok = true;
        if (dest) {
          t.list.append(dest);
          // visit hands the item to a callback, so the result has to come back through ok. The
          // item already exists at this point: when its value is refused, dest is left holding the
          // items so far plus this one.
          t.list.visit(dest, i, [&](void* item) { ok = readValue(*t.item, v[i], item, r, err); });
        } else {
          ok = readValue(*t.item, v[i], nullptr, r, err);
        }
        if (!ok) {
          err.at = "[" + std::to_string(i) + "]" + err.at;
          return false;
        }
      }
      return true;
    },
    [](const FieldType& t, void* src) {
      json a = json::array();
      for (size_t i = 0, n = t.list.size(src); i < n; ++i)
        t.list.visit(src, i, [&](void* item) { a.push_back(writeValue(*t.item, item)); });
      return a;
    },
    [](const FieldType& t) -> std::string { return "a list, each item " + describeType(*t.item); }};

// Inverse of readArg for the dump. A float goes out as stored, without the rounding that tidy
// gives to fields.
json argJson(const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::Int:
      return a.i;
    case Arg::Kind::Float:
      return a.f;
    case Arg::Kind::Bool:
      return a.b;
    case Arg::Kind::String:
      return a.s;
    case Arg::Kind::None:
      break;
  }
  return nullptr;
}

// Handles one entry of an event list. Syntax, class, operation and argument are checked in all
// modes, the target object only when there is something to resolve it in. A null out means check
// without storing.
bool readBinding(const json& b, EventBinding* out, RefResolver& r, ValueError& err) {
  std::string target, call;
  json arg = nullptr;
  bool dynamic = false;
  if (b.is_string()) {
    // "path#Class.Operation"
    const std::string& s = b.get_ref<const std::string&>();
    // The last '#' separates path and call: "Room/Door#Door.Open" gives target "Room/Door" and
    // call "Door.Open". This form has no place for an argument, so arg stays null and an operation
    // that wants a boolean or a string is refused.
    const size_t hash = s.rfind('#');
    if (hash == s.npos) return fail(err, "binding \"" + s + "\" is not \"path#Class.Operation\"");
    target = s.substr(0, hash);
    call = s.substr(hash + 1);
  } else if (const json* t = member(b, "target"), *c = member(b, "call");
             t && c && t->is_string() && c->is_string()) {
    target = t->get<std::string>();
    call = c->get<std::string>();
    if (const json* a = member(b, "arg")) arg = *a;
    if (const json* d = member(b, "dynamic")) {
      if (!d->is_boolean()) return fail(err, "\"dynamic\" is true or false");
      dynamic = d->get<bool>();
    }
  } else {
    return fail(err, "a binding is \"path#Class.Operation\" or {\"target\", \"call\", \"arg\"}");
  }
  // Splits at the first dot, so a class name cannot contain one; further dots would become part of
  // the operation's name.
  const size_t dot = call.find('.');
  if (dot == call.npos) return fail(err, "call \"" + call + "\" is not \"Class.Operation\"");
  const std::string cls = call.substr(0, dot), opName = call.substr(dot + 1);
  const ClassInfo* info = r.registry().find(cls);
  if (!info) return fail(err, "unknown component class \"" + cls + "\"");
  const OpInfo* op = info->op(opName);
  if (!op) return fail(err, cls + " has no operation \"" + opName + "\"");
  Arg a;
  // A dynamic binding has no fixed argument, so an "arg" given beside it is not looked at and a
  // keeps its default.
  if (dynamic) {
    if (op->arg == Arg::Kind::None)
      return fail(err, call + ": takes no argument, so it cannot be dynamic");
  } else if (std::string e = readArg(arg, op->arg, a); !e.empty()) {
    return fail(err, call + ": " + e);
  }
  if (r.detached) return true;
  if (!r.building) {
    const SceneNode* n = r.findNode(target);
    if (!n && !r.hasKept(target)) return fail(err, unresolved(target));
    // As with component references, the class can be tested for a node of the tree but not for a
    // kept object, which is left to the build.
    if (n && !nodeHasClass(*n, info)) return fail(err, "object \"" + target + "\" has no " + cls);
    return true;
  }
  Object* o = objectAt(target, r);
  if (!o) return fail(err, unresolved(target));
  for (auto& c : o->components())
    if (c->classInfo().isA(info)) {
      // Binds the first component of the class, derived ones included. The operation is held as a
      // plain pointer into the class info, which must therefore outlive the binding.
      if (out) *out = EventBinding{Ref<Component>(c.get()), op, a, dynamic};
      return true;
    }
  return fail(err, "object \"" + target + "\" has no " + cls);
}

const Codec kEvent{
    [](const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
      if (!v.is_array()) return fail(err, "expected " + describeType(t));
      // Bindings are replaced, not added to. They are stored one by one, so after a fault the
      // event holds those before the faulty entry.
      if (dest) as<Event>(dest).bindings.clear();
      for (size_t i = 0; i < v.size(); ++i) {
        EventBinding b;
        if (!readBinding(v[i], dest ? &b : nullptr, r, err)) {
          err.at = "[" + std::to_string(i) + "]" + err.at;
          return false;
        }
        if (dest) as<Event>(dest).bindings.push_back(b);
      }
      return true;
    },
    [](const FieldType&, void* src) {
      json a = json::array();
      for (const EventBinding& b : as<Event>(src).bindings) {
        // The target may have gone since the binding was made. A null entry is written for it, so
        // the others keep their positions in the list.
        Component* t = b.target.get();
        if (!t) {
          a.push_back(nullptr);
          continue;
        }
        // Names the target's actual class, which can be a class derived from the one the scene
        // file used.
        const std::string call = t->classInfo().name + "." + (b.op ? b.op->name : "?");
        // A binding with an argument is written in the form that carries it, as scene files do.
        if (b.dynamic)
          a.push_back(json{{"target", t->object().path()}, {"call", call}, {"dynamic", true}});
        else if (b.arg.kind != Arg::Kind::None)
          a.push_back(
              json{{"target", t->object().path()}, {"call", call}, {"arg", argJson(b.arg)}});
        else
          a.push_back(t->object().path() + "#" + call);
      }
      return a;
    },
    [](const FieldType&) -> std::string {
      return "a list of bindings \"path#Class.Operation\" or {target, call, arg}";
    }};

// Has no default case, so a compiler that warns about unhandled enum values can point here when a
// kind is added. A new kind needs its codec and a case in this switch.
const Codec& codecOf(FieldKind k) {
  switch (k) {
    case FieldKind::Int:
      return kInt;
    case FieldKind::Float:
      return kFloat;
    case FieldKind::Bool:
      return kBool;
    case FieldKind::String:
      return kString;
    case FieldKind::Vec2:
      return kVec2;
    case FieldKind::Vec3:
      return kVec3;
    case FieldKind::Vec4:
      return kVec4;
    case FieldKind::Quat:
      return kQuat;
    case FieldKind::Color:
      return kColor;
    case FieldKind::Enum:
      return kEnum;
    case FieldKind::ObjectRef:
      return kObjectRef;
    case FieldKind::ComponentRef:
      return kComponentRef;
    case FieldKind::Asset:
      return kAsset;
    case FieldKind::Struct:
      return kStruct;
    case FieldKind::List:
      return kList;
    case FieldKind::Event:
      return kEvent;
  }
  return kInt;  // unreachable: every kind has a codec
}

}  // namespace

// Lists and structs call back into this function for their parts, so nesting can go to any depth.
// Run it with a null dest first: with a real one, a fault found halfway leaves the parts before it
// already changed.
bool readValue(const FieldType& t, const json& v, void* dest, RefResolver& r, ValueError& err) {
  return codecOf(t.kind).read(t, v, dest, r, err);
}

json writeValue(const FieldType& t, void* src) {
  return codecOf(t.kind).write(t, src);
}

// Recurses for lists, so a list of Vec3 reads "a list, each item a list of 3 numbers". The text
// follows "expected " in messages and has to fit there.
std::string describeType(const FieldType& t) {
  return codecOf(t.kind).describe(t);
}

}  // namespace gz
