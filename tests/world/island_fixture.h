// Island worlds for the tests: a small one built in code on the real components (a walker or
// a gunner on flat ground, mission pickups, a chest, a sea with boats and rockets), and the
// real scene files played by their input scripts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/input_script.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "support/assets.h"
#include "support/temp_dir.h"
#include "vr/gaze.h"
#include "world/island.h"
#include "world/sea.h"

namespace gz::test {

/// An app on the shipped assets with a store of its own, today fixed.
class IslandApp : public ::testing::Test {
 protected:
  void SetUp() override { boot(); }
  void boot(Date today = Date{2026, 5, 14}) {
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.today = today;
    app = makeApp(o);
  }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  void runFor(double seconds) { frames(int(seconds * 60 + 0.5)); }
  double now() const { return app->time().time; }
  template <class T>
  T* at(const std::string& path) {
    Object* o = app->world().find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o ? o->get<T>() : nullptr;
  }
  Object* obj(const std::string& path) {
    Object* o = app->world().find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  int storedInt(const std::string& key) { return app->prefs().getInt(key); }
  /// Inside a construct: the scene controller and a wide floor whose top is at y = 0.
  WenmoorGameController* gameOnFloor() {
    World& w = app->world();
    auto* gc = w.create("Game")->add<WenmoorGameController>();
    Object* floor = w.create("Floor");
    floor->setPosition(Vec3(0, -0.5f, 0));
    floor->add<BoxCollider>()->size = Vec3(400, 1, 400);
    return gc;
  }
  /// Objects in the world carrying component T, switched off or not.
  template <class T>
  int countLive() {
    int n = 0;
    for (Object* r : app->world().roots()) {
      std::vector<T*> found;
      r->getAllInChildren(found, true);
      n += int(found.size());
    }
    return n;
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

/// The walker on a flat floor with a game controller, three pickups and a chest.
class WalkerWorld : public IslandApp {
 protected:
  void SetUp() override {
    IslandApp::SetUp();
    build();
  }
  void build() {
    World& w = app->world();
    w.beginConstruct();
    game = gameOnFloor();
    player = w.create("Player");
    player->setTag("Player");
    player->setPosition(Vec3(0, 0.95f, 0));
    cc = player->add<CharacterController>();
    cc->radius = 0.4f;
    cc->height = 1.8f;
    walker = player->add<WenmoorPlayerController>();
    head = w.create("Head", player);
    head->setLocalPosition(Vec3(0, 0.65f, 0));
    body = w.create("Body", player);
    indicator = w.create("Indicator", body);
    indicator->setLocalPosition(Vec3(0, 0, 1.5f));
    ears = w.create("Ears", body)->add<AudioListener>();
    for (int i = 0; i < 2; ++i) {
      Object* k = w.create("Key" + std::to_string(i));
      k->setTag("gem");
      k->setPosition(Vec3(float(i) * 30 + 30, 1, 0));
      auto* c = k->add<SphereCollider>();
      c->isTrigger = true;
      keys[i] = c;
      walker->Missions.emplace_back(k);
    }
    chestObj = w.create("Chest");
    chestObj->setTag("chest");
    chestObj->setPosition(Vec3(0, 0.5f, -40));
    chest = chestObj->add<BoxCollider>();
    chest->isTrigger = true;
    animator = chestObj->add<Animator>();
    animator->parameters = {"trigger open", "trigger opened"};
    animator->states = {"Closed", "Opening", "Open"};
    animator->clips = {"", "", ""};
    animator->transitions = {"Closed -> Opening: open", "Closed -> Open: opened"};
    walker->Missions.emplace_back(chestObj);
    walker->Gmc = game;
    walker->characterController = cc;
    walker->LookCam = head;
    walker->CamRotation = body;
    walker->Indicator = indicator;
    walker->Audio_Listener = ears;
    game->Player = walker;
    game->PC = walker;
    w.endConstruct();
  }
  /// Points the head along dir (world).
  void lookAlong(const Vec3& dir) { head->setRotation(lookRotation(normalizeSafe(dir))); }
  void touch(Collider& c) { walker->OnTriggerEnter(c); }

  WenmoorGameController* game = nullptr;
  WenmoorPlayerController* walker = nullptr;
  CharacterController* cc = nullptr;
  AudioListener* ears = nullptr;
  Animator* animator = nullptr;
  Object *player = nullptr, *head = nullptr, *body = nullptr, *indicator = nullptr;
  Object* chestObj = nullptr;
  Collider* keys[2] = {};
  Collider* chest = nullptr;
};

/// Plays a scene file with an input script the way `gazehub run --input` does.
class IslandScene : public IslandApp {
 protected:
  void load(const std::string& scene) { ASSERT_EQ(app->scenes().loadNow(scene), ""); }
  static std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  /// The shipped demo of a scene.
  std::vector<InputAction> demo(const std::string& scene) {
    std::vector<InputAction> out;
    std::string error;
    EXPECT_TRUE(
        parseInputScript(readFile(shippedAssets() + "/demo/" + scene + ".json"), out, error))
        << error;
    return out;
  }
  /// Runs frames until the game clock passes until, applying the due actions first;
  /// onFrame is called after every frame.
  template <class F>
  void play(const std::vector<InputAction>& actions, double until, F&& onFrame) {
    while (now() < until) {
      while (next_ < actions.size() && actions[next_].at <= now() + 1e-9) {
        std::string e;
        EXPECT_TRUE(applyInputAction(*app, actions[next_], e)) << "action " << next_ << ": " << e;
        ++next_;
      }
      followLook(*app);  // the held look re-aimed at its object, as `gazehub run` does
      frames(1);
      onFrame();
    }
  }
  void play(const std::vector<InputAction>& actions, double until) {
    play(actions, until, [] {});
  }
  static InputAction gyroUpright() {
    InputAction a;
    a.verb = InputAction::Verb::Gyro;
    a.quat = quat(0.7071f, 0, 0, 0.7071f);
    return a;
  }
  static InputAction lookAt(double at, const std::string& path) {
    InputAction a;
    a.at = at;
    a.verb = InputAction::Verb::Look;
    a.text = path;
    return a;
  }
  size_t next_ = 0;
};

}  // namespace gz::test
