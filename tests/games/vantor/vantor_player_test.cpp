// The runner's body on a few real bricks: jump pads and the flight, weak points and
// obstacles, gems, the speed limit and the sounds it asks for.
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_player_controller.h"
#include "vantor_fixture.h"

namespace gz::test {
namespace {

using namespace vantor;

/// Stands in for an audio source: records the operations called on it by name.
class SoundProbe : public Component {
 public:
  std::vector<std::string> calls;
  void Play() { calls.push_back("Play"); }
  void Stop() { calls.push_back("Stop"); }
  void PlayOneShot(std::string clip) { calls.push_back("PlayOneShot " + clip); }
  GZ_REFLECT(SoundProbe, Component, Play, Stop, PlayOneShot)
};

class VantorPlayerTest : public ::testing::Test {
 protected:
  VantorPlayerTest() {
    AppOptions o = dir.appOptions();
    o.assetDir = vantorAssets();
    app = makeApp(o);
    app->registry().add<SoundProbe>();
  }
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
  /// The player standing at (x, z), looking along +z, with probes for its two sound objects.
  GTwoPlayerController* player(float x, float z) {
    World& w = app->world();
    Object* p = w.create("Player");
    p->setPosition(Vec3(x, 2.3f, z));
    Object* head = w.create("Head", p);
    runSound = w.create("RunSound", p)->add<SoundProbe>();
    oneShots = w.create("SoundSource", p)->add<SoundProbe>();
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
    pc->RunSound = &runSound->object();
    pc->SoundSource = &oneShots->object();
    pc->Audios = {"gem", "hit", "goal", "jump"};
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
  SoundProbe* runSound = nullptr;
  SoundProbe* oneShots = nullptr;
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
    EXPECT_EQ(oneShots->calls.back(), "PlayOneShot jump");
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
      EXPECT_EQ(oneShots->calls.back(), "PlayOneShot goal");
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
      EXPECT_EQ(oneShots->calls.back(), "PlayOneShot hit");
      EXPECT_EQ(runSound->calls.back(), "Stop");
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
  brick(0, 4);
  player(0, -0.2f);
  pc->StartPlayer();
  EXPECT_EQ(runSound->calls, (std::vector<std::string>{"Play"}));
  ASSERT_TRUE(runUntil(1.5, [&] { return !gemPiece(b)->activeSelf(); }));
  EXPECT_EQ(oneShots->calls.back(), "PlayOneShot gem");

  // Speed grows to 6 and no further; a new start begins again from the start speed.
  pc->Speed = 5.99f;
  frames(60);
  EXPECT_EQ(pc->Speed, 6);
  pc->StartPlayer();
  EXPECT_EQ(pc->Speed, pc->StartSpeed);

  // Sound off: nothing is played, not even the running sound.
  pc->IsSound = false;
  runSound->calls.clear();
  oneShots->calls.clear();
  pc->StopPlayer();
  pc->StartPlayer();
  pc->Fly();
  EXPECT_TRUE(runSound->calls.empty());
  EXPECT_TRUE(oneShots->calls.empty());
}

}  // namespace
}  // namespace gz::test
