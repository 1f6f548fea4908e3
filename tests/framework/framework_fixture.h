// Framework tests build small worlds in code: an AllMaster that says which variant runs, and
// the components under test with their scene references, on a store in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "shared/all_master.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

class FrameworkFixture : public ::testing::Test {
 protected:
  /// A fresh app whose running scene is variant sdk (1 flat, 0 stereo).
  App& start(int sdk) {
    app.reset();
    app = makeApp(dir.appOptionsWithShippedAssets());
    Object* m = world().create("AllMaster");
    world().beginConstruct();
    m->add<AllMaster>()->SDK = sdk;
    world().endConstruct();
    return *app;
  }
  World& world() { return app->world(); }
  /// An object with one component of type T, woken after setup ran on it.
  template <class T, class F>
  T* make(const std::string& name, F&& setup, Object* parent = nullptr) {
    Object* o = world().create(name, parent);
    world().beginConstruct();
    T* t = o->add<T>();
    setup(*t);
    world().endConstruct();
    return t;
  }
  template <class T>
  T* make(const std::string& name, Object* parent = nullptr) {
    return make<T>(
        name, [](T&) {}, parent);
  }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  /// Runs 60 Hz frames until the game clock reaches t.
  void until(double t) {
    while (app->time().time < t - 1e-6) app->frame(1.0f / 60);
  }
  /// The object at path; a failure of the test when there is none.
  Object* find(const std::string& path) {
    Object* o = world().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool shown(const std::string& path) {
    Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  Prefs& prefs() { return app->prefs(); }

  TempDir dir;
  std::unique_ptr<App> app;
};

}  // namespace gz::test
