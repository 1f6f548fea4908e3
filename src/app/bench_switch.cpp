// Scene benchmarks measured as a player sees them, drawn offscreen at 1280 x 720 when GL is there.
// switch:NAME launches NAME from the hub through the hub's own loader and times every frame from
// the launch to 2 s after the scene shows; render:NAME plays the scene's demo in its own variant
// and reports frame-time percentiles and draw calls.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/bench.h"
#include "app/boot.h"
#include "app/demo.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "hub/home_controller.h"

namespace gz {

namespace {

using WallClock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60;

double msSince(WallClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(WallClock::now() - t0).count();
}

/// An app as the window runs it (background loads), drawn offscreen at 1280 x 720 when it can be.
std::unique_ptr<App> playerApp(const char* name, RenderSystem*& rs) {
  AppOptions o = benchOptions(name);
  o.backgroundLoads = true;
  auto app = makeApp(o);
  rs = openRenderBench(*app, name, [](App&) {});
  return app;
}

void finish(RenderSystem* rs) {
  if (rs) rs->finish();
}

double percentile(std::vector<double> v, int pct) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * size_t(pct) / 100)];
}

}  // namespace

BenchResult benchSwitch(const std::string& scene, std::string& error) {
  BenchResult r;
  r.name = "switch:" + scene;
  {
    RenderSystem* rs = nullptr;
    auto app = playerApp("switch", rs);
    SceneManager& sm = app->scenes();
    if (!sm.exists(scene)) {
      error = "unknown scene \"" + scene + "\"";
      return r;
    }
    auto frame = [&] {
      app->frame(kDt);
      finish(rs);
    };
    // The hub as a returning player sees it: loaded once past its start page, settled.
    if (std::string e = sm.loadNow("Home"); !e.empty()) return error = e, r;
    for (int i = 0; i < 2; ++i) frame();
    if (std::string e = sm.loadNow("Home"); !e.empty()) return error = e, r;
    for (int i = 0; i < 60; ++i) frame();
    Object* home = app->world().find("Canvas/Home");
    HomeController* hc = home ? home->get<HomeController>() : nullptr;
    if (!hc) return error = "the hub has no Canvas/Home#HomeController", r;
    // The open-with choice's call: a flat "N.1", a stereo "N" or an island.
    const bool flat = scene.size() > 2 && scene.compare(scene.size() - 2, 2, ".1") == 0;
    const auto t0 = WallClock::now();
    const uint64_t loads = sm.loadCount();
    if (flat) {
      hc->SceneName = scene.substr(0, scene.size() - 2);
      hc->LoadScene();
    } else if (scene.rfind("Wenmoor", 0) == 0) {
      hc->SceneName = scene;
      hc->LoadWenmoorScene();
    } else {
      hc->SceneName = scene;
      hc->LoadCardboardScene();
    }
    // Frames from the launch until the scene shows and 2 s of it after; the hub's loader holds
    // a made scene back for its own pause, which is not load time.
    double maxFrame = 0, readyMs = -1, shownMs = -1, firstFrameMs = 0, nextFrameMs = 0;
    long framesAfter = 0;
    const uint64_t a0 = allocCount();
    for (long i = 0; i < 60 * 20 && framesAfter < 120; ++i) {
      const auto f0 = WallClock::now();
      frame();
      const double ms = msSince(f0);
      maxFrame = std::max(maxFrame, ms);
      ++r.frames;
      if (readyMs < 0 && (sm.backgroundLoadReady() || sm.loadCount() != loads))
        readyMs = msSince(t0);
      if (shownMs < 0 && sm.loadCount() != loads) {
        shownMs = msSince(t0);
        firstFrameMs = ms;
      }
      if (framesAfter == 1) nextFrameMs = ms;
      if (shownMs >= 0) ++framesAfter;
    }
    r.allocsPerFrame = double(allocCount() - a0) / double(std::max(1L, r.frames));
    if (shownMs < 0 || sm.activeSceneName() != scene) {
      error = "the scene did not show within 20 s (running: " + sm.activeSceneName() + ")";
      return r;
    }
    r.usPerFrame = msSince(t0) * 1000 / double(r.frames);
    char buf[200];
    // switch_ms: the frame that ends in the switch (unload, make, wake); next_ms: the first that
    // draws the new scene.
    std::snprintf(buf, sizeof buf,
                  "load_ms=%.1f max_frame_ms=%.1f ready_ms=%.1f shown_ms=%.1f switch_ms=%.1f "
                  "next_ms=%.1f",
                  readyMs + firstFrameMs, maxFrame, readyMs, shownMs, firstFrameMs, nextFrameMs);
    r.extra = buf;
  }
  removeBenchScratch("switch");
  return r;
}

BenchResult benchRenderScene(const std::string& scene, std::string& error) {
  BenchResult r;
  r.name = "render:" + scene;
  {
    RenderSystem* rs = nullptr;
    auto app = playerApp("render-scene", rs);
    if (!rs) {
      r.extra = "skipped=no-gl";
      return r;
    }
    std::vector<InputAction> actions;
    const std::string demo = demoPath(app->assetDir(), scene);
    if (demo.empty()) return error = "scene \"" + scene + "\" ships no demo", r;
    if (!loadDemo(demo, actions, error)) return r;
    if (std::string e = app->scenes().loadNow(scene); !e.empty()) return error = e, r;
    DemoPlayer player(*app, std::move(actions));
    // times: each frame with the wait for the GPU; work: the frame's own share (simulation and
    // the draw calls issued). A browser's finish() need not wait for the GPU, so there the
    // frame times are uneven and only their mean tells the throughput.
    std::vector<double> times, work;
    constexpr long kWarm = 60, kFrames = 1200;  // 20 s of the demo after a second of warm-up
    times.reserve(kFrames);
    work.reserve(kFrames);
    int maxCalls = 0, maxVertices = 0, maxTriangles = 0;
    uint64_t allocs = 0;
    for (long i = 0; i < kWarm + kFrames; ++i) {
      const uint64_t a0 = allocCount();
      const auto t0 = WallClock::now();
      if (!player.frame(kDt, error)) return error = demo + ": " + error, r;
      const double ownMs = msSince(t0);
      rs->finish();
      if (i < kWarm) continue;
      times.push_back(msSince(t0));
      work.push_back(ownMs);
      allocs += allocCount() - a0;
      maxCalls = std::max(maxCalls, rs->stats().drawCalls);
      maxVertices = std::max(maxVertices, rs->stats().vertices);
      maxTriangles = std::max(maxTriangles, rs->stats().triangles);
    }
    r.frames = kFrames;
    double sum = 0;
    for (double t : times) sum += t;
    r.usPerFrame = sum * 1000 / double(kFrames);
    r.allocsPerFrame = double(allocs) / double(kFrames);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "p50_ms=%.2f p95_ms=%.2f work_p50_ms=%.2f work_p95_ms=%.2f draw_calls=%d "
                  "lit_vertices=%d triangles=%d end_scene=%s",
                  percentile(times, 50), percentile(times, 95), percentile(work, 50),
                  percentile(work, 95), maxCalls, maxVertices, maxTriangles,
                  app->scenes().activeSceneName().c_str());
    r.extra = buf;
  }
  removeBenchScratch("render-scene");
  return r;
}

}  // namespace gz
