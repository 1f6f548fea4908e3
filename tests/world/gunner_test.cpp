// The gunner, from its real template: the gaze ray three times a second, automatic fire at the
// rate of fire from a pool of 25 bullets, the gun noise only with sound on, and the reset.
#include "shared/bullet.h"
#include "world/island_fixture.h"

namespace gz::test {
namespace {

// Builds a floor, one target box and the gunner in code, then watches the shooter's own fields and
// the gun's parts while frames run. build wires the gunner, its head and the game controller
// together inside one construct; the tests then aim the head and let the gaze ray decide whether
// shots leave. The object pointers lead into the current app's world, so after another boot the
// scene must be built again before they are used.
class IslandGunner : public IslandApp {
 protected:
  void SetUp() override {
    IslandApp::SetUp();
    build();
  }
  void build() {
    World& w = app->world();
    w.beginConstruct();
    game = gameOnFloor();
    target = w.create("Target");
    target->setLayer(8);  // the template's mask
    target->setPosition(Vec3(0, 1.6f, 20));
    target->add<BoxCollider>()->size = Vec3(4, 4, 1);
    player = w.instantiate("WenmoorGunner");
    EXPECT_NE(player, nullptr);
    player->setPosition(Vec3(0, 0.95f, 0));
    gunner = player->get<WenmoorPlayerShooter>();
    head = w.find("Player/Head");
    gunner->LookCam = head;
    gunner->Gmc = game;
    game->PlayerShooter = gunner;
    game->PC = gunner;
    w.endConstruct();
  }
  // With no part name this is the gun itself.
  Object* gunPart(const std::string& name) {
    return obj(name.empty() ? "Player/Body/Gun" : "Player/Body/Gun/" + name);
  }
  /// Runs for seconds; returns the shots fired (a shot sets the timer back to 0).
  int shotsOver(double seconds) {
    int shots = 0;
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
      frames(1);
      // Relies on the timer being exactly 0 after a frame that fired, so it counts at most one
      // shot per frame. shotsOver(3) looks at 180 frames.
      if (gunner->timer == 0) ++shots;
    }
    return shots;
  }

  WenmoorGameController* game = nullptr;
  WenmoorPlayerShooter* gunner = nullptr;
  Object *player = nullptr, *head = nullptr, *target = nullptr;
};

TEST_F(IslandGunner, FiresAtWhatTheGazeMeetsFromAPoolOfTwentyFive) {
  ASSERT_TRUE(gunner);
  ASSERT_EQ(gunner->BulletPoints.size(), 5u);
  head->setRotation(lookRotation(normalizeSafe(target->position() - head->position())));
  frames(1);
  ASSERT_EQ(gunner->Bullets.size(), 25u) << "made at load, so that firing never instantiates";
  EXPECT_FALSE(gunner->shoot) << "the ray waits a third of a second";
  int shots = 0;
  // At most 30 frames, half a second, which leaves room for the ray's wait of about 20.
  for (int i = 0; i < 30 && !gunner->shoot; ++i) frames(1);
  ASSERT_TRUE(gunner->shoot);
  EXPECT_EQ(gunner->timer, 0) << "the first shot leaves in the frame the ray met the target";
  // The first shot left before the count began, hence the 1. Some ten shots a second give about 31
  // in all, enough to go past the 25 bullets and make the pool reuse one.
  shots = 1 + shotsOver(3);
  EXPECT_GE(shots, 29);
  EXPECT_LE(shots, 32);
  EXPECT_EQ(countLive<GOneBulletController>(), 25) << "the 26th shot reuses the oldest";
  // A dot product above 0.99 means the gun points within about 8 degrees of the target's centre.
  EXPECT_GT(
      dot(gunPart("")->forward(), normalizeSafe(target->position() - gunPart("")->position())),
      0.99f)
      << "the gun turns to the hit point";
  EXPECT_TRUE(gunPart("Flash")->activeSelf());
  EXPECT_TRUE(gunPart("Sound")->activeSelf());
  EXPECT_TRUE(gunPart("Model")->get<Animation>()->isPlaying());

  target->setActive(false);
  // Longer than the third of a second between rays, so at least one ray is cast after the target
  // has gone.
  runFor(0.4);
  EXPECT_FALSE(gunner->shoot);
  EXPECT_FALSE(gunPart("Flash")->activeSelf());
  EXPECT_FALSE(gunPart("Sound")->activeSelf());
  EXPECT_FALSE(gunPart("Model")->get<Animation>()->isPlaying());
  EXPECT_EQ(shotsOver(1), 0);
}

TEST_F(IslandGunner, WithSoundOffTheGunNoiseNeverStarts) {
  app->prefs().setInt(saved::SOUND_SETTINGS, 1);
  // Written out before boot() replaces the app, so that the new one reads the setting from the
  // shared store.
  app->prefs().flush();
  boot();
  // The new app has an empty world of its own, so the scene and the pointers are made again.
  build();
  head->setRotation(lookRotation(normalizeSafe(target->position() - head->position())));
  runFor(1.5);
  ASSERT_TRUE(gunner->shoot);
  EXPECT_FALSE(gunner->IsSound);
  // The flash shows that the gun is firing and only its noise is held back.
  EXPECT_TRUE(gunPart("Flash")->activeSelf());
  EXPECT_FALSE(gunPart("Sound")->activeSelf());
}

TEST_F(IslandGunner, WalksAfterTheCountdownAndAResetStandsItAtTheStart) {
  head->setRotation(lookRotation(Vec3(1, 0, 0)));
  frames(1);
  const Vec3 start = gunner->StartPoint;
  runFor(5.5);
  ASSERT_TRUE(gunner->AllowMove);
  runFor(1);
  EXPECT_GT(player->position().x - start.x, 5) << "walks where the head looks";
  // Turns the body away first, so that the rotation check below has something for the reset to
  // undo.
  player->setEulerAngles(Vec3(0, 70, 0));
  gunner->ResetGame();
  EXPECT_TRUE(approxEqual(player->position(), start));
  EXPECT_NEAR(player->eulerAnglesWorld().y, gunner->StartRotation.y, 1e-3f);
  EXPECT_FLOAT_EQ(gunner->Speed, 0);
  EXPECT_TRUE(gunner->characterController->enabled());
  runFor(1);
  // The distance includes height, so sinking or falling after the reset would fail here as well as
  // walking.
  EXPECT_LT(distance(player->position(), start), 0.05f) << "stands until the run/stop control";
}

}  // namespace
}  // namespace gz::test
