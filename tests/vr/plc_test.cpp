// The player camera base: the flat variant's split and single view, the inset cycle, the
// per-view object lists and the sound query.
#include "vr/plc.h"

#include "framework/framework_fixture.h"
#include "vr/rig_mount.h"

namespace gz::test {
namespace {

class PlcTest : public FrameworkFixture {
 protected:
  /// A PLC with two cameras, a cover and one object per view list, created in variant sdk
  /// after the store holds cam and mode.
  PLC& build(int sdk, float cam, int mode, int cameras = 2) {
    // The store is filled after start and before the player is made, because the player applies
    // the stored view as it is created, without waiting for a frame.
    start(sdk);
    prefs().setFloat("VR_CAM", cam);
    prefs().setInt("VR_MODE", mode);
    for (int i = 0; i < 2; ++i) {
      Camera* c = make<Camera>(i ? "Right" : "Left");
      // No view the player sets has these numbers, so a camera that still holds them was never
      // touched.
      c->viewport = Vec4(0.2f, 0.2f, 0.3f, 0.3f);  // as a scene might set them
      cams[i] = c;
    }
    back = world().create("BackBlack");
    back->setActive(false);
    splitOnly = world().create("SplitOnly");
    singleOnly = world().create("SingleOnly");
    return *make<PLC>("Player", [&](PLC& p) {
      // Both cameras exist in the world whatever the count; with cameras = 1 the player simply
      // isn't given the right one.
      for (int i = 0; i < cameras; ++i) p.VrCams.push_back(cams[i]);
      p.BackBlack = back;
      p.TurnOnbjects = {Ref<Object>(splitOnly)};
      p.TurnOffObjects = {Ref<Object>(singleOnly)};
    });
  }
  // The halves meet at the middle and the inset is left free at the outer edges: 0.1 puts the left
  // view at 0.1 to 0.5 and the right at 0.5 to 0.9. The split-only object is shown and the
  // single-only one hidden.
  void expectSplit(float inset) {
    EXPECT_TRUE(cams[0]->enabled());
    EXPECT_TRUE(cams[1]->enabled());
    EXPECT_EQ(cams[0]->viewport, Vec4(inset, 0, 0.5f - inset, 1));
    EXPECT_EQ(cams[1]->viewport, Vec4(0.5f, 0, 0.5f - inset, 1));
    EXPECT_TRUE(splitOnly->activeSelf());
    EXPECT_FALSE(singleOnly->activeSelf());
  }

