#include "app/soak.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/bench.h"
#include "app/boot.h"
#include "app/input_script.h"
#include "engine/input/tap.h"
#include "engine/scene/scene_manager.h"

namespace gz {

namespace {

constexpr float kDt = 1.0f / 60;
constexpr double kWarmSeconds = 60;
// Away from the soaked scene this long (a game launched from the hub, the hub reached by the
// back key), the player comes back to it.
constexpr double kAwaySeconds = 15;

// Resident set size in KiB, read without allocating.
long rssKb() {
  const int fd = ::open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  long size = 0, resident = 0;
  if (std::sscanf(buf, "%ld %ld", &size, &resident) != 2) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A small seeded generator of its own, so the input does not disturb the game's random draws.
class SplitMix {
 public:
  explicit SplitMix(uint64_t s) : s_(s) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double real(double a, double b) { return a + (b - a) * double(next() >> 11) * 0x1.0p-53; }
  size_t below(size_t n) { return n ? size_t(next() % n) : 0; }

 private:
  uint64_t s_;
};

// Active objects carrying a component of class name (or, with tappable, any tappable control).
void collect(const Object& o, const char* name, bool tappable, std::vector<const Object*>& out) {
  if (!o.activeInHierarchy()) return;
  for (const auto& c : o.components())
    if (tappable ? dynamic_cast<const Tappable*>(c.get()) != nullptr
                 : c->classInfo().name == name) {
      out.push_back(&o);
      break;
    }
  for (const Object* ch : o.children()) collect(*ch, name, tappable, out);
}

/// Random input as a restless player gives it: a new action every 0.1 to 1 s, keys and the
/// trigger held for a while, a gaze held on a control until the next look.
class SoakInput {
 public:
  explicit SoakInput(uint64_t seed) : rng_(seed) {}
  /// Applies what is due at game-clock time now; returns the actions taken.
  int step(App& app, double now) {
    Input& in = app.input();
    if (!heldKey_.empty() && now >= keyUp_) {
      in.setKey(heldKey_, false);
      heldKey_.clear();
    }
    if (in.trigger && now >= triggerUp_) in.trigger = false;
    if (now < next_) return 0;
    next_ = now + rng_.real(0.1, 1.0);
    act(app, now);
    return 1;
  }
  /// Lets go of everything (a fresh scene or app).
  void release(App& app) {
    Input& in = app.input();
    if (!heldKey_.empty()) in.setKey(heldKey_, false);
    heldKey_.clear();
    in.trigger = false;
    in.lookOverride.reset();
    in.lookTarget.clear();
  }
  void restart(double now) { next_ = now, keyUp_ = triggerUp_ = now; }

 private:
  void act(App& app, double now) {
    Input& in = app.input();
    // Weights: looks and taps most, the back key and the headset's close button rarely
    // (about once in 40 s), so a game gets played between the ways out.
    const double r = rng_.real(0, 100);
    if (r < 22) {
      lookOrTap(app, false);
    } else if (r < 27) {
      in.lookOverride.reset();
      in.lookTarget.clear();
    } else if (r < 42) {
      lookOrTap(app, true);
    } else if (r < 62) {
      static const char* kKeys[] = {"a", "d", "left", "right", "space", "w", "s"};
      const double until = now + rng_.real(0.1, 1.5);  // drawn first, as before
      hold(app, kKeys[rng_.below(std::size(kKeys))], until);
    } else if (r < 77) {
      // Tilt: gravity mostly along the screen's long axis, leaning either way.
      const float z = float(rng_.real(-0.6, 0.2)), y = float(rng_.real(-1, -0.2));
      in.acceleration = normalize(Vec3(float(rng_.real(-0.9, 0.9)), y, z));
    } else if (r < 88) {
      // A turn of the head around the upright phone.
      const Quat upright = quat(0.7071f, 0, 0, 0.7071f);
      const float yaw = float(rng_.real(-180, 180)), pitch = float(rng_.real(-35, 35));
      const Quat turn = angleAxis(yaw, Vec3(0, 0, 1)) * angleAxis(pitch, Vec3(1, 0, 0));
      in.attitude = normalize(turn * upright);
    } else if (r < 96) {
      in.trigger = true;
      triggerUp_ = now + rng_.real(0.05, 1.0);
    } else if (r < 97.5) {
      hold(app, "escape", now + rng_.real(0.02, 0.3));
    } else if (r < 98.5) {
      in.closePressed = true;
    } else {
      in.gearPressed = true;
    }
  }
  void hold(App& app, const char* key, double until) {
    if (!heldKey_.empty()) app.input().setKey(heldKey_, false);
    heldKey_ = key;
    keyUp_ = until;
    app.input().setKey(heldKey_, true);
  }
  void lookOrTap(App& app, bool tap) {
    found_.clear();
    for (const Object* o : app.world().roots()) collect(*o, "VrUiElement", tap, found_);
    if (found_.empty()) return;
    InputAction a;
    a.verb = tap ? InputAction::Verb::Tap : InputAction::Verb::Look;
    a.text = found_[rng_.below(found_.size())]->path();
    std::string error;
    applyInputAction(app, a, error);  // a control that cannot take it is simply passed over
  }

  SplitMix rng_;
  double next_ = 0, keyUp_ = 0, triggerUp_ = 0;
  std::string heldKey_;
  std::vector<const Object*> found_;
};

// 0 in the warm-up, then 1 and 2 for the halves of the rest.
size_t place(std::vector<SoakPlace>& places, const std::string& scene) {
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].scene == scene) return i;
  places.push_back(SoakPlace{scene});
  return places.size() - 1;
}

// The error lines logged since count (which it moves on). Every scene a hub card names ships,
// so a launch that fails is a finding like any other. Returns the first, or "".
std::string newErrors(App& app, uint64_t& count) {
  const auto& lines = app.log().lines();
  const uint64_t fresh = app.log().errorCount() - count;
  count = app.log().errorCount();
  std::string first;
  size_t seen = 0;
  for (auto it = lines.rbegin(); it != lines.rend() && seen < fresh; ++it) {
    if (it->rfind("error: ", 0) != 0) continue;
    ++seen;
    first = *it;  // walking back: the earliest one wins
  }
  if (seen < fresh && first.empty()) first = "an error (its line is no longer kept)";
  return first;
}

// What an app keeps once made (templates, meshes, clips, fonts) grows when a scene is first
// parsed or shown in it. Every scene is parsed, then shown for a second without input, before
// the clock starts, so the judged stretch sees only what play adds. The soaked scene comes
// first, in the fresh app, and what it logs or a failed load fails it as in play; another
// scene's errors are its own soak's to report. Returns the soaked scene's failure, or "".
std::string warmScenes(App& app, const std::string& scene) {
  for (const std::string& s : app.scenes().sceneNames()) app.scenes().validate(s);
  std::vector<std::string> order = soakScenes(app.assetDir());
  order.erase(std::remove(order.begin(), order.end(), scene), order.end());
  order.insert(order.begin(), scene);
  uint64_t errors = app.log().errorCount();
  for (const std::string& s : order) {
    if (std::string e = app.scenes().loadNow(s); !e.empty()) {
      if (s == scene) return "does not load: " + e;
      continue;
    }
    for (int i = 0; i < 60; ++i) app.frame(kDt);
    if (s == scene && app.log().errorCount() != errors) {
      const std::string first = newErrors(app, errors);
      if (!first.empty()) return "logged at " + std::to_string(app.time().time) + " s: " + first;
    }
  }
  return "";
}

struct Sample {
  long frame;
  size_t place;
  long rssKb;
  int64_t live;
  bool loading;  // a background load held a prepared scene
};

// Folds each second's sample of a run of `frames` into the report's peaks as it is taken: the
// warm-up (the first minute, at most half the run), the rest of the first half, and the second
// half, which is judged. judgedSeconds counts the game time the judged samples cover. Samples
// are not kept: a list of them would grow by its 40 bytes a second and read as the app's growth.
class Judge {
 public:
  Judge(SoakReport& r, long frames)
      : r_(r), warmFrames_(std::min(long(kWarmSeconds * 60), frames / 2)), mid_(frames / 2) {}
  void add(const Sample& s) {
    const int stretch = s.frame < warmFrames_ ? 0 : s.frame < mid_ ? 1 : 2;
    r_.rssKb.add(stretch, s.rssKb);
    if (!s.loading) r_.places[s.place].live.add(stretch, s.live);
    if (stretch == 2) judgedFrames_ += s.frame - std::max(last_, mid_ - 1);
    last_ = s.frame;
    r_.judgedSeconds = double(judgedFrames_) / 60.0;
  }

