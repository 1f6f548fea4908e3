/*
 * Reads input scripts, which are JSON lists of timed actions, and carries the actions out on an
 * App. parseInputScript checks the form of a whole script up front, with parseOne turning each
 * object into an InputAction, so what can still fail in applyInputAction depends on the app or the
 * disk. Device verbs such as key or gyro only store values in Input, while tap, call and dump act
 * at once. A look also keeps references to its target and head, and followLook has to run before
 * each frame for the aim to follow them.
 */
#include "app/input_script.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/input/tap.h"
#include "engine/scene/dump.h"
#include "engine/ui/ui.h"

namespace gz {

using nlohmann::json;

namespace {

// A JSON number as a float, refusing what a float cannot hold (converting it would be undefined).
bool toFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // Written as a negated <= so that NaN fails as well. 1e39 is a valid double but above the
  // largest float, about 3.4e38, and is refused.
  if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) return false;
  out = float(d);
  return true;
}

bool readNumbers(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!toFloat(v[i], out[i])) return false;
  return true;
}

// Reads an integer argument; false when it does not fit the 32 bits operations take.
bool toInt32(const json& v, int& out) {
  // The JSON parser stores non-negative integers as unsigned. Read as int64_t,
  // 18446744073709551615 would turn into -1 and pass the range check below, so this case is tested
  // by itself.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    out = int(v.get<uint64_t>());
    return true;
  }
  const int64_t i = v.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
    return false;
  out = int(i);
  return true;
}

// parseOne uses the list twice, to count the verbs of an action and to refuse unknown keys. A new
// verb needs an entry here, a name in the message below, a branch in parseOne and a case in
// describeAction and applyInputAction.
const char* kVerbs[] = {"key",  "accel",   "gyro", "tap",   "look",
                        "call", "trigger", "gear", "close", "dump"};

