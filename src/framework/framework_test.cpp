/*
 * Restarts the countdown after the base's level setup, so its end reaches StartGame directly,
 * which shows the controls that StartLevel hid until then.
 */
#include "framework/framework_test.h"

#include "engine/app.h"

namespace gz {

void FrameworkTestController::StartLevel(int level) {
  GMC::StartLevel(level);
  SetLoad();
  Playing = false;
  setShown(PlayPanel, false);
  setShown(Pointer, false);
}

void FrameworkTestController::StartGame() {
  Playing = true;
  setShown(PlayPanel, true);
  setShown(Pointer, true);
}

void FrameworkTestController::Update() {
  GMC::Update();
  if (flatVariant() && app().input().key("escape")) GoHomeScene();
}

}  // namespace gz
