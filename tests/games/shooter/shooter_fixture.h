// A small shooter world built in code on the game's real templates: a player with a gun of
// five muzzles, a spawner with one spawn point straight ahead, three gem targets and the
// game controller, so that each rule can be driven alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "games/shooter/enemies.h"
#include "games/shooter/game.h"
#include "games/shooter/player.h"
#include "shared/bullet.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

// Tests drive this world by hand: SetUp wires the components to one another, and time moves only
// when a test calls frames() or runFor(). The raw pointers are borrowed from the world inside app,
// so a test that changes scene must go on with app and difficulty() alone.
class ShooterWorld : public ::testing::Test {
 protected:
  static constexpr int kTargets = 8;  // the layer the gaze ray sees

  void SetUp() override {
    app = makeApp(dir.appOptionsWithShippedAssets());
    World& w = app->world();
    w.beginConstruct();
    Object* gc = w.create("Game");
    game = gc->add<GOneGameController>();

    player = w.create("Player");
    player->setTag("Player");
    player->setPosition(Vec3(0, 1.5f, 0));
    auto* body = player->add<SphereCollider>();
    body->radius = 1;
    body->isTrigger = true;
    pc = player->add<GOnePlayerController>();
    gun = w.create("Gun", player);
    gun->setLocalPosition(Vec3(0.3f, -0.3f, 0.5f));
    for (int i = 0; i < 5; ++i) {
      Object* m = w.create("Muzzle" + std::to_string(i), gun);
      // Local x runs -0.08, -0.04, 0, 0.04, 0.08, a row centred on the gun; as children of the gun
      // the muzzles turn with it.
      m->setLocalPosition(Vec3(0.04f * float(i - 2), 0, 0.4f));
      pc->BulletPoints.emplace_back(m);
    }
    pc->GC = game;
    pc->MachineGun = gun;
    // A bit mask, not a layer number: 1 << 8. The gems' Hit children must sit on the same layer,
    // or the gaze ray would pass them by.
    pc->mask = 1 << kTargets;
    gameOver = w.create("GameOver");
    gameOver->setActive(false);
    // The player and the game controller share one panel, so a loss through pc and a continue or
    // restart through game show in the same flag.
    pc->GameOverScreen = gameOver;
    game->GameOverScreen = gameOver;
    pointer = w.create("Pointer");
    pc->Pointer = pointer;
    game->Pointer = pointer;
    pc->ScoreLive = w.create("ScoreLive")->add<TextMesh>();
    pc->Score = w.create("Score")->add<TextMesh>();
    pc->MaxScore = w.create("MaxScore")->add<TextMesh>();

    Object* so = w.create("Spawner");
    spawner = so->add<GOneEnemySpawner>();
    spawner->Player = player;
    spawnPoint = w.create("Point", nullptr);
    // Level with the player, so a flyer from here comes straight down the z axis.
    spawnPoint->setPosition(Vec3(0, 1.5f, 30));
    spawner->SpawnPoints.emplace_back(spawnPoint);
    for (int i = 0; i < 3; ++i) {
      Object* g = w.create("Gem" + std::to_string(i));
      // The gems stand at x = -4, 0 and 4, above eye level.
      g->setPosition(Vec3(float(i * 4 - 4), 4, 15));
      g->setActive(false);
      // The collider and GOneGem sit on a child, while the spawner's list and gems[] hold the
      // parent, whose active flag is the one shownGems() counts.
      Object* hit = w.create("Hit", g);
      hit->setLayer(kTargets);
      auto* t = hit->add<SphereCollider>();
      t->radius = 0.6f;
      t->isTrigger = true;
      hit->add<GOneGem>()->GC = game;
      spawner->Gems.emplace_back(g);
      gems[i] = g;
    }
    pc->enemySpawner = spawner;
    game->EnemySpawner = spawner;
    game->PC = pc;
    w.endConstruct();
  }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  // Adding 0.5 rounds to the nearest frame, so 0.3 s gives 18 frames even if the product falls
  // just short of 18.
  void runFor(double seconds) { frames(int(seconds * 60 + 0.5)); }
  // Looked up through the app and not through spawner, so it can still be read after the scene has
  // gone.
  GOneDifficulty& difficulty() { return GOneEnemySpawner::difficulty(*app); }
  /// Live objects carrying component T.
  template <class T>
  int countLive() {
    int n = 0;
    for (Object* r : app->world().roots()) {
      std::vector<T*> found;
      r->getAllInChildren(found, true);
      n += int(found.size());
    }
    return n;
  }
  GOneEnemy* enemy(size_t i) {
    Object* o = spawner->Enemies.at(i);
    return o ? o->get<GOneEnemy>() : nullptr;
  }
  int shownGems() {
    int n = 0;
    for (Object* g : gems) n += g->activeSelf() ? 1 : 0;
    return n;
  }
  /// A bullet's strike on the enemy, as the physics world reports it.
  void strike(GOneEnemy& e) {
    // Calls the handler directly, so no bullet has to fly. The object carries only the tag, so it
    // does not add to a count of GOneBulletController.
    Object* b = app->world().create("Shot");
    b->setTag("Fire");
    Collision c;
    c.object = b;
    e.OnCollisionEnter(c);
  }

  // Declared before app so that it is destroyed after it: the app's options come from this
  // directory.
  TempDir dir;
  std::unique_ptr<App> app;
  GOneGameController* game = nullptr;
  GOnePlayerController* pc = nullptr;
  GOneEnemySpawner* spawner = nullptr;
  Object* player = nullptr;
  Object* gun = nullptr;
  Object* gameOver = nullptr;
  Object* pointer = nullptr;
  Object* spawnPoint = nullptr;
  Object* gems[3] = {};
};

}  // namespace gz::test
