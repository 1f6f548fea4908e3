// A scratch game with a stereo scene ("Stereo": a camera with a head-pose driver and the
// stereo session loader) and a plain "Home", for the stereo kit's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "engine/xr/xr.h"
#include "support/temp_dir.h"
#include "vr/card_board_loader.h"

namespace gz::test {

/// The sensor attitude that the kit reads as the engine rotation e (phone in the headset).
inline Quat sensorFor(const Quat& e) {
  return normalize(euler(90, 0, 0) * quat(-e.x, -e.y, e.z, e.w));
}

class StereoSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("scenes/Home.json", R"({"objects": [{"name": "HomeRoot"}]})");
    dir.write("scenes/Stereo.json", R"({"objects": [
      {"name": "Rig", "children": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "HeadPoseDriver"}]}]},
      {"name": "Stereo", "components": [{"type": "CardBoardLoader"}]}]})");
    open();
  }
  void open() {
    app.reset();
    app = makeApp(dir.appOptions());
    ASSERT_EQ(app->scenes().loadNow("Stereo"), "");
    app->screen().orientation = Orientation::LandscapeLeft;
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  }
  StereoKit& kit() { return StereoKit::of(*app); }
  CardBoardLoader* loader() {
    Object* o = app->world().find("Stereo");
    return o ? o->get<CardBoardLoader>() : nullptr;
  }
  Object* head() { return app->world().find("Rig/Head"); }
  std::string scene() { return app->scenes().activeSceneName(); }

  TempDir dir;
  std::unique_ptr<App> app;
};

}  // namespace gz::test
