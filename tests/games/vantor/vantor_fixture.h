// Shared pieces of the Vantor tests: forced draws, and a bare path controller that makes its
// bricks from the real brick templates.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/boot.h"
#include "engine/app.h"
#include "games/vantor/gtwo_game_controller.h"
#include "games/vantor/vantor_brick.h"
#include "games/vantor/vantor_design.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

/// Gives the listed values in order (each checked against its range), then each range's low end.
class ForcedDraws : public vantor::Draws {
 public:
  explicit ForcedDraws(std::vector<int> v) : values_(std::move(v)) {}
  int range(int a, int b) override {
    if (a >= b) return a;
    if (next_ >= values_.size()) return a;
    const int v = values_[next_++];
    EXPECT_TRUE(v >= a && v < b) << "forced draw " << v << " outside [" << a << ", " << b << ")";
    return v;
  }
  size_t used() const { return next_; }

 private:
  std::vector<int> values_;
  size_t next_ = 0;
};

/// Draws from a seeded engine random source.
class SeededDraws : public vantor::Draws {
 public:
  explicit SeededDraws(uint64_t seed) : r_(seed) {}
  int range(int a, int b) override { return r_.range(a, b); }

 private:
  Random r_;
};

/// A path controller on its own, bricks from the real templates; its Start never runs (no
/// frame is ticked), so tests call the path operations themselves.
class VantorPathTest : public ::testing::Test {
 protected:
  VantorPathTest() {
    app = makeApp(dir.appOptionsWithShippedAssets());
    World& w = app->world();
    path = w.create("Path");
    Object* host = w.create("Controller");
    w.beginConstruct();
    gc = host->add<GTwoGameController>();
    gc->BrickTemplates = {"VantorBrickA", "VantorBrickB"};
    gc->BrickParent = path;
    gc->MinLengthInLevel = 10;
    gc->MinJumpRoadStartLevel = 100;
    gc->MaxBrickCount = 9;
    w.endConstruct();
  }

  /// The level start's path part: the gem index drawn, then the design and the first window.
  void startLevel(int level) {
    gc->Level = level;
    gc->CloseCounter = 0;
    gc->GemPointer = app->random().range(5, gc->MaxBrickCount);
    gc->DesignLevel(level);
  }
  Object* newest() const { return gc->Bricks.back().get(); }
  static Vec3 flat(const Object* o) { return Vec3(o->position().x, 0, o->position().z); }

  TempDir dir;
  std::unique_ptr<App> app;
  Object* path = nullptr;
  GTwoGameController* gc = nullptr;
};

}  // namespace gz::test
