// The scene benchmark: a game scene plays its demo for 60 s of game time, headless. Time is
// taken over every frame; allocations only over steady frames: those in which no demo action
// ran and the scene did not change, from 2 s after the latest scene load on.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/bench.h"
#include "app/boot.h"
#include "app/demo.h"
#include "engine/scene/scene_manager.h"

namespace gz {

BenchResult benchScene(const std::string& scene, std::string& error) {
  const std::string name = "scene:" + scene;
  BenchResult r;
  r.name = name;
  {
    auto app = makeApp(benchOptions("scene"));
    std::vector<InputAction> actions;
    const std::string demo = demoPath(app->assetDir(), scene);
    if (demo.empty()) {
      error = "scene \"" + scene + "\" ships no demo (assets/demo/" + scene + ".json)";
      return r;
    }
    if (!loadDemo(demo, actions, error)) return r;
    if (std::string e = app->scenes().loadNow(scene); !e.empty()) {
      error = e;
      return r;
    }
    DemoPlayer player(*app, std::move(actions));
    constexpr float kDt = 1.0f / 60;
    constexpr long kFrames = 3600;  // 60 s of game time
    using Clock = std::chrono::steady_clock;
    double totalUs = 0;
    uint64_t steadyAllocs = 0, maxSteady = 0;
    long steady = 0;
    double loadedAt = 0;
    const bool trace = std::getenv("GAZEHUB_TRACE_ALLOCS") != nullptr;
    for (long i = 0; i < kFrames; ++i) {
      const uint64_t loadsBefore = app->scenes().loadCount();
      if (trace) traceAllocations(app->time().time - loadedAt >= 2.0);
      const uint64_t a0 = allocCount();
      const auto t0 = Clock::now();
      if (!player.frame(kDt, error)) {
        error = demo + ": " + error;
        break;
      }
      totalUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (trace) traceAllocations(false);
      const uint64_t allocs = allocCount() - a0;
      const bool switched = app->scenes().loadCount() != loadsBefore;  // a reload counts
      if (switched) loadedAt = app->time().time;
      const bool isSteady =
          !switched && player.ranLastFrame() == 0 && app->time().time - loadedAt >= 2.0;
      // Stacks printed for a frame that ran demo actions or loaded a scene are marked to skip.
      if (trace && allocs)
        std::fputs(isSteady ? "--- steady frame\n" : "--- other frame\n", stderr);
      if (isSteady) {
        ++steady;
        steadyAllocs += allocs;
        if (allocs > maxSteady) maxSteady = allocs;
      }
      r.frames = i + 1;
    }
    r.usPerFrame = r.frames ? totalUs / double(r.frames) : 0;
    r.allocsPerFrame = steady ? double(steadyAllocs) / double(steady) : 0;
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "steady_frames=%ld steady_allocs=%llu max_allocs_steady_frame=%llu end_scene=%s",
                  steady, static_cast<unsigned long long>(steadyAllocs),
                  static_cast<unsigned long long>(maxSteady),
                  app->scenes().activeSceneName().c_str());
    r.extra = buf;
  }
  removeBenchScratch("scene");
  return r;
}

}  // namespace gz
