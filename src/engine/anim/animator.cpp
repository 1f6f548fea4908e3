/*
 * Compiles an animator's text fields into parameters and transitions once, then tests the
 * transitions every frame and enters the target of the first one that holds. Game code changes
 * parameters through the setters; Update reads them and clears the triggers it used. Entering a
 * state starts its clip on the Animation component of the same object, and Update asks that
 * component whether the clip still plays to answer "done". prepare has to run before a state is
 * entered; a machine that fails to parse enters none, and Update then does nothing.
 */
#include <algorithm>
#include <cstdlib>

#include "engine/anim/anim.h"
#include "engine/app.h"
#include "engine/scene/scene_manager.h"

namespace gz {

namespace {

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

// Matches name and kind together, so a setter used on an unknown name or on a parameter of another
// kind changes nothing.
Animator::Param* Animator::find(const std::string& name, Param::Kind kind) {
  for (Param& p : params_)
    if (p.name == name && p.kind == kind) return &p;
  return nullptr;
}

const Animator::Param* Animator::find(const std::string& name) const {
  for (const Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::setInteger(const std::string& name, int v) {
  if (Param* p = find(name, Param::Kind::Int)) p->value = v;
}
int Animator::getInteger(const std::string& name) const {
  const Param* p = find(name);
  return p && p->kind == Param::Kind::Int ? p->value : 0;
}
void Animator::setBool(const std::string& name, bool v) {
  if (Param* p = find(name, Param::Kind::Bool)) p->value = v;
}
bool Animator::getBool(const std::string& name) const {
  const Param* p = find(name);
  return p && p->kind == Param::Kind::Bool && p->value != 0;
}
void Animator::setTrigger(const std::string& name) {
  if (Param* p = find(name, Param::Kind::Trigger)) p->value = 1;
}
void Animator::resetTrigger(const std::string& name) {
  if (Param* p = find(name, Param::Kind::Trigger)) p->value = 0;
}

// Stops at the first bad line and leaves the reason in error. Parameters are read before
// transitions because conditions are stored as indexes into params_.
bool Animator::parse(std::string& error) {
  params_.clear();
  transitions_.clear();
  for (const std::string& line : parameters) {
    const std::string t = trim(line);
    const size_t sp = t.find(' ');
    const std::string kind = t.substr(0, sp),
                      name = sp == std::string::npos ? "" : trim(t.substr(sp));
    Param p{name, Param::Kind::Int, 0};
    if (kind == "bool")
      p.kind = Param::Kind::Bool;
    else if (kind == "trigger")
      p.kind = Param::Kind::Trigger;
    else if (kind != "int" || name.empty())
      return error = "parameters: \"" + line + "\" is not \"int|bool|trigger NAME\"", false;
    if (name.empty()) return error = "parameters: \"" + line + "\" has no name", false;
    params_.push_back(p);
  }
  if (states.empty()) return error = "states: at least one state is needed", false;
  if (!clips.empty() && clips.size() != states.size())
    return error = "clips: one per state (" + std::to_string(states.size()) + ")", false;
  auto stateIndex = [&](const std::string& n) {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i] == n) return int(i);
    // Not found is -2, to keep it apart from the -1 that stands for "Any" in a transition's from.
    return -2;
  };
  for (const std::string& line : transitions) {
    const size_t arrow = line.find("->"), colon = line.find(':');
    if (arrow == std::string::npos || colon == std::string::npos || colon < arrow)
      return error = "transitions: \"" + line + "\" is not \"From -> To: conditions\"", false;
    Transition tr;
    // The colon lies beyond the arrow's two characters, so the length cannot underflow: in "Idle
    // -> Walk: state == 1" the arrow is at 5 and the colon at 12, which leaves the 5 characters "
    // Walk".
    const std::string from = trim(line.substr(0, arrow)),
                      to = trim(line.substr(arrow + 2, colon - arrow - 2));
    tr.from = from == "Any" ? -1 : stateIndex(from);
    tr.to = stateIndex(to);
    if (tr.from == -2)
      return error = "transitions: \"" + line + "\": no state \"" + from + "\"", false;
    if (tr.to < 0) return error = "transitions: \"" + line + "\": no state \"" + to + "\"", false;
    std::string rest = line.substr(colon + 1);
    size_t pos = 0;
    // With <=, a line with nothing after the colon, or one ending in "&&", gets one more round and
    // is refused as an empty condition. A stored transition therefore has at least one condition.
    while (pos <= rest.size()) {
      const size_t amp = rest.find("&&", pos);
      const std::string c =
          trim(rest.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos));
      pos = amp == std::string::npos ? rest.size() + 1 : amp + 2;
      if (c.empty()) return error = "transitions: \"" + line + "\": an empty condition", false;
      Condition cond;
      if (c == "done") {
        tr.conditions.push_back(cond);
        continue;
      }
      // The two-character operators come first: if ">" were tried before ">=", "hp >= 3" would be
      // cut into "hp" and "= 3", which is not a number.
      static const std::pair<const char*, Condition::Op> kOps[] = {
          {"==", Condition::Op::Eq}, {"!=", Condition::Op::Ne}, {">=", Condition::Op::Ge},
          {"<=", Condition::Op::Le}, {">", Condition::Op::Gt},  {"<", Condition::Op::Lt}};
      std::string name = c;
      for (const auto& [sym, op] : kOps) {
        const size_t at = c.find(sym);
        if (at == std::string::npos) continue;
        name = trim(c.substr(0, at));
        const std::string num = trim(c.substr(at + std::string(sym).size()));
        char* end = nullptr;
        cond.value = int(std::strtol(num.c_str(), &end, 10));
        // strtol leaves end at the first character it could not use, so "3x" is refused and not
        // read as 3.
        if (num.empty() || *end)
          return error = "transitions: \"" + line + "\": \"" + num + "\" is not a whole number",
                 false;
        cond.op = op;
        break;
      }
      // Only a condition without an operator still has Op::True here. In "state != 1 && !open" the
      // first part was split at "!=", so just "!open" is taken as a negated name.
      if (cond.op == Condition::Op::True && name[0] == '!')
        cond.op = Condition::Op::False, name = trim(name.substr(1));
      for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) cond.param = int(i);
      if (cond.param < 0)
        return error = "transitions: \"" + line + "\": no parameter \"" + name + "\"", false;
      const bool compare = cond.op != Condition::Op::True && cond.op != Condition::Op::False;
      // Ints must be compared, bools and triggers must not be; Update can then go by the op alone
      // without looking at the kind.
      if (compare != (params_[size_t(cond.param)].kind == Param::Kind::Int))
        return error = "transitions: \"" + line + "\": \"" + name + "\" " +
                       (compare ? "is not an int" : "is an int: compare it"),
               false;
      tr.conditions.push_back(cond);
    }
    transitions_.push_back(std::move(tr));
  }
  return true;
}

