// A player for the real bee scenes. It looks as a person new to the game would: every so
// often at the nearest bee it can see (one in front of it), else at one it hears, else straight
// ahead; it gives up by looking straight up, and picks the game-over buttons. Every turn of its
// head is recorded input (support/recorded_input.h), so that a run of the bot is also a demo
// script for that scene.
#pragma once

#include <string>

#include "app/input_script.h"
#include "engine/app.h"
#include "engine/render/render.h"
#include "engine/scene/scene_manager.h"
#include "games/bee/gten_player_controller.h"
#include "support/recorded_input.h"

namespace gz::test {

class BeeBot {
 public:
  static constexpr float kDt = 1.0f / 60;
  static constexpr float kHearing = 40;  ///< how far off a bee's buzz is heard

  /// reaction: seconds between two choices of where to look; sight: the cosine of the widest
  /// angle from the gaze at which a bee is seen.
  BeeBot(App& app, double reaction, float sight) : app_(app), reaction_(reaction), sight_(sight) {}

  bool holdPhoneUpright() { return input_.holdPhoneUpright(); }
  bool addGems(int n) { return input_.call("Bees#GTenGameController.AddGem", n); }
  bool look(const std::string& path) { return input_.look(path); }

  /// One frame, the held look re-aimed at its object first, as `gazehub run` does.
  void frame() {
    followLook(app_);
    app_.frame(kDt);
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
      frame();
      if (until()) return true;
    }
    return false;
  }
  /// Gazes at a control until done holds (a control takes 3 s of gaze).
  template <class Until>
  bool select(const std::string& path, Until done) {
    if (!look(path)) return false;
    for (int i = 0; i < 8 * 60; ++i) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  bool over() {
    const Object* o = app_.world().find("Bees/GameOverMenu");
    return o && o->activeInHierarchy();
  }

  /// The recorded actions as an input file.
  std::string script() const { return input_.script(); }
  const std::string& error() const { return input_.error; }

 private:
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
  RecordedInput input_{app_, kDt};
  double reaction_;
  float sight_;
};

}  // namespace gz::test
