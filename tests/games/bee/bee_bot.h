// A player for the real bee scenes. It looks as a person new to the game would: every so
// often at the nearest bee it can see (one in front of it), else at one it hears, else straight
// ahead; it gives up by looking straight up, and picks the game-over buttons. Every turn of its
// head is an input-file action applied through the same code as `gazehub run --input`, and
// recorded, so that a run of the bot is also a demo script for that scene.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "engine/app.h"
#include "engine/render/render.h"
#include "engine/scene/scene_manager.h"
#include "games/bee/gten_player_controller.h"

namespace gz::test {

class BeeBot {
 public:
  static constexpr float kDt = 1.0f / 60;
  static constexpr float kHearing = 40;  ///< how far off a bee's buzz is heard

  /// reaction: seconds between two choices of where to look; sight: the cosine of the widest
  /// angle from the gaze at which a bee is seen.
  BeeBot(App& app, double reaction, float sight) : app_(app), reaction_(reaction), sight_(sight) {}

  /// Before the first frame of a flat variant: the phone held upright.
  bool holdPhoneUpright() {
    InputAction a;
    a.verb = InputAction::Verb::Gyro;
    a.quat = quat(0.7071f, 0, 0, 0.7071f);
    return act(a);
  }
  bool addGems(int n) {
    InputAction a;
    a.verb = InputAction::Verb::Call;
    a.text = "Bees#GTenGameController.AddGem";
    a.arg = Arg::ofInt(n);
    return act(a);
  }
  /// Turns the head to path and keeps following it, unless it looks there already.
  bool look(const std::string& path) {
    if (path == looking_) return true;
    looking_ = path;
    InputAction a;
    a.verb = InputAction::Verb::Look;
    a.text = path;
    return act(a);
  }

  /// Plays for up to seconds: hunts bees, or with giveUp looks straight up. Stops early once
  /// until holds; says whether it did.
  template <class Until>
  bool play(double seconds, bool giveUp, Until until) {
    const double end = app_.time().time + seconds;
    double next = 0;
    while (app_.time().time < end) {
      if (app_.time().time >= next) {
        if (!look(giveUp ? "Bees/Player/Up" : sighted())) return false;
        next = app_.time().time + reaction_;
      }
      app_.frame(kDt);
      if (until()) return true;
    }
    return false;
  }
  /// Gazes at a control until done holds (a control takes 3 s of gaze).
  template <class Until>
  bool select(const std::string& path, Until done) {
    if (!look(path)) return false;
    for (int i = 0; i < 8 * 60; ++i) {
      app_.frame(kDt);
      if (done()) return true;
    }
    return false;
  }
  bool over() {
    const Object* o = app_.world().find("Bees/GameOverMenu");
    return o && o->activeInHierarchy();
  }

  /// The recorded actions as an input file.
  std::string script() const {
    std::string s = "[\n";
    for (size_t i = 0; i < actions_.size(); ++i) {
      const InputAction& a = actions_[i];
      char at[32];
      std::snprintf(at, sizeof at, "%.3f", a.at);
      s += std::string(" {\"at\": ") + at + ", ";
      if (a.verb == InputAction::Verb::Gyro)
        s += "\"gyro\": [0.7071, 0, 0, 0.7071]}";
      else if (a.verb == InputAction::Verb::Call)
        s += "\"call\": \"" + a.text + "\", \"arg\": " + std::to_string(a.arg->i) + "}";
      else
        s += "\"look\": \"" + a.text + "\"}";
      s += i + 1 < actions_.size() ? ",\n" : "\n";
    }
    return s + "]\n";
  }
  std::string error;

 private:
  bool act(InputAction a) {
    a.at = std::round((app_.time().time + kDt / 2) * 1000) / 1000;
    std::string e;
    if (!applyInputAction(app_, a, e)) {
      error = e;
      return false;
    }
    actions_.push_back(a);
    return true;
  }
  /// The nearest bee in front of the head; with none in sight, the nearest one buzzing within
  /// earshot; else straight ahead.
  std::string sighted() {
    const Camera* cam = Camera::main(app_);
    const Object* swarm = app_.world().find("Bees/Swarm");
    if (!cam || !swarm) return "Bees/Player/Ahead";
    const Object& head = cam->object();
    const Object *seen = nullptr, *heard = nullptr;
    float nearestSeen = 1e9f, nearestHeard = kHearing;
    for (const Object* b : swarm->children()) {
      const Vec3 to = b->position() - head.position();
      const float d = length(to);
      if (d < 1e-3f) continue;
      if (dot(to / d, head.forward()) >= sight_ && d < nearestSeen) nearestSeen = d, seen = b;
      if (d < nearestHeard) nearestHeard = d, heard = b;
    }
    if (!seen) seen = heard;
    return seen ? "Bees/Swarm/" + seen->name() : "Bees/Player/Ahead";
  }

  App& app_;
  double reaction_;
  float sight_;
  std::string looking_;
  std::vector<InputAction> actions_;
};

}  // namespace gz::test
