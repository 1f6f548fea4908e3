/*
 * Turns frame counts into a slow-device guard and on-screen readouts, and a slider's value into a
 * camera offset. The guard measures game time while ShowFps measures real time. ShowFps builds its
 * text in Update, once per interval, and OnGUI only draws the last one built.
 */
#include "diagnostics/diagnostics.h"

#include <cstdio>

#include "engine/app.h"
#include "engine/core/reflect.h"
#include "shared/readouts.h"

namespace gz {

void PerformancerKeeper::Start() {
  start_time = float(world().time().time);
}

void PerformancerKeeper::Update() {
  if (first_three <= 3) {
    ++first_three;
    return;
  }
  const float now = float(world().time().time);
  // first_three is 4 only once, on the fifth update, so the time of the skipped frames stays out
  // of the first window.
  if (first_three == 4) {
    start_time = now;
    first_three = 5;
  }
  if (++frames < kWindow) return;
  // With MinFps at 25, 101 frames in 4 s make 25.25 per second and pass; in 5 s they make 20.2 and
  // the object goes off.
  const float elapsed = now - start_time;
  // A window that took no time at all (a paused clock) is as fast as can be.
  if (elapsed > 0 && float(frames) / elapsed < float(MinFps)) {
    object().setActive(false);
    return;
  }
  frames = 0;
  start_time = now;
}

void fpstst::Update() {
  showFrameRate(t, fcount, timer, world().time().deltaTime);
}

void ShowFps::Start() {
  lastInterval = world().time().realtime;
  frames = 0;
  style.textColor = Color{0, 0, 0, 1};
}

void ShowFps::Update() {
  ++frames;
  const double now = world().time().realtime;
  if (now <= lastInterval + double(updateInterval)) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fFPS", double(frames) / (now - lastInterval));
  text = buf;  // short enough to stay in the string's own buffer: no allocation
  frames = 0;
  lastInterval = now;
}

void ShowFps::OnGUI() {
  Gui& gui = Gui::of(app());
  const float w = gui.calcSize(text, style).x;
  const float screenW = float(app().screen().effectiveWidth());
  gui.label(Rect{screenW - w - 5, 100, w, 100}, text, style);
}

void test_move::showDis() {
  if (Text* label = t.get()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(dis));
    label->text = buf;
  }
}

void test_move::Start() {
  // The slider starts from the stored offset, since Slide later overwrites dis with the slider's
  // value.
  if (Slider* s = object().get<Slider>()) s->value = dis;
  showDis();
}

void test_move::Slide() {
  if (Slider* s = object().get<Slider>()) dis = s->value;
  if (Object* c = cam.get()) c->setLocalPosition(Vec3(dis, 0, 0));
  showDis();
}

void registerDiagnosticsComponents(Registry& r) {
  r.add<PerformancerKeeper>();
  r.add<fpstst>();
  r.add<ShowFps>();
  r.add<test_move>();
}

}  // namespace gz
