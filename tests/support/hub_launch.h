// A game launched the way a player does it: the real hub on the shipped assets, past its start
// page and dialogs, a card's play button, then a choice in the open-with dialog ("Phone" or
// "Headset"). The game's own test then plays it and goes home.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/input/tap.h"
#include "engine/scene/scene_manager.h"
#include "support/demo_replay.h"
#include "support/temp_dir.h"

namespace gz::test {

/// The open-with choice, the scene it loads and its `SDK` flag (1 flat, 0 stereo).
struct HubWay {
  const char* choice;
  const char* scene;
  int sdk;
};

/// Names the flat and stereo cases of a parameterised launch test.
inline std::string hubWayName(const ::testing::TestParamInfo<HubWay>& i) {
  return i.param.sdk ? "Flat" : "Stereo";
}

class HubLaunch {
 public:
  /// An app on the shipped assets, a store of its own (430 gems), seed 1, the hub loaded.
  HubLaunch() {
    app_ = makeApp(dir_.appOptionsWithShippedAssets());
    app_->prefs().setInt("First_Open", 420);
    app_->prefs().setInt("G_2_GMS", 430);
  }

  App& app() { return *app_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app_->frame(1.0f / 60);
  }
  bool shown(const std::string& path) {
    Object* x = app_->world().find(path);
    return x && x->activeInHierarchy();
  }
  bool tap(const std::string& path) {
    Object* obj = app_->world().find(path);
    EXPECT_TRUE(obj) << path;
    if (obj)
      for (auto& c : obj->components())
        if (auto* t = dynamic_cast<Tappable*>(c.get())) return t->OnTap();
    return false;
  }

  /// Taps the play button of Canvas/HomePage/Panels/Games/List/<card> and the way's choice, and
  /// waits up to 5 s for the game's scene. False (with a test failure) when any step fails.
  bool launch(const std::string& card, const HubWay& way) {
    if (app_->scenes().loadNow("Home") != "") return false;
    frames(2);
    // Loaded again: past the start page of the first hub start.
    if (app_->scenes().loadNow("Home") != "") return false;
    frames(30);
    for (const char* dialog : {"Canvas/DailyBonusDialog", "Canvas/RateDialog"})
      if (Object* d = app_->world().find(dialog)) d->setActive(false);
    if (!tap("Canvas/HomePage/Panels/Games/List/" + card + "/Play")) return false;
    EXPECT_TRUE(shown("Canvas/OpenWithDialog"));
    if (!tap(std::string("Canvas/OpenWithDialog/Panel/") + way.choice)) return false;
    for (int i = 0; i < 300 && app_->scenes().activeSceneName() == "Home"; ++i) frames(1);
    EXPECT_EQ(app_->scenes().activeSceneName(), way.scene);
    return app_->scenes().activeSceneName() == way.scene;
  }

 private:
  TempDir dir_;
  std::unique_ptr<App> app_;
};

}  // namespace gz::test
