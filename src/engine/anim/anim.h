// Animation: clips of transform and material keyframes with events that call operations by
// name, played by an Animation component; and an Animator whose int, bool and trigger
// parameters drive a small state machine from scene data, playing a clip per state.
//
// Clip files: <assets>/clips/NAME.json (format in clips.md beside this file). Disabling either
// component pauses it where it is; enabling resumes. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace gz {

class App;

/// One animated value of an object below the animated one.
struct AnimationCurve {
  enum class Property { Position, Rotation, Scale, Color, MaterialColor, Active };
  std::string path;  ///< child path from the animated object; "" is the object itself
  Property property = Property::Position;
  std::string material;  ///< MaterialColor: the shared material's name
  struct Key {
    float time;
    Vec4 value;  ///< position/scale xyz, rotation Euler degrees xyz, colour rgba, active x
  };
  std::vector<Key> keys;  ///< sorted by time
  /// The value at time t (linear between keys, held past the ends).
  Vec4 sample(float t) const;
};

/// An operation called by name when the clip passes its time.
struct AnimationEvent {
  float time = 0;
  std::string call;
  Arg arg;
};

struct AnimationClip {
  std::string name;
  float length = 1;  ///< seconds
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;  ///< sorted by time
};

/// Parses a clip file's text; false with error naming the place on bad data.
bool parseClip(const std::string& name, const std::string& json, AnimationClip& out,
               std::string& error);

/// Reads and parses the clip file name under assetDir into the process's parsed clips, which
/// ClipLibrary::get of every app takes copies from; any thread (a scene load's work).
void warmAnimationClip(const std::string& assetDir, const std::string& name);

/// The clips of one app, loaded from <assets>/clips on first use and kept.
class ClipLibrary {
 public:
  static ClipLibrary& of(App& app);
  /// The clip, or null (the error is logged once) when it is missing or broken.
  const AnimationClip* get(App& app, const std::string& name);
  /// Adds or replaces a clip made in code.
  void add(AnimationClip clip);

 private:
  std::vector<std::unique_ptr<AnimationClip>> clips_;
  std::vector<std::string> failed_;
};

/// Plays one clip at a time on its object: curves applied every frame, events fired once per
/// pass (a looping clip fires them again on each loop).
class Animation : public Component {
 public:
  std::string clip;               ///< the default clip
  bool playAutomatically = true;  ///< play clip when the object wakes
  float speed = 1;
  std::string playing;  ///< the clip playing now, "" when none (dump)
  float time = 0;       ///< seconds into the clip playing now

  /// Starts name from its beginning (the default clip when empty). False when unknown.
  bool play(const std::string& name = "");
  /// Loads the named clip and sizes its bindings now, so that a first play in the middle of
  /// a game neither reads a file nor allocates. False when the clip cannot be loaded.
  bool preload(const std::string& name);
  void stop();
  /// True while a clip (or the named one) plays. A clip that ended is not playing.
  bool isPlaying(const std::string& name = "") const;
  void Play() { play(); }
  void Stop() { stop(); }

  void Awake() override;
  void Preload() override { Awake(); }
  void Start() override;
  void Update() override;
  GZ_REFLECT(Animation, Component, clip, playAutomatically, speed, playing, time, Play, Stop)

  /// Advances dt seconds (Update does this with the frame time).
  void advance(float dt);

 private:
  struct Target {
    Ref<Object> object;
    Component* colored = nullptr;  // MeshRenderer / SpriteRenderer / TextMesh for Color
  };
  void bind();
  void apply(float t);
  void fireEvents(float from, float to, bool throughEnd = false);
  const AnimationClip* current_ = nullptr;
  std::vector<Target> targets_;
};

/// A state machine over int, bool and trigger parameters (scene data):
///   parameters:  ["int state", "bool open", "trigger damage"]
///   states:      ["Idle", "Walk", "Hit"]     (the first is the entry state)
///   clips:       ["idle", "walk", "hit"]     (per state, "" for none; played by the object's
///                                             Animation component, made when missing)
///   transitions: ["Idle -> Walk: state == 1", "Any -> Hit: damage", "Hit -> Idle: done",
///                 "Walk -> Idle: state != 1 && !open"]
/// Conditions: a bool or trigger by name (or "!name"), an int compared with == != > < >= <=,
/// "done" (the state's clip has ended), joined by "&&". Triggers are consumed by the
/// transition they fire; one transition at most per frame.
class Animator : public Component {
 public:
  std::vector<std::string> parameters;
  std::vector<std::string> states;
  std::vector<std::string> clips;
  std::vector<std::string> transitions;
  std::string state;  ///< the current state's name (dump)

  void setInteger(const std::string& name, int v);
  int getInteger(const std::string& name) const;
  void setBool(const std::string& name, bool v);
  bool getBool(const std::string& name) const;
  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  /// Moves to the named state at once (its clip from the start). False when unknown.
  bool play(const std::string& stateName);
  /// Number of state changes so far.
  int transitionsTaken() const { return taken_; }
  /// True when the machine was read without error.
  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  /// Reads the machine and its clips (adding the clip player) while the scene loads, so a hidden
  /// object first shown in play neither parses nor allocates; Awake then only enters the first
  /// state.
  void Preload() override;
  void Awake() override;
  void Update() override;
  /// The clip of the state pauses and resumes with the machine.
  void OnEnable() override;
  void OnDisable() override;
  GZ_REFLECT(Animator, Component, parameters, states, clips, transitions, state)

 private:
  struct Param {
    std::string name;
    enum class Kind { Int, Bool, Trigger } kind;
    int value = 0;
  };
  struct Condition {
    int param = -1;  // -1: "done"
    enum class Op { True, False, Eq, Ne, Gt, Lt, Ge, Le } op = Op::True;
    int value = 0;
  };
  struct Transition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
  };
  Param* find(const std::string& name, Param::Kind kind);
  const Param* find(const std::string& name) const;
  bool parse(std::string& error);
  void prepare();
  void enter(int s);
  std::vector<Param> params_;
  std::vector<Transition> transitions_;
  int current_ = -1;
  int taken_ = 0;
  bool prepared_ = false;
  std::string error_;
};

void registerAnimComponents(Registry& r);

}  // namespace gz
