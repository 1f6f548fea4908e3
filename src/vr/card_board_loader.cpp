/*
 * Runs the headset session of a scene and the ways in and out of it. Start() creates and starts
 * the loader, Update() polls the kit, and both exits stop the kit before loading "Home".
 * enterPlayView() and leaveForHub() are the entry and exit for games, and both branch on the flat
 * variant.
 */
#include "vr/card_board_loader.h"

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "shared/all_master.h"
#include "vr/gyro_controller.h"

namespace gz {

void CardBoardLoader::Start() {
  Screen& screen = app().screen();
  screen.sleepTimeout = -1;  // never dims or sleeps
  screen.brightness = 1;
  loader.emplace(app());
  loader->initialize();
  loader->start();
}

void CardBoardLoader::Update() {
  StereoKit& kit = StereoKit::of(app());
  kit.updateScreenParameters();
  if (app().input().key("escape")) {
    StopXR();
    GoHomeScene();
  }
  if (kit.gearButtonPressed()) kit.scanDeviceParameters();
  if (kit.closeButtonPressed()) {
    StopXR();
    GoHomeScene();
  }
  if (kit.triggerHeldPressed()) kit.recenter();
  if (kit.hasNewDeviceParameters()) kit.reloadDeviceParameters();
}

void CardBoardLoader::StopXR() {
  // The loader is empty until Start() has run, so leaveForHub() may call this on a component that
  // never started.
  if (!loader) return;
  loader->deinitialize();
  loader->stop();
}

void CardBoardLoader::GoHomeScene() {
  app().screen().orientation = Orientation::Portrait;
  // The guard covers only the load; portrait is set again on each call.
  if (goingHome_) return;
  goingHome_ = true;
  app().scenes().load("Home");
}

void enterPlayView(App& app, const Ref<Object>& waiting, const Ref<Object>& mask,
                   GyroController* gyro, const Ref<Object>& loader) {
  setShown(waiting, false);
  const bool flat = isFlatVariant(app);
  if (flat) setShown(mask, true);
  if (gyro) gyro->ResetGyro();
  // Comes last, so the waiting screen is gone and the gyro reset before the loader object is
  // switched on.
  if (!flat) setShown(loader, true);
}

void leaveForHub(App& app, const Ref<Object>& loader) {
  if (!isFlatVariant(app))
    if (Object* l = loader.get())
      if (CardBoardLoader* c = l->get<CardBoardLoader>()) c->StopXR();
  app.screen().orientation = Orientation::Portrait;
  app.scenes().load("Home");
}

void registerCardBoardLoader(Registry& r) {
  r.add<CardBoardLoader>();
}

}  // namespace gz
