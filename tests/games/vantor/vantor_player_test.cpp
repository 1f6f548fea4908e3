// The runner's body on a few real bricks: jump pads and the flight, weak points and
// obstacles, gems, the speed limit and the sounds it asks for.
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_player_controller.h"
#include "support/assets.h"
#include "vantor_fixture.h"

namespace gz::test {
namespace {

using namespace vantor;

/// True while source sounds a one-shot of the named clip.
bool sounding(const AudioSource* source, const std::string& clip) {
  for (const AudioSource::Voice& v : source->voices)
    if (v.clip && v.clip->name == clip) return true;
  return false;
}

class VantorPlayerTest : public ::testing::Test {
 protected:
  VantorPlayerTest() { app = makeApp(dir.appOptionsWithShippedAssets()); }
  /// A brick at (x, 0, z) with only its floor dressed: no borders, pads, gems or obstacles.
  Object* brick(float x, float z) {
    Object* b = app->scenes().instantiate("VantorBrickA");
    b->setPosition(Vec3(x, 0, z));
    setBorders(b, Borders{});
    setShown(jumpPad(b), false);
    setShown(gemPiece(b), false);
    setShown(endMarker(b), false);
    setShown(platformPiece(b), false);
    for (int i = kFirstObstacle; i < kObstacleEnd; ++i) setShown(obstacle(b, i), false);
    return b;
  }
  /// The player standing at (x, z), looking along +z, with its running and one-shot sounds.
  GTwoPlayerController* player(float x, float z) {
    World& w = app->world();
    Object* p = w.create("Player");
    p->setPosition(Vec3(x, 2.3f, z));
    Object* head = w.create("Head", p);
    runSound = w.create("RunSound", p)->add<AudioSource>();
    runSound->clip = "VantorRun";
    runSound->loop = true;
    oneShots = w.create("SoundSource", p)->add<AudioSource>();
    w.beginConstruct();
    auto* rb = p->add<Rigidbody>();
    rb->freezeRotation = true;
    auto* cap = p->add<CapsuleCollider>();
    cap->center = Vec3(0, -0.9f, 0);
    cap->height = 1.8f;
    cap->radius = 0.35f;
    pc = p->add<GTwoPlayerController>();
    pc->SelfBody = rb;
    pc->Cam = head;
    pc->Speed = 3;
    pc->Force = 60;
    pc->RunSound = runSound;
    pc->SoundSource = oneShots;
    pc->Audios = {ClipRef{{"VantorGem"}}, ClipRef{{"VantorHit"}}, ClipRef{{"VantorGoal"}},
                  ClipRef{{"VantorJump"}}};
    w.endConstruct();
    frames(2);  // Start; settle on the floor
    return pc;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  }
  /// Runs up to seconds of game time until done returns true.
  bool runUntil(double seconds, const std::function<bool()>& done) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      app->frame(1.0f / 60);
      if (done()) return true;
    }
    return false;
  }

  TempDir dir;
  std::unique_ptr<App> app;
  GTwoPlayerController* pc = nullptr;
  AudioSource* runSound = nullptr;
  AudioSource* oneShots = nullptr;
};

