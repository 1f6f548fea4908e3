// The stereo session loader on the kit: start, the back key and close button, the trigger,
// the gear button's profile scan, and stopping before the way home.
#include "app/bench.h"
#include "xr/xr_fixture.h"

namespace gz::test {
namespace {

using CardBoardLoaderTest = StereoSceneTest;

TEST_F(CardBoardLoaderTest, StartKeepsTheScreenOnAndRunsTheKit) {
  ASSERT_NE(loader(), nullptr);
  ASSERT_TRUE(loader()->loader.has_value());
  EXPECT_EQ(loader()->loader->history(), "initialize start");
  EXPECT_TRUE(kit().running());
  EXPECT_EQ(app->screen().sleepTimeout, -1);
  EXPECT_FLOAT_EQ(app->screen().brightness, 1);
  EXPECT_GT(head()->get<HeadPoseDriver>()->appliedFrames, 0);
  // Screen parameters follow the screen every frame, long edge across.
  app->screen().width = 1000;
  app->screen().height = 600;
  frames(1);
  EXPECT_EQ(kit().screenWidth(), 1000);
  EXPECT_EQ(kit().screenHeight(), 600);
}

TEST_F(CardBoardLoaderTest, BackKeyHeldAcrossFramesReturnsHomeOnceInPortrait) {
  app->input().setKey("escape", true);
  frames(1);
  EXPECT_EQ(scene(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_FALSE(kit().running());
  EXPECT_FALSE(kit().initialized());
  const double sinceLoad = app->time().timeSinceLevelLoad;
  frames(5);  // still held: the hub is not loaded again
  EXPECT_EQ(scene(), "Home");
  EXPECT_GT(app->time().timeSinceLevelLoad, sinceLoad + 4.0 / 60);
}

TEST_F(CardBoardLoaderTest, CloseButtonStopsTheKitThenGoesHome) {
  frames(3);
  ASSERT_EQ(scene(), "Stereo");
  StereoLoader* l = &*loader()->loader;
  app->input().closePressed = true;
  // Observe the loader in the frame it acts, before the scene switch destroys it.
  bool stoppedBeforeSwitch = false;
  app->world().setEndOfFrameHook([&] {
    stoppedBeforeSwitch = l->history() == "initialize start deinitialize stop" && !kit().running();
    app->scenes().endOfFrame();
  });
  frames(1);
  EXPECT_TRUE(stoppedBeforeSwitch);
  EXPECT_EQ(scene(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
}

TEST_F(CardBoardLoaderTest, StopXRDeinitialisesThenStops) {
  loader()->StopXR();
  EXPECT_EQ(loader()->loader->history(), "initialize start deinitialize stop");
  EXPECT_EQ(loader()->loader->state(), StereoLoader::State::Deinitialized);
  EXPECT_FALSE(kit().running());
  // Stopped, the kit's polls answer false even while the buttons are pressed.
  app->input().trigger = app->input().gearPressed = app->input().closePressed = true;
  EXPECT_FALSE(kit().triggerHeldPressed());
  EXPECT_FALSE(kit().gearButtonPressed());
  EXPECT_FALSE(kit().closeButtonPressed());
}

TEST_F(CardBoardLoaderTest, TriggerHeldRecentresEveryFrame) {
  // The head turned 50 degrees to the right and 20 down.
  app->input().attitude = sensorFor(euler(20, 50, 0));
  frames(30);
  EXPECT_GT(angleBetween(head()->forward(), Vec3(0, 0, 1)), 45.0f);
  app->input().trigger = true;
  const int before = kit().recenterCount();
  frames(4);
  EXPECT_EQ(kit().recenterCount(), before + 4);
  Vec3 f = head()->forward();
  EXPECT_NEAR(f.x, 0, 1e-3f) << "the heading is straight ahead";
  EXPECT_NEAR(angleBetween(f, Vec3(0, f.y, std::sqrt(1 - f.y * f.y))), 0, 0.1f);
  EXPECT_NEAR(std::asin(-f.y) * 180 / 3.14159265f, 20, 0.5f) << "the pitch still follows the head";
  app->input().trigger = false;
  frames(2);
  EXPECT_EQ(kit().recenterCount(), before + 4);
}

TEST_F(CardBoardLoaderTest, GearScansAndTheNewProfileAppliesInTheNextFrame) {
  const HeadsetProfile first = kit().profile();
  app->input().gearPressed = true;
  frames(1);
  EXPECT_EQ(kit().profile(), first) << "the scan's result is reported from the next frame";
  frames(1);
  EXPECT_FALSE(kit().hasNewDeviceParameters()) << "applied";
  EXPECT_EQ(kit().profile(), builtInProfiles()[1]);
  // Remembered: a new start of the app uses it.
  app->prefs().flush();
  open();
  EXPECT_EQ(kit().profile(), builtInProfiles()[1]);
}

TEST_F(CardBoardLoaderTest, SwitchedOffDriverLeavesTheCameraToGameplay) {
  HeadPoseDriver* d = head()->get<HeadPoseDriver>();
  d->setEnabled(false);
  head()->setLocalRotation(euler(0, 90, 0));
  app->input().attitude = sensorFor(euler(0, -30, 0));
  frames(5);
  EXPECT_LT(angleBetween(head()->localRotation(), euler(0, 90, 0)), 1e-3f);
  d->setEnabled(true);
  frames(1);
  EXPECT_GT(angleBetween(head()->localRotation(), euler(0, 90, 0)), 60.0f);
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST(StereoKitLoader, CallsOutOfOrderDoNothingAndADestroyedLoaderStopsTheKit) {
  TempDir dir;
  auto app = makeApp(dir.appOptions());
  StereoKit& kit = StereoKit::of(*app);
  {
    StereoLoader l(*app);
    EXPECT_FALSE(l.start()) << "not initialised";
    EXPECT_FALSE(l.stop());
    EXPECT_FALSE(l.deinitialize());
    EXPECT_FALSE(kit.running());
    EXPECT_TRUE(l.initialize());
    EXPECT_FALSE(l.initialize());
    EXPECT_TRUE(l.start());
    EXPECT_TRUE(kit.running());
  }
  EXPECT_FALSE(kit.running());
  EXPECT_FALSE(kit.initialized());
}

// A game's loader starts the kit when its countdown ends: with a remembered profile, that
// mid-game start reads and parses nothing new, and a profile chosen meanwhile stays in use.
TEST(StereoKitLoader, StartingAgainWithTheRememberedProfileAllocatesNothing) {
  TempDir dir;
  {
    auto first = makeApp(dir.appOptions());
    first->prefs().setString(StereoKit::kProfileKey, profileToJson(builtInProfiles()[1]));
  }
  auto app = makeApp(dir.appOptions());
  StereoKit& kit = StereoKit::of(*app);
  EXPECT_EQ(kit.profile(), builtInProfiles()[1]) << "taken as the app starts";
  StereoLoader l(*app);
  HeadsetProfile chosen = builtInProfiles()[1];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const uint64_t allocs = allocCount();
    ASSERT_TRUE(l.initialize());
    ASSERT_TRUE(l.start());
    EXPECT_EQ(allocCount() - allocs, 0u);
    EXPECT_EQ(kit.profile(), chosen);
    if (round == 0) {  // a scan picks the next viewer; it is remembered
      kit.scanDeviceParameters();
      app->frame(1.0f / 60);
      kit.reloadDeviceParameters();
      chosen = kit.profile();
      EXPECT_NE(chosen, builtInProfiles()[1]);
    }
    ASSERT_TRUE(l.stop());
    ASSERT_TRUE(l.deinitialize());
  }
}

TEST(StereoKitLoader, DesktopScanOpensThePickerAndTheChoiceComesNextFrame) {
  TempDir dir;
  AppOptions o = dir.appOptions();
  o.headless = false;  // a person is there to choose
  auto app = makeApp(o);
  StereoLoader l(*app);
  l.initialize();
  l.start();
  StereoKit& kit = StereoKit::of(*app);
  kit.scanDeviceParameters();
  EXPECT_TRUE(kit.pickerOpen());
  app->frame(1.0f / 60);
  EXPECT_FALSE(kit.hasNewDeviceParameters()) << "nothing chosen yet";
  kit.choose(1);
  EXPECT_FALSE(kit.pickerOpen());
  EXPECT_FALSE(kit.hasNewDeviceParameters()) << "reported from the next frame";
  app->frame(1.0f / 60);
  ASSERT_TRUE(kit.hasNewDeviceParameters());
  kit.reloadDeviceParameters();
  EXPECT_EQ(kit.profile(), builtInProfiles()[1]);
  EXPECT_EQ(app->prefs().getString(StereoKit::kProfileKey), profileToJson(builtInProfiles()[1]));
}

}  // namespace
}  // namespace gz::test