void Animator::prepare() {
  if (prepared_) return;
  // Set before parsing, so a broken machine is logged once, and the Awake after a Preload does not
  // parse again and lose parameter values set in between.
  prepared_ = true;
  params_.reserve(parameters.size());
  size_t longest = 0;  // entering a state copies its name into state: room for every name now
  for (const std::string& s : states) longest = std::max(longest, s.size());
  state.reserve(longest);
  if (!parse(error_)) {
    app().log().error("Animator on " + object().path() + ": " + error_);
    return;
  }
  // Every state's clip is read at load: entering a state later never reads or allocates.
  Animation* a = nullptr;
  for (const std::string& c : clips) {
    if (c.empty()) continue;
    if (!a) a = object().get<Animation>();
    if (!a && (a = object().add<Animation>())) a->playAutomatically = false;
    if (a) a->preload(c);
  }
}

void Animator::Preload() {
  prepare();
}

void Animator::Awake() {
  prepare();
  // Entered directly and not through play, so the entry state does not count in transitionsTaken.
  if (valid()) enter(0);
}

// Needs a valid state index. Entering the current state again restarts its clip; a state without a
// clip leaves the player as it is.
void Animator::enter(int s) {
  current_ = s;
  state = states[size_t(s)];
  if (clips.empty() || clips[size_t(s)].empty()) return;
  Animation* a = object().get<Animation>();
  if (!a) {
    a = object().add<Animation>();
    if (!a) return;
    a->playAutomatically = false;
  }
  a->play(clips[size_t(s)]);
}

