// What a load takes up front so that play allocates nothing: a hidden subtree shown mid-game
// (its clip fields, sounds, body, agent and renderer already set up) and coroutines started in
// play (their frames from the world's pool).
#include <gtest/gtest.h>

#include "app/bench.h"
#include "engine/app.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

struct Cue {
  ClipRef Sound;
  GZ_REFLECT_STRUCT(Cue, Sound)
};

// Plays its clips by name when shown, as the games' panels and pooled flyers do.
class Chime : public Component {
 public:
  std::vector<ClipRef> Sounds;
  Cue Last;
  int played = 0;
  void OnEnable() override {
    for (const ClipRef& c : Sounds) play(c);
    play(Last.Sound);
  }
  void play(const ClipRef& c) {
    if (!c.empty()) played += AudioClips::of(app()).get(app(), c.name) != nullptr;
  }
  void Wait() { startCoroutine(ring()); }
  Task ring() {
    co_await WaitSeconds{0.1f};
    ++played;
  }
  GZ_REFLECT(Chime, Component, Sounds, Last, Wait)
};

class SteadyAfterLoad : public ::testing::Test {
 protected:
  SteadyAfterLoad() {
    const std::vector<std::string>& clips = builtInClipNames();
    dir.write("scenes/S.json", R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
      {"name": "Bell", "components": [{"type": "Chime"}]},
      {"name": "Panel", "active": false, "children": [
        {"name": "Flyer", "position": [0, 1, 0], "components": [
          {"type": "Chime", "Sounds": [")" +
                                   clips[0] + R"(", ")" + clips[1] + R"("],
           "Last": {"Sound": ")" + clips[2] +
                                   R"("}},
          {"type": "AudioSource", "clip": ")" +
                                   clips[3] + R"(", "playOnAwake": true},
          {"type": "SphereCollider", "radius": 0.5},
          {"type": "Rigidbody", "useGravity": false},
          {"type": "MeshRenderer", "mesh": "Sphere"}]},
        {"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]}]})");
    app = std::make_unique<App>(dir.appOptions());
    app->registry().add<Chime>();
  }
  test::TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(SteadyAfterLoad, AHiddenSubtreeShownInPlayAllocatesNothing) {
  ASSERT_EQ(app->scenes().loadNow("S"), "");
  EXPECT_TRUE(NavMeshWorld::of(*app).built()) << "a hidden agent's mesh is built with the scene";
  for (int i = 0; i < 30; ++i) app->frame(1.0f / 60);
  Object* panel = app->world().find("Panel");
  const uint64_t before = allocCount();
  panel->setActive(true);
  app->frame(1.0f / 60);
  if (physics::heapReusesBlocks()) {
    EXPECT_EQ(allocCount() - before, 0u);
  }
  Chime* chime = app->world().find("Panel/Flyer")->get<Chime>();
  EXPECT_EQ(chime->played, 3) << "every clip its fields name, in a list and in a struct";
  EXPECT_TRUE(app->world().find("Panel/Flyer")->get<AudioSource>()->playing);
}

TEST_F(SteadyAfterLoad, CoroutinesStartedInPlayTakeTheirFramesFromTheWorldsPool) {
  if (!coro_frames::pooled()) GTEST_SKIP() << "the sanitizer build takes every frame from the heap";
  ASSERT_EQ(app->scenes().loadNow("S"), "");
  app->frame(1.0f / 60);
  Chime* bell = app->world().find("Bell")->get<Chime>();
  CoroutineFrames& frames = app->world().coroutineFrames();
  const uint64_t before = allocCount();
  for (int round = 0; round < 3; ++round) {  // started, waited on, finished: the frame goes back
    bell->Wait();
    for (int i = 0; i < 10; ++i) app->frame(1.0f / 60);
  }
  EXPECT_EQ(allocCount() - before, 0u);
  EXPECT_EQ(bell->played, 3);
  // A frame larger than the pool's blocks comes from the heap and goes back there.
  const size_t free = frames.freeBlocks(200);
  EXPECT_GT(free, 0u);
  void* big = coro_frames::take(bell, 64 * 1024);
  void* small = coro_frames::take(bell, 200);
  EXPECT_EQ(frames.freeBlocks(200), free - 1);
  coro_frames::give(big, 64 * 1024);
  coro_frames::give(small, 200);
  EXPECT_EQ(frames.freeBlocks(200), free);
}

}  // namespace
}  // namespace gz::test
