/*
 * Holds play back for one countdown: StartLevel hides the panel and pointer, and the base's Update
 * later calls StartGame, which shows them.
 */
#include "framework/framework_test.h"

#include "engine/app.h"

namespace gz {

void FrameworkTestController::StartLevel(int level) {
  GMC::StartLevel(level);
  // Clears IsLoading, so the countdown reaches StartGame after a single pass.
  SetLoad();
  Playing = false;
  if (Object* p = PlayPanel.get()) p->setActive(false);
  if (Object* p = Pointer.get()) p->setActive(false);
}

void FrameworkTestController::StartGame() {
  Playing = true;
  if (Object* p = PlayPanel.get()) p->setActive(true);
  if (Object* p = Pointer.get()) p->setActive(true);
}

void FrameworkTestController::Update() {
  GMC::Update();
  if (flatVariant() && app().input().key("escape")) GoHomeScene();
}

}  // namespace gz