// Returns "" for a good action, otherwise what is wrong with it; a may then be half filled and
// must be dropped.
std::string parseOne(const json& j, InputAction& a) {
  if (!j.is_object()) return "an action is a JSON object";
  if (!j.contains("at") || !j["at"].is_number()) return "needs \"at\" (game-clock seconds)";
  a.at = j["at"].get<double>();
  if (a.at < 0) return "\"at\" cannot be negative";
  int verbs = 0;
  // A key counts even when its value is null, which "look": null relies on. With exactly one verb
  // present, the order of the branches below does not matter.
  for (const char* v : kVerbs) verbs += j.contains(v) ? 1 : 0;
  if (verbs != 1)
    return "needs exactly one of key, accel, gyro, tap, look, call, trigger, gear, close, dump";
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    bool known = k == "at" || k == "down" || k == "arg";
    for (const char* v : kVerbs) known = known || k == v;
    if (!known) return "unknown key \"" + k + "\"";
  }
  if (j.contains("key")) {
    a.verb = InputAction::Verb::Key;
    if (!j["key"].is_string() || j["key"].get<std::string>().empty())
      return "\"key\" is a key name";
    if (!j.contains("down") || !j["down"].is_boolean())
      return "a key action needs \"down\": true or false";
    a.text = j["key"].get<std::string>();
    a.flag = j["down"].get<bool>();
  } else if (j.contains("accel")) {
    a.verb = InputAction::Verb::Accel;
    float v[3];
    if (!readNumbers(j["accel"], v, 3)) return "\"accel\" is [x, y, z] in g";
    a.vec = Vec3(v[0], v[1], v[2]);
  } else if (j.contains("gyro")) {
    a.verb = InputAction::Verb::Gyro;
    float v[4];
    if (!readNumbers(j["gyro"], v, 4)) return "\"gyro\" is a quaternion [x, y, z, w]";
    // The sum is the squared length, so lengths below 0.0001 are refused: normalize would have no
    // usable direction to scale.
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3] < 1e-8f)
      return "\"gyro\" cannot be zero";
    a.quat = normalize(quat(v[0], v[1], v[2], v[3]));
  } else if (j.contains("tap")) {
    a.verb = InputAction::Verb::Tap;
    if (!j["tap"].is_string() || j["tap"].get<std::string>().empty())
      return "\"tap\" is an object path";
    a.text = j["tap"].get<std::string>();
  } else if (j.contains("look")) {
    a.verb = InputAction::Verb::Look;
    if (j["look"].is_null())
      a.lookOff = true;
    else if (j["look"].is_string() && !j["look"].get<std::string>().empty())
      a.text = j["look"].get<std::string>();
    else
      return "\"look\" is an object path or null";
  } else if (j.contains("call")) {
    a.verb = InputAction::Verb::Call;
    if (!j["call"].is_string()) return "\"call\" is \"Path#Component.Operation\"";
    a.text = j["call"].get<std::string>();
    // Searching from the end lets the object path hold a # of its own, and the dot is looked for
    // only after the #, so dots in the path do no harm. applyInputAction splits the text the same
    // way and relies on both marks being there.
    const size_t hash = a.text.rfind('#');
    if (hash == std::string::npos || a.text.find('.', hash) == std::string::npos)
      return "\"call\" is \"Path#Component.Operation\"";
    // A null counts the same as no "arg" at all. The way a number is written decides its kind: 2
    // gives an Int, 2.0 a Float; convertArg later fits it to the operation.
    if (j.contains("arg")) {
      const json& v = j["arg"];
      if (v.is_boolean())
        a.arg = Arg::ofBool(v.get<bool>());
      else if (v.is_number_integer()) {
        int i = 0;
        if (!toInt32(v, i)) return "\"arg\" " + v.dump() + " does not fit a 32-bit integer";
        a.arg = Arg::ofInt(i);
      } else if (v.is_number()) {
        float f = 0;
        if (!toFloat(v, f)) return "\"arg\" " + v.dump() + " is too large for a float";
        a.arg = Arg::ofFloat(f);
      } else if (v.is_string())
        a.arg = Arg::ofString(v.get<std::string>());
      else if (!v.is_null())
        return "\"arg\" is a number, a boolean or a string";
    }
  } else if (j.contains("trigger")) {
    a.verb = InputAction::Verb::Trigger;
    if (!j["trigger"].is_boolean()) return "\"trigger\" is true (held) or false";
    a.flag = j["trigger"].get<bool>();
  } else if (j.contains("gear")) {
    a.verb = InputAction::Verb::Gear;
    if (!j["gear"].is_boolean()) return "\"gear\" is true";
    a.flag = j["gear"].get<bool>();
  } else if (j.contains("close")) {
    a.verb = InputAction::Verb::Close;
    if (!j["close"].is_boolean()) return "\"close\" is true";
    a.flag = j["close"].get<bool>();
  } else if (j.contains("dump")) {
    a.verb = InputAction::Verb::Dump;
    if (!j["dump"].is_string() || j["dump"].get<std::string>().empty())
      return "\"dump\" is a file name";
    a.text = j["dump"].get<std::string>();
  }
  if (j.contains("down") && a.verb != InputAction::Verb::Key)
    return "\"down\" belongs to key actions";
  if (j.contains("arg") && a.verb != InputAction::Verb::Call)
    return "\"arg\" belongs to call actions";
  return "";
}

