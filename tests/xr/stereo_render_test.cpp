// The stereo picture: two lens-corrected eye views side by side with the divider, the gear
// and the close icon; another headset profile changes the correction.
#include <gtest/gtest.h>

#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "engine/render/stereo_view.h"
#include "engine/ui/ui.h"
#include "xr/xr_fixture.h"

namespace gz::test {
namespace {

constexpr int kW = 1280, kH = 720;

class StereoPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeApp(dir.appOptionsWithData("xr"));
    app->screen().width = kW;
    app->screen().height = kH;
    app->screen().orientation = Orientation::LandscapeLeft;
    std::string error;
    auto r = RenderSystem::createOffscreen(*app, kW, kH, error);
    if (!r) GTEST_SKIP() << "no GL through EGL surfaceless: " << error;
    renderer = &RenderSystem::install(*app, std::move(r));
    renderer->drawEveryFrame = false;
    ASSERT_EQ(app->scenes().loadNow("Stereo"), "");
    app->input().attitude = sensorFor(euler(6, 0, 0));  // phone in the headset, looking ahead
    for (int i = 0; i < 3; ++i) app->frame(1.0f / 60);
  }
  /// Renders now; returns the picture and keeps a copy as name in the test temp folder.
  std::vector<uint8_t> shoot(const char* name) {
    renderer->render();
    std::vector<uint8_t> px;
    EXPECT_TRUE(renderer->readPixels(px));
    std::string e;
    writePng(::testing::TempDir() + name, kW, kH, px, e);
    return px;
  }
  static const uint8_t* at(const std::vector<uint8_t>& px, int x, int yFromBottom) {
    return &px[(size_t(kH - 1 - yFromBottom) * kW + size_t(x)) * 4];
  }
  static bool dark(const uint8_t* p) { return p[0] < 12 && p[1] < 12 && p[2] < 12; }
  static int brightIn(const std::vector<uint8_t>& px, const Vec4& r, int level = 180) {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.w); ++y)
      for (int x = int(r.x); x < int(r.x + r.z); ++x) {
        const uint8_t* p = at(px, x, y);
        n += p[0] > level && p[1] > level && p[2] > level;
      }
    return n;
  }

  TempDir dir;
  std::unique_ptr<App> app;
  RenderSystem* renderer = nullptr;
};

TEST_F(StereoPicture, TwoCorrectedEyesWithDividerAndIcons) {
  ASSERT_TRUE(StereoKit::of(*app).running());
  const auto px = shoot("stereo_first_viewer.png");
  const StereoView& sv = StereoView::of(*app);
  for (int eye = 0; eye < 2; ++eye) {
    const EyeLayout e = eyeLayout(sv, eye, kW, kH);
    EXPECT_FALSE(dark(at(px, int(e.lensCentre.x), int(e.lensCentre.y) + 40)))
        << "eye " << eye << " shows the scene";
    // Past the corrected view's edge the lens shows nothing.
    EXPECT_TRUE(dark(at(px, int(e.viewport.x) + 3, kH / 2))) << "eye " << eye;
    EXPECT_TRUE(dark(at(px, int(e.viewport.x + e.viewport.z * 0.5f), kH - 3))) << "eye " << eye;
  }
  const StereoIcons ic = stereoIcons(kW, kH);
  EXPECT_GT(brightIn(px, ic.divider, 110), int(ic.divider.w)) << "divider";
  EXPECT_GT(brightIn(px, ic.gear), int(ic.gear.z * ic.gear.w / 5)) << "gear";
  EXPECT_GT(brightIn(px, ic.close), int(ic.close.z * ic.close.w / 8)) << "close";
  // Each eye sees from its own place: the halves are alike but not equal.
  int differ = 0;
  for (int y = 0; y < kH; y += 4)
    for (int x = 0; x < kW / 2; x += 4)
      differ += std::abs(at(px, x, y)[0] - at(px, x + kW / 2, y)[0]) > 40;
  EXPECT_GT(differ, 50);
}

// The renderer's first picture also warms every pipeline state, in both targets: none of that
// may show or leave its state behind.
TEST_F(StereoPicture, TheFirstPictureIsTheSameDrawnAgain) {
  const auto first = shoot("stereo_first_picture.png");
  const auto again = shoot("stereo_drawn_again.png");
  ASSERT_EQ(first.size(), again.size());
  size_t differ = 0;
  for (size_t i = 0; i < first.size(); ++i) differ += first[i] != again[i];
  EXPECT_EQ(differ, 0u);
}

