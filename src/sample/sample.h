// A small scene that exercises the whole engine path before the hub exists and for the
// runner's own tests: templates made at random places, a tappable button bound to an
// operation, delayed calls, a coroutine, the back key and the preference store.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"

namespace gz {

/// Makes count copies of a template at random places inside a square of side area.
class SampleSpawner : public Component {
 public:
  std::string templateName = "SampleBall";
  int count = 5;
  float area = 10;
  void Start() override;
  GZ_REFLECT(SampleSpawner, Component, templateName, count, area)
};

/// Moves its object along a heading drawn at start.
class SampleMover : public Component {
 public:
  float speed = 1;
  Vec3 heading{0};
  void Start() override;
  void Update() override;
  GZ_REFLECT(SampleMover, Component, speed, heading)
};

/// Counts taps and seconds, mirrors them into a label and the store.
class SampleCounter : public Component {
 public:
  int taps = 0;
  int ticks = 0;
  int backFrames = 0;
  bool coroutineDone = false;
  Ref<Text> label;
  void Start() override;
  void Update() override;
  void Add(int n);
  void Tick();
  GZ_REFLECT(SampleCounter, Component, taps, ticks, backFrames, coroutineDone, label, Add, Tick)

 private:
  Task countdown();
  void refresh();
};

void registerSampleComponents(Registry& r);

}  // namespace gz
