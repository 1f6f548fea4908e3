/*
 * Runs benchmark cases on real Apps and formats their results as text lines. A case builds an App
 * from benchOptions, fills its world, does its timing, and deletes the scratch store after the App
 * has gone out of scope. Frame cases go through measure, which warms up before time and
 * allocations are counted; the unload and startup cases keep their own clock and leave
 * allocsPerFrame at zero.
 */
#include "app/bench.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"

namespace gz {

namespace {

using SteadyClock = std::chrono::steady_clock;

/// A component that does a typical little bit of work every frame: it moves its object and
/// turns back at the edge of its patch.
class Spinner : public Component {
 public:
  Vec3 velocity{1, 0, 0.5f};
  void Update() override {
    Object& o = object();
    Vec3 p = o.localPosition() + velocity * world().time().deltaTime;
    // Only the sign flips and the position is not clamped, so an object may pass the edge by one
    // step; the next step of equal length brings it back inside.
    if (p.x > 10 || p.x < -10) velocity.x = -velocity.x;
    if (p.z > 10 || p.z < -10) velocity.z = -velocity.z;
    o.setLocalPosition(p);
  }
  static void reflect(ClassBuilder<Spinner>& c) { c.field("velocity", &Spinner::velocity); }
};

/// A component with no per-frame hook, as most are.
class Quiet : public Component {
 public:
  static void reflect(ClassBuilder<Quiet>&) {}
};

BenchResult measure(const char* name, App& app, long frames) {
  for (int i = 0; i < 120; ++i) app.frame(1.0f / 60);  // warm-up: pools and lists settle
  return measureFrames(name, frames, [&] { app.frame(1.0f / 60); });
}

}  // namespace

static std::string benchScratchPrefs(const char* name) {
  // The process id keeps parallel runs apart. benchOptions and removeBenchScratch both build the
  // path here, so they must be given the same case name.
  return "/tmp/gazehub-bench-" + std::to_string(getpid()) + "-" + name + ".sqlite";
}

AppOptions benchOptions(const char* name) {
  AppOptions o;
  o.prefsPath = benchScratchPrefs(name);
  o.eventsInMemory = true;
  o.quietLog = true;
  o.seed = 1;
  return o;
}

void removeBenchScratch(const char* name) {
  const std::string p = benchScratchPrefs(name);
  // SQLite may leave -wal and -shm files beside the store; removing one that does not exist fails
  // harmlessly.
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
}

BenchResult benchEmpty() {
  BenchResult r;
  {
    auto app = makeApp(benchOptions("empty"));
    r = measure("empty", *app, 200000);
  }
  removeBenchScratch("empty");
  return r;
}

BenchResult benchNodes1000() {
  BenchResult r;
  {
    auto app = makeApp(benchOptions("nodes1000"));
    app->registry().add<Spinner, Component>("BenchSpinner");
    for (int i = 0; i < 1000; ++i) app->world().create("Node")->add<Spinner>();
    r = measure("nodes1000", *app, 20000);
  }
  removeBenchScratch("nodes1000");
  return r;
}

BenchResult benchUnload8000() {
  // A scene of 8000 objects (a ticking component and a quiet one each, half of them children)
  // unloaded at once: the cost of a scene switch's teardown, per unload.
  constexpr int kRuns = 10;
  constexpr int kObjects = 8000;
  double total = 0;
  {
    auto app = makeApp(benchOptions("unload8000"));
    app->registry().add<Spinner, Component>("BenchSpinner");
    app->registry().add<Quiet, Component>("BenchQuiet");
    World& w = app->world();
    for (int run = 0; run < kRuns; ++run) {
      Object* parent = nullptr;
      for (int i = 0; i < kObjects; ++i) {
        // Even indices make roots and each odd one hangs under the root just before it: 0 is a
        // root, 1 its child, 2 the next root.
        Object* o = w.create("Node", i % 2 ? parent : nullptr);
        if (i % 2 == 0) parent = o;
        o->add<Spinner>();
        o->add<Quiet>();
      }
      app->frame(1.0f / 60);
      // Building the scene and its first frame stay outside the timed span.
      const auto t0 = SteadyClock::now();
      w.unloadScene();
      total += std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
    }
  }
  removeBenchScratch("unload8000");
  BenchResult r;
  r.name = "unload8000";
  r.frames = kRuns;
  // Holds microseconds per unload here: a total of 50000 over 10 runs gives 5000, printed as
  // ms_per_unload=5.00.
  r.usPerFrame = total / kRuns;
  char buf[64];
  std::snprintf(buf, sizeof buf, "ms_per_unload=%.2f", total / kRuns / 1000.0);
  r.extra = buf;
  return r;
}

BenchResult benchStartup() {
  // From nothing to the first simulated frame of the sample scene.
  constexpr int kRuns = 20;
  double total = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = SteadyClock::now();
    {
      auto app = makeApp(benchOptions("startup"));
      app->scenes().loadNow("Sample");
      app->frame(1.0f / 60);
      // Read before the App leaves its scope, so shutdown is not counted.
      total += std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
    }
    // Deleted inside the loop so that no run opens the store of the one before.
    removeBenchScratch("startup");
  }
  BenchResult r;
  r.name = "startup";
  r.frames = 1;
  r.usPerFrame = total / kRuns;
  char buf[64];
  std::snprintf(buf, sizeof buf, "ms_to_first_frame=%.2f", total / kRuns / 1000.0);
  r.extra = buf;
  return r;
}

const std::vector<BenchCase>& benchCases() {
  static const std::vector<BenchCase> cases = {
      {"empty", benchEmpty},     {"nodes1000", benchNodes1000},   {"startup", benchStartup},
      {"shooter", benchShooter}, {"render", benchRender},         {"world", benchWorld},
      {"stereo", benchStereo},   {"unload8000", benchUnload8000},
  };
  return cases;
}

std::string formatBench(const BenchResult& r) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "case=%s frames=%ld us_per_frame=%.3f allocs_per_frame=%.3f",
                r.name.c_str(), r.frames, r.usPerFrame, r.allocsPerFrame);
  std::string s = buf;
  // Appended outside the fixed buffer, so its length is not bound by the 256 bytes.
  if (!r.extra.empty()) s += " " + r.extra;
  return s;
}

}  // namespace gz