TEST_F(StereoPicture, AnotherProfileChangesTheCorrection) {
  const auto first = shoot("stereo_first_viewer.png");
  StereoKit::of(*app).offerProfile(builtInProfiles()[1]);
  app->frame(1.0f / 60);
  app->frame(1.0f / 60);
  ASSERT_EQ(StereoKit::of(*app).profile(), builtInProfiles()[1]);
  const auto second = shoot("stereo_second_viewer.png");
  auto darkCount = [](const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] < 12 && px[i + 1] < 12 && px[i + 2] < 12;
    return n;
  };
  // The wider viewer shows more of the scene: fewer black pixels by a clear margin.
  EXPECT_LT(darkCount(second), darkCount(first) - kW * kH / 20);
}

TEST_F(StereoPicture, EyesShowTheHeadPoseReadAtDrawTimeAndTheGameKeepsItsOwn) {
  Object* head = app->world().find("Rig/Head");
  ASSERT_NE(head, nullptr);
  auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      n += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 2]) - int(b[i + 2])) > 40;
    return n;
  };
  const auto ahead = shoot("stereo_pose_ahead.png");
  // The head turns between the frame's update and its draw.
  const Quat turned = sensorFor(euler(6, 25, 0));
  int samples = 0;
  app->input().sampleAttitude = [&](Quat& q) {
    ++samples;
    q = turned;
    return true;
  };
  const Quat updated = head->rotation();
  const auto late = shoot("stereo_pose_late.png");
  EXPECT_EQ(samples, 1) << "sampled once, just before the eyes";
  const Quat after = head->rotation();
  EXPECT_NEAR(std::abs(dot(after, updated)), 1.0f, 1e-6f) << "gameplay keeps the update's pose";
  // The same turn taken by the update itself (and settled) draws the same picture.
  app->input().sampleAttitude = nullptr;
  app->input().attitude = turned;
  for (int i = 0; i < 40; ++i) app->frame(1.0f / 60);
  const auto settled = shoot("stereo_pose_settled.png");
  const int pixels = kW * kH;
  EXPECT_GT(differing(late, ahead), pixels / 20) << "the late pose moved the picture";
  EXPECT_LT(differing(late, settled), pixels / 400) << "to where the turned head sees";
  // An automated look names the head's rotation outright: nothing newer replaces it.
  app->input().sampleAttitude = [&](Quat& q) {
    q = sensorFor(euler(6, -25, 0));
    return true;
  };
  app->input().lookOverride = head->rotation();
  app->frame(1.0f / 60);
  EXPECT_LT(differing(shoot("stereo_pose_look.png"), settled), pixels / 400);
}

TEST(StereoGeometry, LensPullsTheEdgesInward) {
  StereoView s;
  const EyeLayout e = eyeLayout(s, 0, kW, kH);
  // At the lens centre nothing moves; further out the lens shows more than the screen radius.
  EXPECT_LT(glm::length(seenThroughLens(s, e, e.lensCentre)), 1e-6f);
  const Vec2 out = e.lensCentre + Vec2(e.pxPerTan * 0.5f, 0);
  EXPECT_NEAR(seenThroughLens(s, e, out).x, 0.5f * (1 + s.k1 * 0.25f + s.k2 * 0.0625f), 1e-5f);
  // The right eye mirrors the left about the screen's centre.
  const EyeLayout r = eyeLayout(s, 1, kW, kH);
  EXPECT_NEAR(r.lensCentre.x, float(kW) - e.lensCentre.x, 1e-3f);
  EXPECT_FLOAT_EQ(r.tan.y, -e.tan.x);
  EXPECT_NEAR(r.lensCentre.x - e.lensCentre.x, s.interLens * float(kW) / s.screenWidth, 1e-3f);
}

// A screen-space canvas cannot be seen through the lenses: the kit's picture hides it, and it
// comes back once the kit stops.
TEST_F(StereoPicture, ScreenCanvasesShowOnlyWithoutTheKit) {
  Object* hud = app->world().create("Hud");
  hud->add<Canvas>();
  Object* patch = app->world().create("Patch");
  patch->setParent(hud, false);
  auto* rt = patch->add<RectTransform>();
  rt->anchorMin = Vec2(0, 0);
  rt->anchorMax = Vec2(1, 1);
  rt->sizeDelta = Vec2(0, 0);
  patch->add<Image>()->color = Color{1, 0, 1, 1};
  app->frame(1.0f / 60);
  auto magenta = [](const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 200 && px[i + 1] < 60 && px[i + 2] > 200;
    return n;
  };
  ASSERT_TRUE(StereoKit::of(*app).running());
  EXPECT_EQ(magenta(shoot("stereo_hud_hidden.png")), 0);
  ASSERT_TRUE(app->world().find("Stereo")->get<CardBoardLoader>());
  app->world().find("Stereo")->get<CardBoardLoader>()->StopXR();
  app->frame(1.0f / 60);
  EXPECT_GT(magenta(shoot("stereo_hud_shown.png")), kW * kH / 2);
}

}  // namespace
}  // namespace gz::test
