// Gaze controls: the gaze button's fill, cancel, selection and SelfOff; the island's run/stop
// toggle; the pointer's reticle.
#include "vr/gaze.h"

#include "engine/physics/collider.h"
#include "framework/framework_fixture.h"
#include "vr/plc.h"

namespace gz::test {
namespace {

/// An island player as far as the toggle sees it: a PLC with a walking speed.
class WalkerProbe : public PLC {
 public:
  // Starts at 3.5, unlike the gunner's 6 in the toggle test, so a recorded or restored speed shows
  // which player it came from.
  float Speed = 3.5f;
  GZ_REFLECT(WalkerProbe, PLC, Speed)
};

// The tests call OnTriggerEnter and OnTriggerExit themselves with the pointer's collider, then
// advance frames of a chosen length, so the gaze time is the frame count times dt and needs no
// physics overlap.
class GazeTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    start(0);
    app->registry().add<WalkerProbe>();
    pointer = make<SphereCollider>("Pointer");
  }
  // Builds a control whose full gaze takes 3 s and draws a bar 2 units long, so after t seconds
  // the fill is t * 2 / 3 wide. The bar starts hidden; entering the control shows it.
  VrUiElement& button(bool selfOff = false) {
    bar = world().create("Bar");
    bar->setActive(false);
    world().beginConstruct();
    fill = bar->add<SpriteRenderer>();
    world().endConstruct();
    VrUiElement* b = make<VrUiElement>("Button", [&](VrUiElement& e) {
      e.ProgressBar = bar;
      e.Progress = fill;
      e.ProgressLength = 2;
      e.SelfOff = selfOff;
      // The listener samples both active flags at the moment of the event, because a check after
      // the frame could not tell whether hiding came before or after it.
      e.OnSelectSuccess.addListener([this, &e] {
        ++fired;
        activeWhenFired = e.object().activeSelf();
        barWhenFired = bar->activeSelf();
      });
    });
    return *b;
  }
  /// Gazes for n frames of dt seconds.
  void gaze(int n, float dt) { frames(n, dt); }

  SphereCollider* pointer = nullptr;
  Object* bar = nullptr;
  SpriteRenderer* fill = nullptr;
  int fired = 0;
  // Both start true, so a test that expects false passes only if the listener ran and saw the
  // object already hidden.
  bool activeWhenFired = true, barWhenFired = true;
};

TEST_F(GazeTest, LookingAwayAt2point9SecondsCancels) {
  VrUiElement& b = button();
  b.OnTriggerEnter(*pointer);
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_EQ(fill->size.x, 0);
  // 29 frames of 0.1 s make 2.9 s, just short of a selection, and a fill of about 1.933.
  gaze(29, 0.1f);
  EXPECT_NEAR(fill->size.x, 2.9f * 2 / 3, 1e-4);
  b.OnTriggerExit(*pointer);
  EXPECT_FALSE(bar->activeSelf());
  EXPECT_FALSE(b.selecting);
  EXPECT_EQ(b.time_counter, 0);
  // Another 3 s would be enough to select if leaving had only paused the count or hidden the bar.
  gaze(30, 0.1f);
  EXPECT_EQ(fired, 0);
  b.OnTriggerEnter(*pointer);
  gaze(1, 0.1f);
  EXPECT_NEAR(b.time_counter, 0.1f, 1e-6) << "the next look starts from 0";
}

TEST_F(GazeTest, ThreeSecondsOfGazeSelectOnce) {
  VrUiElement& b = button();
  b.OnTriggerEnter(*pointer);
  // 0.25 is exact in binary, so the sum has no rounding error: 11 frames give 2.75 s and the
  // twelfth reaches exactly 3 s.
  gaze(11, 0.25f);
  EXPECT_EQ(fired, 0);
  gaze(1, 0.25f);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(barWhenFired) << "the bar is hidden in the frame of the selection";
  EXPECT_FLOAT_EQ(fill->size.x, 2) << "drawn full in that frame";
  EXPECT_FALSE(b.selecting);
  EXPECT_TRUE(b.object().activeSelf());
  // 5 s more is longer than a whole selection, so a counter that restarted by itself would fire a
  // second time here.
  gaze(20, 0.25f);
  EXPECT_EQ(fired, 1) << "staying inside does not select again";
}

TEST_F(GazeTest, SelfOffHidesTheControlInTheFrameOfItsEvent) {
  VrUiElement& b = button(true);
  b.OnTriggerEnter(*pointer);
  gaze(12, 0.25f);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(activeWhenFired);
  // Selecting has turned the object off, so it must be shown again before its idle state can be
  // checked.
  b.object().setActive(true);
  EXPECT_FALSE(b.selecting) << "shown again, it starts idle";
  EXPECT_EQ(b.time_counter, 0);
}

