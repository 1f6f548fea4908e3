// Asynchronous loads in an app that loads in the background (the window's way): the running
// scene keeps updating while the next one is read, checked and its sounds and meshes made on a
// worker, the switch is one end-of-frame point, and a load that fails leaves the running scene.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

/// Counts its updates; other is a reference checked at load.
class Ticker : public Component {
 public:
  int updates = 0;
  Ref<Object> other;
  void Update() override { ++updates; }
  GZ_REFLECT(Ticker, Component, updates, other)
};

class BackgroundLoadTest : public ::testing::TestWithParam<bool> {
 protected:
  BackgroundLoadTest() {
    dir.write("scenes/Running.json", R"({"objects": [
      {"name": "Master", "keepOnLoad": true},
      {"name": "Clock", "components": [{"type": "Ticker"}]}]})");
    // Large enough that reading it takes many frames of a small scene; it refers to the kept
    // master, which only the running app has, and names a sound and a terrain to make ahead.
    std::string objects =
        R"({"name": "Clock", "components": [{"type": "Ticker", "other": "Master"}]},
      {"name": "Music", "components": [{"type": "AudioSource", "clip": "music2"}]},
      {"name": "Ground", "components": [{"type": "ProceduralMesh", "shape": "Terrain",
        "size": [60, 4, 60], "segments": 96, "seed": 41}, {"type": "MeshRenderer"}]})";
    for (int i = 0; i < 15000; ++i)
      objects += R"(, {"name": "N)" + std::to_string(i) + R"(", "position": [1, 2, 3]})";
    dir.write("scenes/Big.json", R"({"objects": [)" + objects + "]}");
    dir.write("scenes/Broken.json", R"({"objects": [
      {"name": "X", "components": [{"type": "Ticker", "other": "Nowhere"}]}]})");
    AppOptions o = dir.appOptions();
    o.backgroundLoads = GetParam();
    app = std::make_unique<App>(o);
    app->registry().add<Ticker, Component>("Ticker");
    EXPECT_EQ(app->scenes().loadNow("Running"), "");
    app->frame(1.0f / 60);
    clock = app->world().find("Clock")->get<Ticker>();
  }
  /// A frame as the window runs one: the frame, then the rest of its time waiting for the display.
  void frame() {
    app->frame(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  test::TempDir dir;
  std::unique_ptr<App> app;
  Ticker* clock = nullptr;
};

TEST_P(BackgroundLoadTest, TheRunningSceneUpdatesWhileTheNextIsMade) {
  auto op = app->scenes().loadAsync("Big");
  ASSERT_NE(op, nullptr);
  op->allowSceneActivation = false;
  const int before = clock->updates;
  int framesWhileMaking = 0;
  for (int i = 0; i < 20000 && op->progress < 0.9f && op->error.empty(); ++i) {
    frame();
    if (op->progress < 0.9f) ++framesWhileMaking;
  }
  ASSERT_EQ(op->error, "");
  ASSERT_FLOAT_EQ(op->progress, 0.9f);
  if (GetParam())
    EXPECT_GT(framesWhileMaking, 2) << "a load that blocked would be made at its second frame";
  else
    EXPECT_EQ(framesWhileMaking, 1) << "headless, the work is done at the second frame, always";
  EXPECT_EQ(clock->updates, before + framesWhileMaking + 1) << "the running scene updated";
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");

  op->allowSceneActivation = true;
  frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Big");
  Object* clockNow = app->world().find("Clock");
  ASSERT_NE(clockNow, nullptr);
  EXPECT_EQ(clockNow->get<Ticker>()->other.get(), app->world().find("Master"))
      << "a reference to a kept object checks on the worker and resolves at the switch";
  EXPECT_EQ(app->world().objectCount(), 15004u);
}

TEST_P(BackgroundLoadTest, AFailedLoadLeavesTheRunningSceneWithItsError) {
  auto op = app->scenes().loadAsync("Broken");
  ASSERT_NE(op, nullptr);
  for (int i = 0; i < 20000 && op->error.empty(); ++i) frame();
  EXPECT_NE(op->error.find("Broken.json"), std::string::npos) << op->error;
  EXPECT_NE(op->error.find("Nowhere"), std::string::npos) << op->error;
  EXPECT_TRUE(test::logged(*app, "Nowhere"));
  EXPECT_FALSE(op->isDone);
  const int before = clock->updates;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");
  EXPECT_EQ(clock->updates, before + 3) << "the running scene keeps running";
  EXPECT_FALSE(app->scenes().loadingInBackground());
}

TEST_P(BackgroundLoadTest, ADroppedLoadNeverActivatesAndTheAppClosesWhileItIsMade) {
  auto op = app->scenes().loadAsync("Big");
  ASSERT_NE(op, nullptr);
  op->cancelled = true;
  for (int i = 0; i < 3; ++i) frame();
  op->allowSceneActivation = true;
  frame();
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");
  // Closing the app with a load in flight waits for its worker instead of freeing under it.
  app->scenes().loadAsync("Big");
  app.reset();
}

INSTANTIATE_TEST_SUITE_P(Loads, BackgroundLoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Background" : "Headless";
                         });

}  // namespace
}  // namespace gz