TEST_F(VantorPlayerTest, AJumpPadLaunchesAFlightAtTwelveThatLandsBeyondTheGap) {
  struct Case {
    const char* name;
    bool endMarker;
  };
  for (const Case c : {Case{"plain", false}, Case{"end marker on the far brick", true}}) {
    SCOPED_TRACE(c.name);
    app->world().clear();
    Object* padBrick = brick(0, 2);
    setShown(jumpPad(padBrick), true);
    Object* far = brick(0, 6);
    setShown(endMarker(far), c.endMarker);
    brick(0, 0);
    player(0, 0);
    pc->StartPlayer();
    ASSERT_TRUE(runUntil(3, [&] { return !jumpPad(padBrick)->activeSelf(); })) << "no launch";
    EXPECT_FALSE(pc->AllowMove);
    EXPECT_EQ(pc->target, Vec3(0, 2.4f, 6));
    EXPECT_TRUE(sounding(oneShots, "VantorJump"));
    const float running = pc->Speed;
    ASSERT_TRUE(runUntil(1.2, [&] { return pc->isJumping; }));
    EXPECT_EQ(pc->Speed, 12);
    EXPECT_EQ(pc->temp_speed, running);
    ASSERT_TRUE(runUntil(2, [&] { return !pc->isJumping; })) << "never arrived";
    // It arrives at the target; running on resumes within the same physics step.
    const Vec3 at = pc->object().position();
    EXPECT_NEAR(at.x, 0, 1e-3);
    EXPECT_NEAR(at.y, 2.4f, 0.05f);
    EXPECT_TRUE(at.z >= 6 - 1e-4f && at.z < 6 + (c.endMarker ? 1e-3f : 0.1f)) << at.z;
    EXPECT_NEAR(pc->Speed, running, 0.025f * 0.05f) << "the running speed is back";
    EXPECT_EQ(pc->EndPoint, c.endMarker);
    EXPECT_EQ(pc->AllowMove, !c.endMarker) << "the end marker keeps the player stopped";
    if (c.endMarker) {
      EXPECT_TRUE(sounding(oneShots, "VantorGoal"));
    }
  }
}

TEST_F(VantorPlayerTest, AWeakPointSwitchesItsObstacleOffAndTheObstacleStopsTheRun) {
  // The last variant: the widest pillars and the smallest core.
  struct Case {
    const char* name;
    float lane;
    bool stopped;
  };
  for (const Case c : {Case{"through the core", 0, false}, Case{"beside it", 0.45f, true}}) {
    SCOPED_TRACE(c.name);
    app->world().clear();
    brick(0, 0);
    Object* b = brick(0, 2);
    Object* o = obstacle(b, 7);
    setShown(o, true);
    brick(0, 4);
    player(c.lane, -0.2f);
    pc->StartPlayer();
    const float speed = pc->Speed;
    runUntil(1.6, [&] { return pc->object().position().z > 2.5f || !pc->AllowMove; });
    EXPECT_EQ(pc->AllowMove, !c.stopped);
    EXPECT_EQ(o->activeSelf(), c.stopped) << "the weak point hides its obstacle";
    if (c.stopped) {
      frames(1);  // the push acts over the next physics step
      EXPECT_LT(pc->SelfBody->velocity().z, -0.5f) << "knocked back";
      EXPECT_TRUE(sounding(oneShots, "VantorHit"));
      EXPECT_FALSE(runSound->isPlaying()) << "the running sound stops with the run";
    } else {
      EXPECT_GT(pc->object().position().z, 2.5f);
      EXPECT_GE(pc->Speed, speed) << "no slowing down";
    }
  }
}

TEST_F(VantorPlayerTest, GemsSpeedAndSoundSetting) {
  brick(0, 0);
  Object* b = brick(0, 2);
  setShown(gemPiece(b), true);
  Object* b2 = brick(0, 4);
  brick(0, 6);
  player(0, -0.2f);
  pc->StartPlayer();
  EXPECT_TRUE(runSound->isPlaying());
  EXPECT_EQ(runSound->playCount, 1);
  ASSERT_TRUE(runUntil(1.5, [&] { return !gemPiece(b)->activeSelf(); }));
  EXPECT_TRUE(sounding(oneShots, "VantorGem"));

  // Sound off: the next gem and a new start are silent, the running sound too.
  pc->IsSound = false;
  runSound->stop();
  const int plays = runSound->playCount, shots = oneShots->oneShotCount;
  setShown(gemPiece(b2), true);
  pc->StopPlayer();
  pc->StartPlayer();
  ASSERT_TRUE(runUntil(1.5, [&] { return !gemPiece(b2)->activeSelf(); }));
  EXPECT_EQ(runSound->playCount, plays);
  EXPECT_FALSE(runSound->isPlaying());
  EXPECT_EQ(oneShots->oneShotCount, shots);

  // Speed grows to 6 and no further; a new start begins again from the start speed.
  pc->Speed = 5.99f;
  frames(30);
  EXPECT_EQ(pc->Speed, 6);
  pc->StartPlayer();
  EXPECT_EQ(pc->Speed, pc->StartSpeed);
}

}  // namespace
}  // namespace gz::test
