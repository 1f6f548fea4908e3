// A small bee-game world built in code on the game's real bullet template: a flyer in open air
// with a look camera, a gun of five muzzles, the game-over menu and place, the game controller
// and bees added by each test, so that each rule can be driven alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "games/bee/gten_bee.h"
#include "games/bee/gten_game_controller.h"
#include "games/bee/gten_player_controller.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

class BeeWorld : public ::testing::Test {
 protected:
  static constexpr int kBeeLayer = 8;
  static constexpr float kDt = 1.0f / 60;
  const Vec3 kStart{0, 100, 0};
  const Vec3 kOverPlace{0, 1000, 0};

  void SetUp() override {
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = 7;
    app = makeApp(o);
    World& w = app->world();
    w.beginConstruct();
    Object* g = w.create("Game");
    gc = g->add<GTenGameController>();
    player = w.create("Player");
    player->setTag("Player");
    player->setPosition(kStart);
    body = player->add<CharacterController>();
    body->radius = 0.4f;
    body->height = 1.2f;
    pc = player->add<GTenPlayerController>();
    pc->characterController = body;
    pc->Gmc = gc;
    cam = w.create("Cam", player);
    pc->LookCam = cam;
    holder = w.create("Holder", player);
    pc->CamRotation = holder;
    Object* gun = w.create("Gun", holder);
    gun->setLocalPosition(Vec3(0.3f, -0.3f, 0.6f));
    for (int i = 0; i < 5; ++i) {
      Object* m = w.create("M" + std::to_string(i), gun);
      m->setLocalPosition(Vec3(0.05f * float(i - 2), 0, 0.3f));
      pc->BulletPoints.emplace_back(m);
    }
    pc->MachineGun = gun;
    pc->Bullet = "GTenBullet";
    pc->mask = 1 << kBeeLayer;
    menu = w.create("Menu");
    menu->setActive(false);
    pc->GameOverMenu = menu;
    pointer = w.create("Pointer");
    pc->UiPointer = pointer;
    pc->ScoreViewer = w.create("Live")->add<TextMesh>();
    pc->GameOverScore = w.create("Score", menu)->add<TextMesh>();
    pc->GameOverHighScore = w.create("Best", menu)->add<TextMesh>();
    Object* over = w.create("OverPlace");
    over->setPosition(kOverPlace);
    over->setRotation(euler(0, 90, 0));
    pc->GameOverLocation = over;
    gc->Player = pc;
    gc->PC = pc;
    w.endConstruct();
  }

  /// A bee at position, chasing at speed (drawn from a range of one value).
  GTenBee* addBee(const Vec3& at, float speed = 3) {
    World& w = app->world();
    w.beginConstruct();
    Object* o = w.create("Bee" + std::to_string(bees++));
    o->setTag("enemy");
    o->setLayer(kBeeLayer);
    o->setPosition(at);
    auto* rb = o->add<Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    o->add<SphereCollider>()->radius = 1;
    GTenBee* b = o->add<GTenBee>();
    b->Player = player;
    b->PC = pc;
    b->MinMaxSpeed = Vec2(speed, speed);
    w.endConstruct();
    return b;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(kDt);
  }
  bool& beesMove() { return GTenBee::AllowMove(*app); }
  /// A bullet's strike on the bee, as the physics world reports it.
  void strike(GTenBee& b, const std::string& tag = "Fire") {
    Object* shot = app->world().create("Shot");
    shot->setTag(tag);
    Collision c;
    c.object = shot;
    b.OnCollisionEnter(c);
  }
  /// The scene has started; the game master's countdown is held so that it never starts a
  /// game by itself.
  void begin() {
    frames(1);
    gc->ShowStartTimer = false;
  }
  /// Plays: the game has started and the flyer travels.
  void startPlaying() {
    begin();
    pc->StartGame();
  }

  TempDir dir;
  std::unique_ptr<App> app;
  GTenGameController* gc = nullptr;
  GTenPlayerController* pc = nullptr;
  CharacterController* body = nullptr;
  Object* player = nullptr;
  Object* cam = nullptr;
  Object* holder = nullptr;
  Object* menu = nullptr;
  Object* pointer = nullptr;
  int bees = 0;
};

}  // namespace gz::test