  Camera* cams[2] = {};
  Object *back = nullptr, *splitOnly = nullptr, *singleOnly = nullptr;
};

TEST_F(PlcTest, InsetCyclesThroughFourValuesAndIsSaved) {
  PLC& p = build(1, 0.1f, 0);
  expectSplit(0.1f);
  // Each step adds 0.05, and a step past 0.15 wraps to 0. The new value is stored at once, while
  // the cameras follow only after a short delay, somewhere between 3 and 7 frames of 1/60 s.
  const float steps[] = {0.15f, 0.0f, 0.05f, 0.1f};
  for (float want : steps) {
    SCOPED_TRACE(want);
    p.VrCamSetUp();
    EXPECT_TRUE(back->activeSelf()) << "covered while the view switches";
    EXPECT_FLOAT_EQ(prefs().getFloat("VR_CAM"), want);
    frames(3);  // 0.05 s: not applied yet
    EXPECT_TRUE(back->activeSelf());
    frames(4);
    EXPECT_FALSE(back->activeSelf());
    EXPECT_FLOAT_EQ(p.CamState, want);
    // Uses the player's own inset rather than the literal, so rounding in the repeated additions
    // does not matter.
    expectSplit(p.CamState);
  }
  // The worked case: 0.15 gives 0.35 wide halves, one more step full halves.
  p.CamState = 0.15f;
  // Applies CamState at once, without the cover or the delay. The store still holds 0.1, so the
  // wrap to 0 below shows that the next step starts from CamState, not from the saved value.
  p.SetVrCamState();
  EXPECT_EQ(cams[0]->viewport, Vec4(0.15f, 0, 0.35f, 1));
  EXPECT_EQ(cams[1]->viewport, Vec4(0.5f, 0, 0.35f, 1));
  p.VrCamSetUp();
  frames(7);
  EXPECT_EQ(cams[0]->viewport, Vec4(0, 0, 0.5f, 1));
  EXPECT_EQ(cams[1]->viewport, Vec4(0.5f, 0, 0.5f, 1));
}

TEST_F(PlcTest, AnOddStoredInsetJoinsTheCycleAtItsNextStep) {
  // 0.07 + 0.05 = 0.12 is still within 0.15, but 0.12 + 0.05 = 0.17 is past it and wraps to 0.
  EXPECT_FLOAT_EQ(PLC::nextInset(0.07f), 0.12f);
  EXPECT_FLOAT_EQ(PLC::nextInset(0.12f), 0.0f);
}

TEST_F(PlcTest, TemporaryInsetIsNotSaved) {
  PLC& p = build(1, 0.1f, 0);
  p.TempVrCamSetUp();
  frames(7);
  EXPECT_FLOAT_EQ(p.CamState, 0.15f);
  expectSplit(0.15f);
  // Only the view moved on to 0.15; the store keeps the inset the test began with.
  EXPECT_FLOAT_EQ(prefs().getFloat("VR_CAM"), 0.1f);
}

TEST_F(PlcTest, TogglingTwiceRestoresTheViewAndTheSavedMode) {
  PLC& p = build(1, 0.1f, 0);
  p.VrModeSetup();
  // The mode is saved before the view changes, so it can be read without running a frame.
  EXPECT_EQ(prefs().getInt("VR_MODE"), 1);
  frames(7);
  EXPECT_TRUE(cams[0]->enabled());
  EXPECT_EQ(cams[0]->viewport, Vec4(0, 0, 1, 1));
  EXPECT_FALSE(cams[1]->enabled());
  // 0.4 is the width from the split applied at creation, 0.5 - 0.1; the single view only disables
  // this camera.
  EXPECT_EQ(cams[1]->viewport, Vec4(0.5f, 0, 0.4f, 1)) << "the single view leaves it as it was";
  EXPECT_FALSE(splitOnly->activeSelf());
  EXPECT_TRUE(singleOnly->activeSelf());
  p.VrModeSetup();
  frames(7);
  EXPECT_EQ(prefs().getInt("VR_MODE"), 0);
  expectSplit(0.1f);
}

TEST_F(PlcTest, SingleViewFromTheStore) {
  build(1, 0.1f, 1);
  EXPECT_EQ(cams[0]->viewport, Vec4(0, 0, 1, 1));
  EXPECT_FALSE(cams[1]->enabled());
  // With mode 1 stored, no split was ever applied, so the disabled camera still has the scene's
  // viewport.
  EXPECT_EQ(cams[1]->viewport, Vec4(0.2f, 0.2f, 0.3f, 0.3f));
}

TEST_F(PlcTest, TheStereoVariantLeavesTheCamerasAlone) {
  // The stored mode 1 would give a single view in the flat variant; here both cameras and both
  // object lists stay as they were.
  build(0, 0.1f, 1);
  for (Camera* c : cams) {
    EXPECT_TRUE(c->enabled());
    EXPECT_EQ(c->viewport, Vec4(0.2f, 0.2f, 0.3f, 0.3f));
  }
  EXPECT_TRUE(splitOnly->activeSelf());
  EXPECT_TRUE(singleOnly->activeSelf());
}

TEST_F(PlcTest, WithOneCameraNothingChangesAndTheCoverStays) {
  PLC& p = build(1, 0.1f, 0, 1);
  EXPECT_EQ(cams[0]->viewport, Vec4(0.2f, 0.2f, 0.3f, 0.3f));
  p.VrModeSetup();
  // Ten frames are more than the seven in which a two-camera switch finishes, so the cover is not
  // merely waiting for its delay.
  frames(10);
  EXPECT_TRUE(back->activeSelf());
  EXPECT_EQ(cams[0]->viewport, Vec4(0.2f, 0.2f, 0.3f, 0.3f));
}

TEST_F(PlcTest, SoundQueryReadsTheStoreEachTime) {
  PLC& p = build(1, 0.1f, 0);
  // With nothing stored, sound counts as on; a stored 1 means off.
  EXPECT_TRUE(p.GetSoundSetting());
  prefs().setInt("sound_settings", 1);
  EXPECT_FALSE(p.GetSoundSetting());
}

TEST_F(PlcTest, APlayerThatWakesBeforeItsRigStillGetsTheRigsCameras) {
  start(1);
  prefs().setFloat("VR_CAM", 0.05f);
  Camera* left = make<Camera>("Left");
  Camera* right = make<Camera>("Right");
  Object* head = world().create("Head");
  Object* player = world().create("Player");
  Object* rig = world().create("Rig");
  world().beginConstruct();  // as a scene file builds them: fields first, then Awake in order
  // The player is added first and so wakes first, with no cameras of its own; the rig hands them
  // over when it wakes.
  PLC* p = player->add<PLC>();
  RigMount* m = rig->add<RigMount>();
  m->Mount = head;
  m->Player = p;
  m->Cameras = {Ref<Camera>(left), Ref<Camera>(right)};
  world().endConstruct();
  ASSERT_EQ(p->VrCams.size(), 2u);
  // No frame has run, so the stored inset must be applied as the cameras arrive: 0.5 - 0.05 = 0.45
  // wide.
  EXPECT_EQ(left->viewport, Vec4(0.05f, 0, 0.45f, 1));
  EXPECT_EQ(right->viewport, Vec4(0.5f, 0, 0.45f, 1));
  EXPECT_EQ(rig->parent(), head);
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
}

}  // namespace
}  // namespace gz::test
