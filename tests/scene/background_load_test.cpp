// Asynchronous loads in an app that loads in the background (the window's way, on a worker, and
// the browser's, in slices on the main thread): the running scene keeps updating while the next
// one is read, checked and its sounds, meshes and collision trees made, the switch is one
// end-of-frame point, and a load that fails leaves the running scene. load() and reload() take
// the same path there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/bench.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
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

/// Fills a pool from a template at Start, as the games' spawners do; the template's name is the
/// field's default, not in the scene file.
class Spawner : public Component {
 public:
  std::string Enemy = "Flyer";
  void Start() override { app().scenes().instantiate(Enemy); }
  GZ_REFLECT(Spawner, Component, Enemy)
};

enum class Mode { Worker, Sliced, Headless };

class BackgroundLoadTest : public ::testing::TestWithParam<Mode> {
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
      {"name": "Land", "scale": [2, 1, 1.5], "children": [{"name": "Ground", "scale": [1, 0.5, 1],
        "components": [{"type": "ProceduralMesh", "shape": "Terrain", "size": [60, 4, 60],
        "segments": 96, "seed": )" +
        std::to_string(++terrains) + R"(}, {"type": "MeshRenderer"},
        {"type": "MeshCollider", "walkable": true}]}]})";
    for (int i = 0; i < 15000; ++i)
      objects += R"(, {"name": "N)" + std::to_string(i) + R"(", "position": [1, 2, 3]})";
    dir.write("scenes/Big.json", R"({"objects": [)" + objects + "]}");
    dir.write("scenes/Broken.json", R"({"objects": [
      {"name": "X", "components": [{"type": "Ticker", "other": "Nowhere"}]}]})");
    AppOptions o = dir.appOptions();
    o.backgroundLoads = GetParam() != Mode::Headless;
    o.slicedLoads = GetParam() == Mode::Sliced;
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
  static inline int terrains = 40;  // a terrain of its own per test: nothing made by another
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
  if (GetParam() == Mode::Worker)
    EXPECT_GT(framesWhileMaking, 2) << "a load that blocked would be made at its second frame";
  else if (GetParam() == Mode::Sliced)
    EXPECT_GE(framesWhileMaking, 2) << "the reading is one slice, the rest another at least";
  else
    EXPECT_EQ(framesWhileMaking, 1) << "headless, the work is done at the second frame, always";
  EXPECT_EQ(clock->updates, before + framesWhileMaking + 1) << "the running scene updated";
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");

  const uint64_t trees = meshTreesBuilt();
  op->allowSceneActivation = true;
  frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Big");
  Object* ground = app->world().find("Land/Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_TRUE(ground->get<MeshCollider>()->inWorld());
  // Off the frame the terrain's collision tree (scaled by its parents) is made with the load's
  // work; headless, as the scene wakes, so the frames before the switch stay as they were.
  EXPECT_EQ(meshTreesBuilt(), trees + (GetParam() == Mode::Headless ? 1 : 0));
  Object* clockNow = app->world().find("Clock");
  ASSERT_NE(clockNow, nullptr);
  EXPECT_EQ(clockNow->get<Ticker>()->other.get(), app->world().find("Master"))
      << "a reference to a kept object checks on the worker and resolves at the switch";
  EXPECT_EQ(app->world().objectCount(), 15005u);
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

TEST_P(BackgroundLoadTest, LoadAndReloadSwitchOnceTheSceneIsMade) {
  ASSERT_TRUE(app->scenes().load("Big"));
  const int before = clock->updates;
  int frames = 0, seen = before;
  while (app->scenes().activeSceneName() == "Running" && frames < 20000) {
    seen = clock->updates;  // the clock goes with its scene at the switch
    frame();
    ++frames;
  }
  ASSERT_EQ(app->scenes().activeSceneName(), "Big");
  if (GetParam() == Mode::Headless)
    EXPECT_EQ(frames, 1) << "headless, load() switches at the end of its frame";
  else
    EXPECT_GE(frames, 2) << "made off the frame while the running scene plays";
  EXPECT_EQ(seen, before + frames - 1) << "the running scene updated until the switch";
  EXPECT_EQ(app->world().objectCount(), 15005u);
  // A reload makes the scene anew; a later load asked for in the meantime wins.
  const uint64_t loads = app->scenes().loadCount();
  app->scenes().reload();
  ASSERT_TRUE(app->scenes().load("Running"));
  for (int i = 0; i < 20000 && app->scenes().activeSceneName() != "Running"; ++i) frame();
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");
  EXPECT_EQ(app->scenes().loadCount(), loads + 1) << "the dropped reload never switched";
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");
}

TEST_P(BackgroundLoadTest, ABrokenSceneAskedForByLoadLeavesTheRunningSceneWithItsError) {
  // Headless, load() reads the file at once and says no; in the background the file is read off
  // the frame, so the refusal comes as a logged error with the running scene still playing.
  const bool accepted = app->scenes().load("Broken");
  EXPECT_EQ(accepted, GetParam() != Mode::Headless);
  for (int i = 0; i < 20000 && !test::logged(*app, "Nowhere"); ++i) frame();
  EXPECT_TRUE(test::logged(*app, "Broken.json"));
  const int before = clock->updates;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(app->scenes().activeSceneName(), "Running");
  EXPECT_EQ(clock->updates, before + 3);
  EXPECT_FALSE(app->scenes().load("Nowhere")) << "an unknown scene is refused at once";
}

TEST_P(BackgroundLoadTest, TheTemplatesItsFieldsNameAndThePhysicsWorldAreMadeBeforeTheSwitch) {
  // Only the template has a collider: its tree, and the physics world it needs, are what the
  // load's work makes ahead of the switch (headless, the copy makes them as before).
  dir.write("templates/Flyer.json", R"({"name": "Flyer", "components": [{"type": "MeshCollider",
    "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, )" +
                                        std::to_string(++terrains) + R"(]],
    "triangles": [0, 1, 2]}]})");
  dir.write("scenes/Spawns.json", R"({"objects": [
    {"name": "Spawner", "components": [{"type": "Spawner"}]}]})");
  app->registry().add<Spawner, Component>("Spawner");
  ASSERT_EQ(app->module<PhysicsWorld>(), nullptr);
  auto op = app->scenes().loadAsync("Spawns");
  ASSERT_NE(op, nullptr);
  op->allowSceneActivation = false;
  for (int i = 0; i < 20000 && op->progress < 0.9f && op->error.empty(); ++i) frame();
  ASSERT_EQ(op->error, "");
  const bool ahead = GetParam() != Mode::Headless;
  EXPECT_EQ(app->module<PhysicsWorld>() != nullptr, ahead);
  // The running scene's frames while the made scene waits (stepping the new, empty world).
  frame();
  const uint64_t before = allocCount();
  for (int i = 0; i < 5; ++i) frame();
  if (physics::heapReusesBlocks()) {
    EXPECT_EQ(allocCount() - before, 0u);
  }
  const uint64_t trees = meshTreesBuilt();
  op->allowSceneActivation = true;
  frame();  // the switch
  frame();  // the spawner's Start
  Object* flyer = app->world().find("Flyer");
  ASSERT_NE(flyer, nullptr);
  EXPECT_TRUE(flyer->get<MeshCollider>()->inWorld());
  EXPECT_EQ(meshTreesBuilt(), trees + (ahead ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Loads, BackgroundLoadTest,
                         ::testing::Values(Mode::Worker, Mode::Sliced, Mode::Headless),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                           return i.param == Mode::Worker   ? "Worker"
                                  : i.param == Mode::Sliced ? "Sliced"
                                                            : "Headless";
                         });

}  // namespace
}  // namespace gz
