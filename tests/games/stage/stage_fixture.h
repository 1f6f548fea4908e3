// The real flight-game scenes loaded headless, with handles on the controller, the craft and
// the nine cells, and switches to clear the stage of pillars or rings for rules that need an
// empty sky.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "games/stage/game.h"
#include "games/stage/player.h"
#include "games/stage/stage.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

class StageScene : public ::testing::Test {
 protected:
  /// Loads scene with the wallet and best score stored as given (0: never written).
  void open(const char* scene, int storedGems = 0, int best = 0) {
    app = makeApp(dir.appOptionsWithShippedAssets());
    app->prefs().setInt("First_Open", 420);  // an installed app: the hub keeps the wallet
    if (storedGems) app->prefs().setInt("G_2_GMS", storedGems);
    if (best) app->prefs().setInt("G6_High_Score", best);
    app->prefs().flush();
    ASSERT_EQ(app->scenes().loadNow(scene), "");
    frames(1);
    gc = find("Game")->get<GSixGameController>();
    pc = find("Game/Player")->get<GSixPlayerController>();
    ASSERT_TRUE(gc && pc);
  }

  Object* find(const std::string& path) { return app->world().find(path); }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  /// Runs the countdown out: the start menu shows.
  void toMenu() {
    while (gc->ShowStartTimer) frames(1);
  }
  /// Every cell of the grid, column by column.
  std::vector<GameSixCellController*> cells() {
    std::vector<GameSixCellController*> out;
    for (auto* col : {&gc->LeftBlocks, &gc->MiddleBlocks, &gc->RightBlocks})
      for (auto& c : *col) out.push_back(c.get());
    return out;
  }
  /// Switches off every pillar's collider (they still move with their cells).
  void clearPillars() {
    for (GameSixCellController* c : cells())
      for (auto& p : c->Pillers) p->get<BoxCollider>()->setEnabled(false);
  }
  void clearRings() {
    for (GameSixCellController* c : cells()) c->Ring->get<SphereCollider>()->setEnabled(false);
  }
  Rigidbody& body() { return *pc->object().get<Rigidbody>(); }
  Vec3 craft() { return pc->object().position(); }
  int stored(const char* key) { return app->prefs().getInt(key); }

  TempDir dir;
  std::unique_ptr<App> app;
  GSixGameController* gc = nullptr;
  GSixPlayerController* pc = nullptr;
};

}  // namespace gz::test