 private:
  SoakReport& r_;
  const long warmFrames_, mid_;
  long judgedFrames_ = 0, last_ = -1;
};

uint64_t sceneSeed(uint64_t seed, const std::string& scene) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char ch : scene) h = (h ^ ch) * 1099511628211ull;
  return seed ^ h;
}

}  // namespace

std::vector<std::string> soakScenes(const std::string& assetDir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(assetDir + "/scenes", ec)) {
    if (e.path().extension() != ".json") continue;
    const std::string s = e.path().stem().string();
    if (s == "Sample" || s.rfind("FrameworkTest", 0) == 0) continue;  // fixtures of the tests
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

SoakReport soakScene(const std::string& scene, const SoakOptions& o) {
  using Clock = std::chrono::steady_clock;
  SoakReport r;
  r.scene = scene;
  r.places.push_back(SoakPlace{scene});
  const long frames = std::max(1L, long(o.minutes * 60 * 60 + 0.5));
  {
    AppOptions ao = benchOptions("soak");
    ao.seed = sceneSeed(o.seed, scene);
    auto app = makeApp(ao);
    r.failure = warmScenes(*app, scene);
    if (!r.failure.empty()) return r;
    SoakInput input(sceneSeed(o.seed + 1, scene));
    // Counted from before the load: an error in a scene's Awake fails it too.
    uint64_t errorsBefore = app->log().errorCount();
    if (std::string e = app->scenes().loadNow(scene); !e.empty()) {
      r.failure = "does not load: " + e;
      return r;
    }
    double totalUs = 0;
    uint64_t allocs = 0, steadyAllocs = 0;
    long steady = 0;
    double loadedAt = app->time().time, awaySince = -1;
    Judge judge(r, frames);
    const std::string assetDir = app->assetDir();
    // Same as the scene benchmark: stacks of allocations in steady frames, for a maintainer.
    const bool trace = std::getenv("GAZEHUB_TRACE_ALLOCS") != nullptr;
    for (long i = 0; i < frames; ++i) {
      const double now = app->time().time;
      const int acted = input.step(*app, now);
      r.actions += acted;
      const std::string before = app->scenes().activeSceneName();
      const bool wasHere = before == scene;
      const uint64_t loadsBefore = app->scenes().loadCount();
      const uint64_t a0 = allocCount();
      const auto t0 = Clock::now();
      if (trace) traceAllocations(!acted && now - loadedAt >= 2.0);
      app->frame(kDt);
      if (trace) traceAllocations(false);
      totalUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      const uint64_t a = allocCount() - a0;
      allocs += a;
      r.frames = i + 1;
      if (app->log().errorCount() != errorsBefore) {
        r.failure = newErrors(*app, errorsBefore);
        if (!r.failure.empty()) {
          r.failure = "logged at " + std::to_string(app->time().time) + " s: " + r.failure;
          break;
        }
      }
      const std::string after = app->scenes().activeSceneName();
      if (app->scenes().loadCount() != loadsBefore) {  // a reload of the same scene counts
        loadedAt = app->time().time;
        if (trace && a) std::fputs("--- other frame\n", stderr);
      } else if (!acted && app->time().time - loadedAt >= 2.0) {
        ++steady;
        steadyAllocs += a;
        if (trace && a) std::fputs("--- steady frame\n", stderr);
      } else if (trace && a) {
        std::fputs("--- other frame\n", stderr);
      }
      // Leaving the scene starts the clock; coming back stops it.
      if (after == scene)
        awaySince = -1;
      else if (wasHere || awaySince < 0)
        awaySince = app->time().time;
      // A quit from the hub's exit dialog: the player starts again where the soak began (the
      // same app, so what it made so far is still watched).
      bool quitNow = false;
      if (app->application().quitRequested() && !r.quit) r.quit = quitNow = true;
      if (app->scenes().activeSceneName() != scene &&
          (quitNow || awaySince < 0 || app->time().time - awaySince >= kAwaySeconds ||
           app->scenes().activeSceneName().empty())) {
        input.release(*app);
        if (std::string e = app->scenes().loadNow(scene); !e.empty()) {
          r.failure = "does not load again: " + e;
          break;
        }
        ++r.returns;
        loadedAt = app->time().time;
        awaySince = -1;
        input.restart(app->time().time);
      }
      if (i % 60 == 59 || i + 1 == frames) {
        const long rss = rssKb();
        r.peakRssKb = std::max(r.peakRssKb, rss);
        // The debug log keeps its last lines (a bounded list, a heap string each): not counted.
        judge.add(Sample{i, place(r.places, app->scenes().activeSceneName()), rss,
                         liveAllocCount() - int64_t(app->log().lines().size()),
                         app->scenes().loadingInBackground()});
      }
    }
    r.usPerFrame = r.frames ? totalUs / double(r.frames) : 0;
    r.allocsPerFrame = r.frames ? double(allocs) / double(r.frames) : 0;
    r.steadyAllocsPerFrame = steady ? double(steadyAllocs) / double(steady) : 0;
  }
  removeBenchScratch("soak");
  if (r.failure.empty()) r.failure = memoryGrowth(r);
  return r;
}

std::string memoryGrowth(const SoakReport& r) {
  std::string why;
  auto add = [&why](const std::string& w) { why += (why.empty() ? "" : "; ") + w; };
  // A line that judged little of its run says nothing about growth.
  if (r.judgedSeconds * 60 * 4 < double(r.frames))
    add("judged only " + std::to_string(long(r.judgedSeconds)) + " s of the " +
        std::to_string(r.frames / 60) + " s run (at least a quarter is needed)");
  const long rss = r.rssKb.before();
  if (r.rssKb.late > rss + std::max(kSoakRssSlackKb, long(double(rss) * kSoakRssSlackShare)))
    add("resident memory grew after the warm-up from " + std::to_string(rss / 1024) + " MB to " +
        std::to_string(r.rssKb.late / 1024) + " MB");
  for (const SoakPlace& p : r.places) {
    const int64_t live = p.live.before();
    if (live > 0 &&
        p.live.late > live + std::max(kSoakLiveSlack, int64_t(double(live) * kSoakLiveSlackShare)))
      add("live allocations in \"" + p.scene + "\" grew after the warm-up from " +
          std::to_string(live) + " to " + std::to_string(p.live.late));
  }
  return why;
}

std::string formatSoak(const SoakReport& r) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "scene=%s frames=%ld peak_rss_mb=%.1f us_per_frame=%.1f allocs_per_frame=%.2f "
                "steady_allocs_per_frame=%.3f rss_mb=%.1f->%.1f live_allocs=%lld->%lld "
                "judged_s=%.0f actions=%d returns=%d quit=%d",
                r.scene.c_str(), r.frames, double(r.peakRssKb) / 1024, r.usPerFrame,
                r.allocsPerFrame, r.steadyAllocsPerFrame, double(r.rssKb.before()) / 1024,
                double(r.rssKb.late) / 1024, static_cast<long long>(r.places.front().live.before()),
                static_cast<long long>(r.places.front().live.late), r.judgedSeconds, r.actions,
                r.returns, int(r.quit));
  std::string line = buf;
  return line + (r.failure.empty() ? " result=ok" : " result=FAIL");
}

}  // namespace gz