TEST_F(GazeTest, RunStopToggleStopsAndRestartsThePlayers) {
  WalkerProbe* walker = make<WalkerProbe>("Walker");
  WalkerProbe* gunner = make<WalkerProbe>("Gunner", [](WalkerProbe& w) { w.Speed = 6; });
  SpriteRenderer* run = make<SpriteRenderer>("Run");
  SpriteRenderer* stop = make<SpriteRenderer>("Stop");
  WenmoorUiElement* t = make<WenmoorUiElement>("Toggle", [&](WenmoorUiElement& e) {
    e.PC = walker;
    e.PS = gunner;
    // The fill grows by 0.5 per second, so a toggle takes 2 s: eight frames of 0.25 s.
    e.ProgressSpeed = 0.5f;
    e.Run = run;
    e.Stop = stop;
  });
  // A frame of zero length lets the toggle record the player speed without adding any gaze time.
  frames(1, 0);
  EXPECT_EQ(t->PlayerSpeed, 6) << "the gunner wins when both are set";
  EXPECT_TRUE(t->State);
  t->OnTriggerEnter(*pointer);
  // 7 * 0.25 * 0.5 = 0.875, one frame before the toggle flips, so the players must still be
  // moving.
  gaze(7, 0.25f);
  EXPECT_FLOAT_EQ(stop->color.r, 0.875f) << "the looked-at icon reddens with the fill";
  EXPECT_EQ(walker->Speed, 3.5f);
  gaze(1, 0.25f);
  EXPECT_FALSE(t->State);
  EXPECT_EQ(walker->Speed, 0);
  EXPECT_EQ(gunner->Speed, 0);
  EXPECT_FLOAT_EQ(stop->color.r, 1) << "stays red until the pointer leaves";
  // The icons swap on leaving, not at the flip: Run replaces Stop and starts from black.
  t->OnTriggerExit(*pointer);
  EXPECT_TRUE(run->object().activeSelf());
  EXPECT_FALSE(stop->object().activeSelf());
  EXPECT_EQ(run->color, (Color{0, 0, 0, 1}));
  t->OnTriggerEnter(*pointer);
  gaze(8, 0.25f);
  EXPECT_TRUE(t->State);
  // The walker began at 3.5 but gets 6, since one recorded speed, the gunner's, is written to both
  // players.
  EXPECT_EQ(walker->Speed, 6) << "both get the recorded speed back";
  EXPECT_EQ(gunner->Speed, 6);
}

TEST_F(GazeTest, AToggleBoundToNoPlayerOnlyChangesItsIcons) {
  SpriteRenderer* run = make<SpriteRenderer>("Run");
  SpriteRenderer* stop = make<SpriteRenderer>("Stop");
  // PC and PS stay unset, so the state and icons must change without a player to read from or
  // write to.
  WenmoorUiElement* t = make<WenmoorUiElement>("Toggle", [&](WenmoorUiElement& e) {
    e.ProgressSpeed = 0.5f;
    e.Run = run;
    e.Stop = stop;
  });
  frames(1, 0);
  t->OnTriggerEnter(*pointer);
  gaze(8, 0.25f);
  t->OnTriggerExit(*pointer);
  EXPECT_FALSE(t->State);
  EXPECT_TRUE(run->object().activeSelf());
  EXPECT_FALSE(stop->object().activeSelf());
}

TEST_F(GazeTest, TheReticleGrowsWhileAControlFills) {
  SpriteRenderer* dot = make<SpriteRenderer>("Dot");
  make<GazeReticle>("Reticle", [&](GazeReticle& r) {
    r.Dot = dot;
    r.BaseSize = 0.04f;
    r.FullSize = 0.12f;
  });
  VrUiElement& b = button();
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(dot->size.x, 0.04f);
  b.OnTriggerEnter(*pointer);
  // 1.5 s is half of the 3 s gaze, so the dot is halfway between its sizes: 0.04 + 0.5 * (0.12 -
  // 0.04) = 0.08.
  gaze(6, 0.25f);
  EXPECT_NEAR(dot->size.x, 0.08f, 1e-6);
  b.OnTriggerExit(*pointer);
  // The dot is resized during a frame, so one must run after the exit before the base size can be
  // seen again.
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(dot->size.x, 0.04f);
}

}  // namespace
}  // namespace gz::test
