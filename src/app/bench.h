// Benchmarks run by `gazehub bench [CASE...]`, one line per case:
//   case=<name> frames=<n> us_per_frame=<x> allocs_per_frame=<y>
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gz {

struct BenchResult {
  std::string name;
  long frames = 0;
  double usPerFrame = 0;
  double allocsPerFrame = 0;
  std::string extra;  ///< further key=value pairs for the line (e.g. "fps=72")
};

struct AppOptions;
/// Options for a benchmark's App: a throwaway store named after the case, events in memory, a
/// quiet log, seed 1 — so benchmarks never touch the user's preferences.
AppOptions benchOptions(const char* name);
/// Removes the case's throwaway store.
void removeBenchScratch(const char* name);

/// Heap allocations made by this process so far (counted by the replaced operator new).
uint64_t allocCount();
/// Heap allocations made and not yet freed (operator new minus operator delete of non-null).
int64_t liveAllocCount();
/// While on, every operator new prints its stack to stderr (GAZEHUB_TRACE_ALLOCS=1 with
/// `bench scene:NAME` turns it on for the frames that count as steady).
void traceAllocations(bool on);

/// Times frames calls of frame() (after the caller's warm-up) and counts their allocations.
template <class F>
BenchResult measureFrames(const char* name, long frames, F&& frame) {
  using Clock = std::chrono::steady_clock;
  const uint64_t a0 = allocCount();
  const auto t0 = Clock::now();
  for (long i = 0; i < frames; ++i) frame();
  const auto t1 = Clock::now();
  const uint64_t a1 = allocCount();
  BenchResult r;
  r.name = name;
  r.frames = frames;
  r.usPerFrame = std::chrono::duration<double, std::micro>(t1 - t0).count() / double(frames);
  r.allocsPerFrame = double(a1 - a0) / double(frames);
  return r;
}

// Cases; each builds its own App and measures steady frames after a warm-up.
BenchResult benchEmpty();
BenchResult benchNodes1000();
BenchResult benchStartup();
BenchResult benchUnload8000();  // one unload of a scene of 8000 objects
BenchResult benchShooter();     // physics: fixed-step cost of the shooter game's load
BenchResult benchRender();      // render: a game-sized scene at 1280x720, two cameras, one canvas
BenchResult benchWorld();       // world: terrain, sky, water, fog and 300 kit models at 1280x720

BenchResult benchStereo();  // stereo: the render scene through the headset kit, lens-corrected

class App;
class RenderSystem;
/// Sets app up as the render case does: a 1280 x 720 landscape screen, an offscreen renderer
/// and the case's scene (props, lights, text, particles, a canvas, two split cameras).
/// Returns the renderer, or null (with the reason on stderr) without GL.
RenderSystem* openRenderBench(App& app, const char* name, void (*build)(App&) = nullptr);

/// Plays the scene's demo for 60 s of game time; error is set when the scene or demo is bad.
BenchResult benchScene(const std::string& scene, std::string& error);
/// Launches the scene from the hub through the hub's loader, as a player does, in an app that
/// loads in the background: load_ms (the load's work and the scene's first frame, without the
/// loader's own pause) and max_frame_ms (from the launch to 2 s after the scene shows).
BenchResult benchSwitch(const std::string& scene, std::string& error);
/// The scene's demo drawn at 1280 x 720 in its own variant: frame-time p50/p95, draw calls.
BenchResult benchRenderScene(const std::string& scene, std::string& error);

struct BenchCase {
  const char* name;
  BenchResult (*run)();
};
const std::vector<BenchCase>& benchCases();
std::string formatBench(const BenchResult& r);

}  // namespace gz
