// Rhythm box tests load the real scene files headless, seeded, on a store in a scratch folder,
// and reach the game's components by their scene paths.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/framework_fixture.h"
#include "games/rhythm/game.h"
#include "games/rhythm/kelmit.h"
#include "support/assets.h"

namespace gz::test {

class RhythmScene : public FrameworkFixture {
 protected:
  static constexpr float kDt = 1.0f / 60;

  App& open(const std::string& scene, uint64_t seed = 7) {
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = seed;
    app = makeApp(o);
    app->input().attitude = kUpright;
    EXPECT_EQ(app->scenes().loadNow(scene), "");
    return *app;
  }
  GThreeGameController& game() { return *find("Game")->get<GThreeGameController>(); }
  GThreePlayerController& player() { return *find("Game/Player")->get<GThreePlayerController>(); }
  KelmitSpawner& spawner() { return *find("Game/Spawner")->get<KelmitSpawner>(); }
  KelmitShared& shared() { return KelmitSpawner::shared(*app); }
  std::string text(const std::string& path) { return find(path)->get<TextMesh>()->text; }
};

}  // namespace gz::test
