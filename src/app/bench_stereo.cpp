// Stereo benchmark: the render case's scene drawn by the headset kit at 1280 x 720, both eyes
// into the eye target, then the lens correction and the kit's icons. Reports the frame-time
// median and 95th percentile besides the mean.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/bench.h"
#include "app/boot.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"
#include "engine/xr/xr.h"

namespace gz {

BenchResult benchStereo() {
  BenchResult r;
  {
    auto app = makeApp(benchOptions("stereo"));
    RenderSystem* installed = openRenderBench(*app, "stereo");
    if (!installed) {
      r.extra = "skipped=no-gl";
      return r;
    }
    RenderSystem& rs = *installed;
    // One head camera instead of the flat variant's split pair.
    app->world().find("RightCam")->setActive(false);
    Object* head = app->world().find("LeftCam");
    head->setTag("MainCamera");
    head->get<Camera>()->viewport = Vec4(0, 0, 1, 1);
    head->add<HeadPoseDriver>();
    StereoLoader loader(*app);
    loader.initialize();
    loader.start();
    app->input().attitude = normalize(euler(90, 0, 0));  // phone upright, looking ahead
    std::vector<double> times;
    times.reserve(400);
    using Clock = std::chrono::steady_clock;
    auto frame = [&] {
      const auto t0 = Clock::now();
      app->frame(1.0f / 60);
      rs.finish();
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    for (int i = 0; i < 60; ++i) frame();  // warm-up: glyphs, pools and the eye target settle
    times.clear();
    r = measureFrames("stereo", 300, frame);
    std::sort(times.begin(), times.end());
    const double p50 = times[times.size() / 2], p95 = times[times.size() * 95 / 100];
    char buf[200];
    std::snprintf(buf, sizeof buf, "p50_ms=%.2f p95_ms=%.2f draw_calls=%d instances=%d quads=%d",
                  p50 / 1000, p95 / 1000, rs.stats().drawCalls, rs.stats().instances,
                  rs.stats().quads);
    r.extra = buf;
  }
  removeBenchScratch("stereo");
  return r;
}

}  // namespace gz
