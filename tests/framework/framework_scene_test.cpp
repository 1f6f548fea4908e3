// The framework test scene, both variants, loaded from the real scene files: the countdown on
// the overlays, re-centring, the hand-over at zero, gaze selection through the physics
// pointer, the way home, and the road from a hub card and back.
#include "engine/xr/xr.h"
#include "framework/framework_fixture.h"
#include "framework/framework_test.h"
#include "hub/home_controller.h"
#include "support/assets.h"
#include "vr/gaze.h"

namespace gz::test {
namespace {

// The base fixture's start() builds a world in code. open() loads a scene file instead, and the
// helpers reach its objects by path.
class FrameworkScene : public FrameworkFixture {
 protected:
  App& open(const std::string& scene) {
    // The old app goes before the new one is made, as both keep their store in the same scratch
    // folder.
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.today = Date{2026, 12, 23};
    app = makeApp(o);
    app->input().attitude = kUpright;
    EXPECT_EQ(app->scenes().loadNow(scene), "");
    return *app;
  }
  // Call this only while a scene with a Game object is loaded, because the lookup is dereferenced
  // unchecked.
  FrameworkTestController& game() { return *find("Game")->get<FrameworkTestController>(); }
  std::string digit() {
    return find("Game/Countdown/Overlay/WaitingScreen/Digit")->get<Text>()->text;
  }
  int events(const std::string& name) {
    int n = 0;
    for (const Analytics::Event& e : app->analytics().events()) n += e.name == name;
    return n;
  }
  /// Holds the back key for n frames.
  void holdBack(int n) {
    // The key is released without running another frame, so the next frame a test runs is the
    // first to see it up.
    app->input().setKey("escape", true);
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
    app->input().setKey("escape", false);
  }
};

TEST_F(FrameworkScene, FlatVariantCountsDownRecentresAndPlays) {
  open("FrameworkTest.1");
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  Object* rig = find("Game/Player/Head/Rig");
  ASSERT_NE(rig, nullptr) << "the rig rides on the player's head";
  until(0.5);
  EXPECT_EQ(digit(), "5");
  EXPECT_EQ(find("Game/Countdown/Banner")->get<TextMesh>()->text, "LEVEL 1\n5");
  EXPECT_TRUE(shown("Game/Countdown/Overlay/WaitingScreen"));
  // The player turns away during the countdown; the last second re-centres on that heading.
  app->input().attitude = angleAxis(-60, Vec3(0, 0, 1)) * kUpright;
  until(4.5);
  EXPECT_EQ(digit(), "1");
  EXPECT_TRUE(shown("Game/Countdown/Overlay/BlackCover"));
  // Zero and play are separate steps: at 5.1 s the waiting screen is gone and the mask is up, but
  // Playing turns true only by 5.5 s.
  until(5.1);
  EXPECT_EQ(digit(), "0");
  EXPECT_FALSE(shown("Game/Countdown/Overlay/WaitingScreen"));
  EXPECT_TRUE(shown("Game/Player/Head/Rig/Overlay/Mask"));
  EXPECT_FALSE(game().Playing);
  until(5.5);
  EXPECT_TRUE(game().Playing);
  EXPECT_TRUE(shown("Game/PlayPanel"));
  EXPECT_FALSE(shown("Game/Countdown/Banner"));
  until(6.0);
  // The device is still turned by 60 degrees at this point, so a rig that had not been re-centred
  // would be far outside the half degree allowed.
  EXPECT_NEAR(angleBetween(rig->rotation(), identityQuat()), 0, 0.5f) << "looking straight ahead";
  EXPECT_FALSE(shown("Game/Countdown/Overlay/BlackCover")) << "the cover fades out at play";
  // The view from the store: split with the inset the hub stored (none here: 0).
  Camera* left = find("Game/Player/Head/Rig/LeftCam")->get<Camera>();
  EXPECT_EQ(left->viewport, Vec4(0, 0, 0.5f, 1));
}

TEST_F(FrameworkScene, LookingAtAGazeButtonForThreeSecondsPressesIt) {
  open("FrameworkTest.1");
  until(6);
  // Aims along the line from the rig to the button, so the test does not depend on where the scene
  // places either of them.
  app->input().lookOverride = lookRotation(find("Game/PlayPanel/Inset")->position() -
                                           find("Game/Player/Head/Rig")->position());
  // The gaze starts at 6 s and needs three seconds, so the press is due at about 9 s. At 8.9 s the
  // bar is showing and nothing is stored, and by 9.3 s the value has gone from 0 to 0.05.
  until(8.9);
  EXPECT_TRUE(find("Game/PlayPanel/Inset")->get<VrUiElement>()->selecting);
  EXPECT_TRUE(shown("Game/PlayPanel/Inset/Bar"));
  EXPECT_FLOAT_EQ(app->prefs().getFloat("VR_CAM"), 0) << "not yet";
  until(9.3);
  EXPECT_FLOAT_EQ(app->prefs().getFloat("VR_CAM"), 0.05f);
  EXPECT_FALSE(shown("Game/PlayPanel/Inset/Bar"));
  until(9.5);
  // The inset moves the left edge in and takes the same amount off the width: 0.5 - 0.05 = 0.45.
  EXPECT_EQ(find("Game/Player/Head/Rig/LeftCam")->get<Camera>()->viewport,
            Vec4(0.05f, 0, 0.45f, 1));
}

TEST_F(FrameworkScene, StereoVariantStartsTheSessionAtZero) {
  open("FrameworkTest");
  // Looked up by app, not by scene, so the same reference is read again after the change to Home.
  StereoKit& kit = StereoKit::of(*app);
  until(4.9);
  EXPECT_FALSE(shown("Game/Player/Head/Rig/Loader"));
  EXPECT_FALSE(kit.running());
  until(5.1);
  EXPECT_TRUE(shown("Game/Player/Head/Rig/Loader"));
  EXPECT_TRUE(kit.running());
  // This camera covers the whole screen, where the flat variant gives its left camera half of it.
  EXPECT_EQ(find("Game/Player/Head/Rig/Head")->get<Camera>()->viewport, Vec4(0, 0, 1, 1));
  until(6);
  holdBack(5);  // the loader leads home in this variant
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_FALSE(kit.running());
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_EQ(events("level_end"), 1);
}

TEST_F(FrameworkScene, BackKeyHeldAcrossFramesReturnsHomeOnce) {
  open("FrameworkTest.1");
  until(6);
  // Going home on each of the five frames would show up in the counts below as more than one
  // level_end or load of Home.
  holdBack(5);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_EQ(events("level_start"), 1);
  EXPECT_EQ(events("level_end"), 1);
  for (const Analytics::Event& e : app->analytics().events())
    EXPECT_EQ(e.value, e.name == "level_start" ? "Vantor" : "Game");
  // The active scene's name cannot tell one load from several, so the loads are counted in the
  // log.
  int homeLoads = 0;
  for (const std::string& l : app->log().lines()) homeLoads += l == "scene loaded: Home";
  EXPECT_EQ(homeLoads, 1);
}

TEST_F(FrameworkScene, FromAHubCardToTheFlatVariantAndBack) {
  open("Home");
  until(0.2);
  // The second visit repeats the trip in the same app, and the event counts add up across visits,
  // so each must equal the visit number.
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    find("Canvas/DailyBonusDialog")->setActive(false);
    find("Canvas/StartPage")->setActive(false);
    HomeController* home = find("Canvas/Home")->get<HomeController>();
    home->PlayFreeButtonAction("FrameworkTest");
    ASSERT_TRUE(shown("Canvas/OpenWithDialog"));
    home->LoadScene();
    const double t0 = app->time().time;
    // The scene does not have to change at once, so frames run until it does, for at most 5 s of
    // game time. The ASSERT below stops the test if Home is still active by then.
    while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5)
      app->frame(1.0f / 60);
    // The hub was given the name without a suffix, and the scene it opens is the .1 variant, whose
    // SDK is 1.
    ASSERT_EQ(app->scenes().activeSceneName(), "FrameworkTest.1");
    EXPECT_EQ(AllMaster::master(*app)->SDK, 1);
    EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
    // The clock has been running since the hub opened, so the wait is counted from now. Six
    // seconds cover the five-second countdown and the hand-over to play.
    until(app->time().time + 6);
    EXPECT_TRUE(game().Playing);
    // A new install: split view with the inset the hub's first start stored.
    EXPECT_TRUE(find("Game/Player/Head/Rig/RightCam")->get<Camera>()->enabled());
    // The stored inset is 0.1, which leaves 0.5 - 0.1 = 0.4 for the width.
    EXPECT_EQ(find("Game/Player/Head/Rig/LeftCam")->get<Camera>()->viewport,
              Vec4(0.1f, 0, 0.4f, 1));
    holdBack(1);  // released as the hub opens, so the hub does not see it
    ASSERT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
    app->frame(1.0f / 60);
    EXPECT_TRUE(shown("Canvas/HomePage")) << "the hub has started before: its home page";
    EXPECT_EQ(events("level_start"), visit);
    EXPECT_EQ(events("level_end"), visit) << "one end per visit";
  }
}

}  // namespace
}  // namespace gz::test