/// Converts the written argument to what the operation takes.
bool convertArg(const OpInfo& op, const std::optional<Arg>& given, Arg& out, std::string& error) {
  const Arg::Kind want = op.arg;
  if (want == Arg::Kind::None) {
    // The assignment binds tighter than the comma, so this sets error and returns false; the same
    // form recurs below.
    if (given && given->kind != Arg::Kind::None)
      return error = op.name + " takes no argument", false;
    out = Arg::none();
    return true;
  }
  if (!given) return error = op.name + " needs an argument (" + argKindName(want) + ")", false;
  const Arg& g = *given;
  switch (want) {
    case Arg::Kind::Int:
      if (g.kind == Arg::Kind::Int) return out = g, true;
      break;
    case Arg::Kind::Float:
      // An Int widens to a Float, so a script may write 2 for 2.0. A Float given to an Int
      // operation ends in the error below, as converting it could lose a fraction.
      if (g.kind == Arg::Kind::Float || g.kind == Arg::Kind::Int)
        return out = Arg::ofFloat(g.kind == Arg::Kind::Int ? float(g.i) : g.f), true;
      break;
    case Arg::Kind::Bool:
      if (g.kind == Arg::Kind::Bool) return out = g, true;
      break;
    case Arg::Kind::String:
      if (g.kind == Arg::Kind::String) return out = g, true;
      if (g.kind == Arg::Kind::Int) return out = Arg::ofString(std::to_string(g.i)), true;
      break;
    case Arg::Kind::None:
      break;
  }
  error = op.name + " takes a " + argKindName(want) + " argument, not a " + argKindName(g.kind);
  return false;
}

/// The head the player looks with: the main camera, or the first object with a camera.
Object* findHead(World& w) {
  // A tagged object wins without a look at its components; the search below runs only when
  // findWithTag finds none.
  if (Object* o = w.findWithTag("MainCamera")) return o;
  // Walks the tree depth first without recursion. Roots and children are pushed in reverse, so the
  // first one is popped first and the result is the first enabled camera in hierarchy order.
  std::vector<Object*> stack(w.roots().rbegin(), w.roots().rend());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (c->classInfo().name == "Camera" && c->enabled()) return o;
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

}  // namespace

bool parseInputScript(const std::string& text, std::vector<InputAction>& out, std::string& error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return error = "the input file is not valid JSON", false;
  if (!j.is_array()) return error = "the input file is a JSON list of actions", false;
  // From here on a failure leaves in out the actions read before the bad one, so callers must not
  // use out after false.
  out.clear();
  double last = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    InputAction a;
    if (std::string e = parseOne(j[i], a); !e.empty()) {
      error = "action " + std::to_string(i) + ": " + e;
      return false;
    }
    // Equal times are allowed and keep their written order. DemoPlayer::frame stops at the first
    // action that is not yet due, so one listed after it with an earlier time would run late.
    if (a.at < last) {
      error = "action " + std::to_string(i) + ": actions must be in time order";
      return false;
    }
    last = a.at;
    out.push_back(std::move(a));
  }
  return true;
}

std::string describeAction(const InputAction& a) {
  switch (a.verb) {
    case InputAction::Verb::Key:
      return "key " + a.text + (a.flag ? " down" : " up");
    case InputAction::Verb::Accel:
      return "accelerometer set";
    case InputAction::Verb::Gyro:
      return "gyroscope attitude set";
    case InputAction::Verb::Tap:
      return "tap " + a.text;
    case InputAction::Verb::Look:
      return a.lookOff ? "look: released" : "look at " + a.text;
    case InputAction::Verb::Call:
      return "call " + a.text;
    case InputAction::Verb::Trigger:
      return a.flag ? "trigger held" : "trigger released";
    case InputAction::Verb::Gear:
      return "gear button";
    case InputAction::Verb::Close:
      return "close button";
    case InputAction::Verb::Dump:
      return "dump to " + a.text;
  }
  return "?";
}