// Skips the transition conditions and leaves triggers set. It counts as a change even when the
// state is already the current one.
bool Animator::play(const std::string& stateName) {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i] == stateName && valid()) {
      enter(int(i));
      ++taken_;
      return true;
    }
  return false;
}

void Animator::Update() {
  if (current_ < 0) return;
  const Animation* anim = object().get<Animation>();
  // A clip that ended has been stopped, so it no longer counts as playing. A looping clip does not
  // end by itself, a state without a clip is never done, and a state whose clip could not be
  // loaded is done at once.
  const bool clipDone = !clips.empty() && !clips[size_t(current_)].empty() &&
                        !(anim && anim->isPlaying(clips[size_t(current_)]));
  // List order is priority. If "Idle -> Walk: state == 1" stands before "Any -> Hit: damage" and
  // both hold in Idle, Walk is entered first; damage stays set and leads to Hit on the next frame.
  for (const Transition& tr : transitions_) {
    if (tr.from != -1 && tr.from != current_) continue;
    if (tr.from == -1 && tr.to == current_) continue;  // "Any" does not restart the state it is in
    bool ok = true;
    for (const Condition& c : tr.conditions) {
      if (c.param < 0) {
        ok = clipDone;
      } else {
        const int v = params_[size_t(c.param)].value;
        switch (c.op) {
          case Condition::Op::True:
            ok = v != 0;
            break;
          case Condition::Op::False:
            ok = v == 0;
            break;
          case Condition::Op::Eq:
            ok = v == c.value;
            break;
          case Condition::Op::Ne:
            ok = v != c.value;
            break;
          case Condition::Op::Gt:
            ok = v > c.value;
            break;
          case Condition::Op::Lt:
            ok = v < c.value;
            break;
          case Condition::Op::Ge:
            ok = v >= c.value;
            break;
          case Condition::Op::Le:
            ok = v <= c.value;
            break;
        }
      }
      if (!ok) break;
    }
    if (!ok) continue;
    // Clears just the triggers this transition names; others stay set until a transition uses them
    // or resetTrigger is called.
    for (const Condition& c : tr.conditions)
      if (c.param >= 0 && params_[size_t(c.param)].kind == Param::Kind::Trigger)
        params_[size_t(c.param)].value = 0;
    enter(tr.to);
    ++taken_;
    return;
  }
}

void Animator::OnEnable() {
  if (Animation* a = object().get<Animation>()) a->setEnabled(true);
}

void Animator::OnDisable() {
  if (Animation* a = object().get<Animation>()) a->setEnabled(false);
}

namespace {

// A scene load's warmers: the clip files an animator's states or a clip player name.
void warmAnimatorClips(const Component& fields, const SceneManager::WarmContext& context) {
  // The list may hold "" for states without a clip; warmAnimationClip passes over those.
  for (const std::string& c : static_cast<const Animator&>(fields).clips)
    warmAnimationClip(context.assetDir, c);
}
void warmAnimationClipField(const Component& fields, const SceneManager::WarmContext& context) {
  warmAnimationClip(context.assetDir, static_cast<const Animation&>(fields).clip);
}

}  // namespace

void registerAnimComponents(Registry& r) {
  r.add<Animation>();
  r.add<Animator>();
  // The name must be that of the class the warmer casts its fields to, as the static_cast does not
  // check it.
  SceneManager::addLoadWarmer("Animator", warmAnimatorClips);
  SceneManager::addLoadWarmer("Animation", warmAnimationClipField);
}

}  // namespace gz
