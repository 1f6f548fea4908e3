// A small runner world built in code on the game's real mover templates: the runner with its
// trigger, a spawner with two lanes 30 m ahead, the panels and the game controller, so that
// each rule can be driven alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "games/runner/game.h"
#include "games/runner/player.h"
#include "games/runner/spawner.h"
#include "shared/all_master.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

class RunnerWorld : public ::testing::Test {
 protected:
  void SetUp() override { build(1); }

  /// The world for variant sdk (1 flat, 0 stereo).
  void build(int sdk) {
    app.reset();
    app = makeApp(dir.appOptionsWithShippedAssets());
    World& w = app->world();
    w.beginConstruct();
    w.create("AllMaster")->add<AllMaster>()->SDK = sdk;
    Object* g = w.create("Game");
    game = g->add<GSevenGameController>();

    Object* so = w.create("Spawner");
    spawner = so->add<GSevenSpawner>();
    for (int lane = 0; lane < 2; ++lane) {
      Object* p = w.create("Lane" + std::to_string(lane));
      p->setPosition(Vec3(lane == 0 ? -1.0f : 1.0f, 0, 30));
      spawner->SpawnPoints.emplace_back(p);
    }
    spawner->ObstacleCount = 4;
    spawner->DiamondCount = 2;
    spawner->MoveSpeed = 10;
    spawner->SpawnGap = 1e6f;  // no spawns unless a test asks

    player = w.create("Player");
    player->setTag("Player");
    auto* trigger = player->add<SphereCollider>();
    trigger->center = Vec3(0, 0.7f, 0);
    trigger->radius = 0.32f;
    trigger->isTrigger = true;
    auto* body = player->add<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    pc = player->add<GSevenPlayerController>();
    pc->Gmc = game;
    pc->Spawner = spawner;
    pc->MoveRange = Vec2(-1.1f, 1.1f);
    hands = w.create("Hands", player)->add<Animation>();
    pc->HandAnimation = hands;
    fence = w.create("Fence")->add<Animation>();
    pc->FanceAnimator = fence;
    Object* sounds = w.create("Sounds", player);
    run = w.create("Run", sounds)->add<AudioSource>();
    run->clip = "footstep";
    run->loop = true;
    pc->RunSound = run;
    other = w.create("Other", sounds)->add<AudioSource>();
    pc->OtherSounds = other;
    pc->OtherSoundClips = {ClipRef{{"pickup"}}, ClipRef{{"explosion"}}};
    gameOver = w.create("GameOver");
    pc->GameOverMenu = gameOver;
    pc->GameOverScore = w.create("Score", gameOver)->add<TextMesh>();
    pc->GameOverHighScore = w.create("Best", gameOver)->add<TextMesh>();
    pointer = w.create("Pointer");
    viewer = w.create("Viewer", pointer);
    pc->Pointer = pointer;
    pc->PointViewer = viewer;
    pc->ScoreViews = {Ref<TextMesh>(w.create("Live")->add<TextMesh>()), pc->GameOverScore};

    menu = w.create("MainMenu");
    tutorial = w.create("Tutorial");
    game->PLC = pc;
    game->Spawner = spawner;
    game->MainMenu = menu;
    game->GameOverMenu = gameOver;
    game->GameOverUI = gameOver;
    game->Tutorial = tutorial;
    game->FanceAnimator = fence;
    game->Pointer = pointer;
    game->PointViewer = viewer;
    w.endConstruct();
    frames(1);  // the level starts: the panels and the spawner go away
  }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  Prefs& prefs() { return app->prefs(); }
  GSevenSpawnerShared& shared() { return GSevenSpawner::classWide(*app); }
  /// Puts a pooled object in the runner's way, dist metres ahead, at the runner's x.
  Object* ahead(std::vector<Ref<Object>>& pool, size_t i, float dist) {
    Object* o = pool[i].get();
    o->setPosition(Vec3(player->position().x, 0, player->position().z + dist));
    o->setActive(true);
    return o;
  }
  int activeIn(const std::vector<Ref<Object>>& pool) {
    int n = 0;
    for (const Ref<Object>& r : pool) n += r->activeSelf() ? 1 : 0;
    return n;
  }

  TempDir dir;
  std::unique_ptr<App> app;
  GSevenGameController* game = nullptr;
  GSevenPlayerController* pc = nullptr;
  GSevenSpawner* spawner = nullptr;
  Animation* hands = nullptr;
  Animation* fence = nullptr;
  AudioSource* run = nullptr;
  AudioSource* other = nullptr;
  Object* player = nullptr;
  Object* gameOver = nullptr;
  Object* pointer = nullptr;
  Object* viewer = nullptr;
  Object* menu = nullptr;
  Object* tutorial = nullptr;
};

}  // namespace gz::test