bool applyInputAction(App& app, const InputAction& a, std::string& error) {
  Input& in = app.input();
  World& w = app.world();
  switch (a.verb) {
    case InputAction::Verb::Key:
      in.setKey(a.text, a.flag);
      return true;
    case InputAction::Verb::Accel:
      in.acceleration = a.vec;
      return true;
    case InputAction::Verb::Gyro:
      in.attitude = a.quat;
      return true;
    case InputAction::Verb::Trigger:
      in.trigger = a.flag;
      return true;
    case InputAction::Verb::Gear:
      in.gearPressed = a.flag;
      return true;
    case InputAction::Verb::Close:
      in.closePressed = a.flag;
      return true;
    case InputAction::Verb::Tap: {
      Object* o = w.find(a.text);
      if (!o) return error = "tap: no object \"" + a.text + "\"", false;
      for (auto& c : o->components())
        if (auto* t = dynamic_cast<Tappable*>(c.get())) {
          if (!o->activeInHierarchy())
            return error = "tap: \"" + a.text + "\" is not active", false;
          // A tap selects the control first, as a touch does.
          app.shared<UiState>().selected = Ref<Object>(o);
          // Runs the control's handler now, not in the next frame, and returns at once, as the
          // handler may change the component list being walked. Only the first Tappable is tapped.
          t->OnTap();
          return true;
        }
      return error = "tap: \"" + a.text + "\" has no control", false;
    }
    case InputAction::Verb::Look: {
      if (a.lookOff) {
        // followLook tests lookOverride first, so clearing it stops the following; the other three
        // go with it so that no stale target remains.
        in.lookOverride.reset();
        in.lookTarget.clear();
        in.lookObject.reset();
        in.lookHead.reset();
        return true;
      }
      Object* o = w.find(a.text);
      if (!o) return error = "look: no object \"" + a.text + "\"", false;
      Object* head = findHead(w);
      if (!head) return error = "look: the scene has no camera to turn", false;
      in.lookOverride = lookRotation(o->position() - head->position(), kUp);
      in.lookTarget = a.text;
      // Kept beside the aim so that followLook can aim again when the target or the head moves,
      // and notice when one is gone.
      in.lookObject = Ref<Object>(o);
      in.lookHead = Ref<Object>(head);
      return true;
    }
    case InputAction::Verb::Call: {
      // Splits "Menu/Start#Door.Open" into path "Menu/Start", class "Door" and operation "Open".
      // For scripts parseOne has already checked that both marks are there; an action built in
      // code must hold them too.
      const size_t hash = a.text.rfind('#');
      const std::string path = a.text.substr(0, hash);
      const std::string rest = a.text.substr(hash + 1);
      const size_t dot = rest.find('.');
      const std::string cls = rest.substr(0, dot), opName = rest.substr(dot + 1);
      Object* o = w.find(path);
      if (!o) return error = "call: no object \"" + path + "\"", false;
      const ClassInfo* info = app.registry().find(cls);
      if (!info) return error = "call: unknown component class \"" + cls + "\"", false;
      Component* target = nullptr;
      for (auto& c : o->components())
        if (c->classInfo().isA(info)) {
          target = c.get();
          break;
        }
      if (!target) return error = "call: \"" + path + "\" has no " + cls, false;
      const OpInfo* op = info->op(opName);
      if (!op) return error = "call: " + cls + " has no operation \"" + opName + "\"", false;
      Arg arg;
      if (!convertArg(*op, a.arg, arg, error)) return error = "call: " + error, false;
      op->call(*target, arg);
      return true;
    }
    case InputAction::Verb::Dump: {
      std::ofstream f(a.text);
      if (!f) return error = "dump: cannot write \"" + a.text + "\"", false;
      f << dumpState(app) << "\n";
      return true;
    }
  }
  return true;
}

// DemoPlayer::frame calls this after the actions and before the frame, so the aim matches where
// the objects stand as the frame begins.
void followLook(App& app) {
  Input& in = app.input();
  if (!in.lookOverride) return;
  Object* o = in.lookObject.get();
  Object* head = in.lookHead.get();
  if (!o || !head) return;  // gone: the last aim holds
  const Vec3 d = o->position() - head->position();
  // At 0.0001 units apart or less (1e-8 squared) there is no clear direction between the two, so
  // the last aim is kept.
  if (dot(d, d) > 1e-8f) in.lookOverride = lookRotation(d, kUp);
}

}  // namespace gz
