/*
 * Three small components that use engine services from their start and update steps. The spawner
 * makes its copies once, and the mover draws a heading once and follows it each frame. The counter
 * combines stored taps, a repeating tick and a coroutine; taps and ticks both reach the label
 * through refresh().
 */
#include "sample/sample.h"

#include <string>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"

namespace gz {

void SampleSpawner::Start() {
  Random& rnd = app().random();
  for (int i = 0; i < count; ++i) {
    Object* o = app().scenes().instantiate(templateName, &object());
    // One failed copy ends the loop, as the same template would be asked for again.
    if (!o) return;
    o->setName(templateName + std::to_string(i));
    // Named draws, z first: argument order differs between compilers.
    const float z = rnd.range(-area / 2, area / 2), x = rnd.range(-area / 2, area / 2);
    // An area of 10 puts x and z between -5 and 5.
    o->setLocalPosition(Vec3(x, 0, z));
  }
}

void SampleMover::Start() {
  const float deg = app().random().range(0.0f, 360.0f);
  // Turning about the up axis keeps the heading level.
  heading = angleAxis(deg, kUp) * kForward;
}

void SampleMover::Update() {
  object().translate(heading * speed * world().time().deltaTime, true);
}

void SampleCounter::Start() {
  taps = app().prefs().getInt("sample_taps");
  invoke("Tick", 1.0f, 1.0f);
  startCoroutine(countdown());
  refresh();
}

Task SampleCounter::countdown() {
  co_await WaitSeconds{2.5f};
  co_await NextFrame{};
  coroutineDone = true;
  app().log().info("sample: coroutine finished");
}

void SampleCounter::Update() {
  if (app().input().key("escape")) ++backFrames;
}

void SampleCounter::Add(int n) {
  taps += n;
  app().prefs().setInt("sample_taps", taps);
  app().prefs().flush();
  refresh();
}

void SampleCounter::Tick() {
  ++ticks;
  refresh();
}

void SampleCounter::refresh() {
  if (Text* t = label.get())
    t->text = "taps " + std::to_string(taps) + "  seconds " + std::to_string(ticks);
}

void registerSampleComponents(Registry& r) {
  r.add<SampleSpawner>();
  r.add<SampleMover>();
  r.add<SampleCounter>();
}

}  // namespace gz
