/*
 * Reads clip files into curves and timed events and plays them on objects. A file's clip goes
 * through readClip, shared by the whole process, into a copy owned by the app's ClipLibrary, and
 * Animation holds a pointer to that copy while it plays. play binds one target per curve and
 * applies the first pose; advance then moves the time, fires the events passed and applies the
 * curves. An event's operation may itself play or stop a clip, so current_ is compared again after
 * events fire.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/render/render.h"

namespace gz {

Vec4 AnimationCurve::sample(float t) const {
  if (keys.empty()) return Vec4(0);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The two returns above leave t strictly inside the keys, so both the key found and the one
  // before it exist. Where two inner keys share a time the value jumps there: at exactly that time
  // the later key is used.
  auto it = std::upper_bound(keys.begin(), keys.end(), t,
                             [](float v, const Key& k) { return v < k.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  const float span = b.time - a.time;
  const float u = span > 0 ? (t - a.time) / span : 1;
  // Between 0 at time 0 and 10 at time 2, t = 0.5 gives u = 0.25 and the value 2.5. Rotations are
  // blended as plain numbers too, so 350 to 10 degrees passes through 180 and does not take the
  // short way.
  return a.value + (b.value - a.value) * u;
}

bool parseClip(const std::string& name, const std::string& text, AnimationClip& out,
               std::string& error) {
  using nlohmann::json;
  // With exceptions turned off, bad text comes back as a discarded value, which is tested below.
  json j = json::parse(text, nullptr, false);
  const std::string where = "clip \"" + name + "\": ";
  if (j.is_discarded() || !j.is_object()) return error = where + "not a JSON object", false;
  AnimationClip c;
  c.name = name;
  // Read before the events, whose times are checked against it. It must be above 0 because advance
  // subtracts it in a loop until the time fits into the clip.
  if (j.contains("length")) {
    if (!j["length"].is_number() || j["length"].get<float>() <= 0)
      return error = where + "\"length\" must be seconds above 0", false;
    c.length = j["length"].get<float>();
  }
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return error = where + "\"loop\" is true or false", false;
    c.loop = j["loop"].get<bool>();
  }
  static const std::pair<const char*, AnimationCurve::Property> kProps[] = {
      {"position", AnimationCurve::Property::Position},
      {"rotation", AnimationCurve::Property::Rotation},
      {"scale", AnimationCurve::Property::Scale},
      {"color", AnimationCurve::Property::Color},
      {"active", AnimationCurve::Property::Active}};
  const json curves = j.value("curves", json::array());
  if (!curves.is_array()) return error = where + "\"curves\" is a list", false;
  for (size_t i = 0; i < curves.size(); ++i) {
    const json& cj = curves[i];
    const std::string at = where + "curve " + std::to_string(i) + ": ";
    if (!cj.is_object() || !cj.contains("property") || !cj["property"].is_string())
      return error = at + "needs a \"property\"", false;
    AnimationCurve cv;
    cv.path = cj.value("path", "");
    const std::string prop = cj["property"].get<std::string>();
    bool known = false;
    for (const auto& [n, p] : kProps)
      if (prop == n) cv.property = p, known = true;
    // "material:Glass" gives the material "Glass", the text after the 9 characters of the prefix.
    // With nothing after the prefix the property counts as unknown.
    if (prop.rfind("material:", 0) == 0) {
      cv.property = AnimationCurve::Property::MaterialColor;
      cv.material = prop.substr(9);
      known = !cv.material.empty();
    }
    if (!known)
      return error = at + "unknown property \"" + prop +
                     "\" (position, rotation, scale, color, active, material:NAME)",
             false;
    if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
      return error = at + "needs \"keys\": [[time, values...], ...]", false;
    for (const json& k : cj["keys"]) {
      if (!k.is_array() || k.size() < 2 || k.size() > 5)
        return error = at + "a key is [time, 1 to 4 numbers]", false;
      for (const json& n : k)
        if (!n.is_number()) return error = at + "a key holds numbers only", false;
      // Numbers left out keep these defaults, so a colour key [0, 1, 0, 0] is opaque red. A scale
      // key with one number sets x and leaves y and z at 0.
      AnimationCurve::Key key{k[0].get<float>(), Vec4(0, 0, 0, 1)};
      for (size_t d = 1; d < k.size(); ++d) key.value[int(d - 1)] = k[d].get<float>();
      // sample searches the keys by time and needs them in order. Equal times are allowed and make
      // a jump.
      if (!cv.keys.empty() && key.time < cv.keys.back().time)
        return error = at + "key times must not decrease", false;
      cv.keys.push_back(key);
    }
    c.curves.push_back(std::move(cv));
  }
  const json events = j.value("events", json::array());
  if (!events.is_array()) return error = where + "\"events\" is a list", false;
  for (size_t i = 0; i < events.size(); ++i) {
    const json& ej = events[i];
    const std::string at = where + "event " + std::to_string(i) + ": ";
    if (!ej.is_object() || !ej.contains("time") || !ej["time"].is_number() ||
        !ej.contains("call") || !ej["call"].is_string())
      return error = at + "needs \"time\" (seconds) and \"call\" (an operation's name)", false;
    AnimationEvent ev;
    ev.time = ej["time"].get<float>();
    ev.call = ej["call"].get<std::string>();
    if (ev.time < 0 || ev.time > c.length) return error = at + "time is outside the clip", false;
    // The integer test stands before the general number test, which is true for integers as well:
    // 3 becomes an int and 3.0 a float.
    if (ej.contains("arg")) {
      const json& a = ej["arg"];
      if (a.is_boolean())
        ev.arg = Arg::ofBool(a.get<bool>());
      else if (a.is_number_integer())
        ev.arg = Arg::ofInt(a.get<int>());
      else if (a.is_number())
        ev.arg = Arg::ofFloat(a.get<float>());
      else if (a.is_string())
        ev.arg = Arg::ofString(a.get<std::string>());
      else
        return error = at + "\"arg\" is a number, text or true/false", false;
    }
    c.events.push_back(std::move(ev));
  }
  // A stable sort keeps events with the same time in the order of the file, which is the order
  // they fire in.
  std::stable_sort(
      c.events.begin(), c.events.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  // out is written only here, so a clip that fails to parse leaves it untouched.
  out = std::move(c);
  return true;
}

ClipLibrary& ClipLibrary::of(App& app) {
  return app.shared<ClipLibrary>();
}

// Replaces the contents in place, so an Animation that plays the clip keeps a valid pointer. New
// clips can be appended at any time for the same reason: the vector holds pointers, and growing it
// does not move the clips.
void ClipLibrary::add(AnimationClip clip) {
  for (auto& c : clips_)
    if (c->name == clip.name) {
      *c = std::move(clip);
      return;
    }
  clips_.push_back(std::make_unique<AnimationClip>(std::move(clip)));
}

namespace {

/// A clip file read and parsed, or why it could not be.
struct ReadClip {
  AnimationClip clip;
  std::string error;
};

/// Clip files parsed in this process, shared by every app and by a scene load's work (which
/// parses them ahead, off the frame): an animator waking at a switch parses nothing.
std::shared_ptr<const ReadClip> readClip(const std::string& assetDir, const std::string& name) {
  static KeptByFile<ReadClip> kept(128);
  const std::string path = assetDir + "/clips/" + name + ".json";
  return kept.get(path, path, [&] {
    auto r = std::make_shared<ReadClip>();
    std::string text;
    if (!readFile(path, text))
      r->error = "animation clip \"" + name + "\" not found (" + path + ")";
    else
      parseClip(name, text, r->clip, r->error);
    return r;
  });
}

}  // namespace

void warmAnimationClip(const std::string& assetDir, const std::string& name) {
  if (!name.empty()) readClip(assetDir, name);
}

// Looks in the app's own clips first, so one added in code wins over a file of that name, even
// after the file has failed. The copy taken from the shared result lets add change it for this app
// alone.
const AnimationClip* ClipLibrary::get(App& app, const std::string& name) {
  for (auto& c : clips_)
    if (c->name == name) return c.get();
  if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return nullptr;
  const auto read = readClip(app.assetDir(), name);
  if (!read->error.empty()) {
    app.log().error(read->error);
    failed_.push_back(name);
    return nullptr;
  }
  clips_.push_back(std::make_unique<AnimationClip>(read->clip));
  return clips_.back().get();
}

// ---- Animation ----

bool Animation::play(const std::string& nameIn) {
  const std::string& name = nameIn.empty() ? clip : nameIn;
  const AnimationClip* c = name.empty() ? nullptr : ClipLibrary::of(app()).get(app(), name);
  // Leaving before anything is changed means that an unknown name does not disturb the clip
  // playing now.
  if (!c) return false;
  current_ = c;
  playing = c->name;
  time = 0;
  bind();
  apply(0);
  return true;
}

// Only reserves room and does not touch current_ or time, so it may be called while another clip
// plays.
bool Animation::preload(const std::string& name) {
  const AnimationClip* c = name.empty() ? nullptr : ClipLibrary::of(app()).get(app(), name);
  if (!c) return false;
  targets_.reserve(c->curves.size());
  playing.reserve(c->name.size());  // playing it copies its name
  return true;
}

// The object stays in the pose last applied.
void Animation::stop() {
  current_ = nullptr;
  playing.clear();
  time = 0;
}

bool Animation::isPlaying(const std::string& name) const {
  return current_ && (name.empty() || name == current_->name);
}

void Animation::Awake() {
  // The default clip is read and its targets' room made while the scene loads, so a clip first
  // played mid-game (a gun's recoil) reads no file and allocates nothing.
  if (!clip.empty()) preload(clip);
}

void Animation::Start() {
  // A clip already started, for example by an Animator entering its first state in Awake, is not
  // replaced by the default one.
  if (playAutomatically && !clip.empty() && !current_) play();
}

void Animation::Update() {
  // With speed at 0 or below, advance returns at once and the pose holds; clips do not run
  // backwards.
  advance(world().time().deltaTime * speed);
}

void Animation::bind() {
  targets_.clear();
  targets_.reserve(current_->curves.size());
  for (const AnimationCurve& cv : current_->curves) {
    Object* o = cv.path.empty() ? &object() : object().find(cv.path);
    if (!o)
      app().log().error("animation clip \"" + current_->name + "\": no object \"" + cv.path +
                        "\" under " + object().path());
    Target t{Ref<Object>(o), nullptr};
    if (o && cv.property == AnimationCurve::Property::Color) {
      if (auto* m = o->get<MeshRenderer>())
        t.colored = m;
      else if (auto* s = o->get<SpriteRenderer>())
        t.colored = s;
      else if (auto* x = o->get<TextMesh>())
        t.colored = x;
    }
    // Added even when the object was not found, because apply pairs curves and targets by index.
    targets_.push_back(t);
  }
}

void Animation::apply(float t) {
  for (size_t i = 0; i < current_->curves.size() && i < targets_.size(); ++i) {
    const AnimationCurve& cv = current_->curves[i];
    Object* o = targets_[i].object.get();
    // A material is found by its name, so its curve works without an object.
    if (!o && cv.property != AnimationCurve::Property::MaterialColor) continue;
    const Vec4 v = cv.sample(t);
    const Color col{v.x, v.y, v.z, v.w};
    switch (cv.property) {
      case AnimationCurve::Property::Position:
        o->setLocalPosition(Vec3(v));
        break;
      case AnimationCurve::Property::Rotation:
        o->setLocalEulerAngles(Vec3(v));
        break;
      case AnimationCurve::Property::Scale:
        o->setLocalScale(Vec3(v));
        break;
      case AnimationCurve::Property::Active:
        // Above 0.5 is on: keys going from 0 to 1 switch the object on just past the halfway
        // point. setActive is called only on a change, not every frame.
        if (o->activeSelf() != (v.x > 0.5f)) o->setActive(v.x > 0.5f);
        break;
      case AnimationCurve::Property::Color:
        if (auto* m = dynamic_cast<MeshRenderer*>(targets_[i].colored))
          m->color = col;
        else if (auto* s = dynamic_cast<SpriteRenderer*>(targets_[i].colored))
          s->color = col;
        else if (auto* x = dynamic_cast<TextMesh*>(targets_[i].colored))
          x->color = col;
        break;
      case AnimationCurve::Property::MaterialColor:
        Materials::of(app()).get(cv.material).color = col;
        break;
    }
  }
}

void Animation::fireEvents(float from, float to, bool throughEnd) {
  // [from, to): an event exactly at a frame's time fires in the frame that starts there, once;
  // [from, to] for a pass's last stretch, so an event at the clip's end fires too (an epsilon
  // added to the end is lost to rounding once a clip is longer than a few seconds).
  const AnimationClip* c = current_;
  for (const AnimationEvent& ev : c->events) {
    if (ev.time < from || (throughEnd ? ev.time > to : ev.time >= to)) continue;
    bool found = false;
    // The first component of this object that has the operation gets the call, and the search ends
    // there; children are not asked.
    for (const auto& comp : object().components()) {
      if (const OpInfo* op = comp->classInfo().op(ev.call)) {
        op->call(*comp, ev.arg);
        found = true;
        break;
      }
    }
    if (!found)
      app().log().error("animation event \"" + ev.call + "\" of clip \"" + c->name +
                        "\": no component of " + object().path() + " has that operation");
    if (current_ != c) return;  // the operation played or stopped a clip
  }
}

void Animation::advance(float dt) {
  if (!current_ || dt <= 0) return;
  const AnimationClip* c = current_;
  float t0 = time, t1 = time + dt;
  // A long frame may end several passes. With length 2, time 1.5 and dt 3, t1 is 4.5: events in
  // [1.5, 2] fire, then all of [0, 2], then [0, 0.5), and time becomes 0.5.
  while (t1 >= c->length) {
    // The pass ends: events up to and including the clip's end.
    fireEvents(t0, c->length, true);
    if (current_ != c) return;
    if (!c->loop) {
      // The last pose is applied before stop, which clears current_ that apply reads. An Animator
      // sees the stopped clip as "done".
      apply(c->length);
      stop();
      return;
    }
    t1 -= c->length;
    t0 = 0;
  }
  // When a pass ends exactly on the clip's length, t1 is 0 and nothing fires here; events at time
  // 0 wait for the next frame.
  if (t1 > t0) fireEvents(t0, t1);
  if (current_ != c) return;
  time = t1;
  apply(time);
}

}  // namespace gz
