// A small walk built in code: a walkable floor, viewpoints on it, the walker with its agent,
// footstep and music sources, and the scene controller with its screen objects, so that each
// rule can be driven alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "games/walk/game.h"
#include "games/walk/player.h"
#include "shared/all_master.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

class WalkWorld : public ::testing::Test {
 protected:
  /// Builds the walk with viewpoints at points (on the floor, y = 0), the walker at the
  /// origin, in variant sdk (1 flat, 0 stereo), with "sound_settings" = sound.
  void build(const std::vector<Vec3>& points, int sdk = 1, int sound = 0) {
    app.reset();  // one store open at a time
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = 3;
    app = makeApp(o);
    app->prefs().setInt("sound_settings", sound);
    World& w = app->world();
    w.beginConstruct();
    w.create("AllMaster")->add<AllMaster>()->SDK = sdk;
    Object* floor = w.create("Floor");
    floor->setPosition(Vec3(0, -0.5f, 0));
    auto* b = floor->add<BoxCollider>();
    b->size = Vec3(40, 1, 40);
    b->walkable = true;
    game = w.create("Game")->add<GFiveGameController>();
    player = w.create("Player");
    agent = player->add<NavMeshAgent>();
    agent->speed = 3;
    agent->acceleration = 20;
    pc = player->add<GFivePlayerController>();
    pc->GC = game;
    pc->agent = agent;
    pc->ViewTime = 2;
    for (size_t i = 0; i < points.size(); ++i) {
      Object* p = w.create("Point" + std::to_string(i));
      p->setPosition(points[i]);
      pc->Points.emplace_back(p);
    }
    footsteps = w.create("Footsteps")->add<AudioSource>();
    footsteps->clip = "footstep";
    pc->Footsteps = footsteps;
    music = w.create("Music")->add<AudioSource>();
    music->clip = "music2";
    music->loop = true;
    pc->Music = music;
    game->PC = pc;
    for (auto [ref, name] : {std::pair{&game->WaitingPage, "Waiting"},
                             {&game->MaskPage, "Mask"},
                             {&game->BlackCover, "Black"},
                             {&game->Loader, "Loader"}})
      *ref = w.create(name);
    game->MaskPage->setActive(false);
    game->BlackCover->setActive(false);
    game->Loader->setActive(false);
    game->StartTimerLeft = w.create("Timer")->add<Text>();
    game->fps = w.create("Fps")->add<Text>();
    w.endConstruct();
  }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  void runFor(double seconds) { frames(int(seconds * 60 + 0.5)); }
  /// Runs until the walker stands at its destination (at most limit seconds); false if never.
  bool untilArrived(double limit = 30) {
    for (int i = 0; i < int(limit * 60); ++i) {
      app->frame(1.0f / 60);
      if (agent->remainingDistance() == 0) return true;
    }
    return false;
  }
  /// Starts the walk without the countdown.
  void startWalk() {
    game->ShowStartTimer = false;
    pc->StartGame();
  }

  TempDir dir;
  std::unique_ptr<App> app;
  GFiveGameController* game = nullptr;
  GFivePlayerController* pc = nullptr;
  NavMeshAgent* agent = nullptr;
  AudioSource* footsteps = nullptr;
  AudioSource* music = nullptr;
  Object* player = nullptr;
};

}  // namespace gz::test
