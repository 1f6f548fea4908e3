// The flat variant rendered offscreen: the split view's two viewports with the stored inset
// leave black bands at the outer edges and a black centre line; the single view fills the
// screen. Skipped where no GL is available. With GAZEHUB_SHOT_DIR set the frames are kept.
#include <cstdlib>

#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "framework/framework_fixture.h"
#include "support/assets.h"

namespace gz::test {
namespace {

class FrameworkScreenshot : public FrameworkFixture {
 protected:
  bool open(int mode, std::string& why) {
    app = makeApp(dir.appOptionsWithShippedAssets());
    prefs().setFloat("VR_CAM", 0.1f);
    prefs().setInt("VR_MODE", mode);
    app->input().attitude = kUpright;
    EXPECT_EQ(app->scenes().loadNow("FrameworkTest.1"), "");
    app->frame(1.0f / 60);  // the rig turns the screen to landscape
    auto r = RenderSystem::createOffscreen(*app, app->screen().effectiveWidth(),
                                           app->screen().effectiveHeight(), why);
    if (!r) return false;
    renderer_ = &RenderSystem::install(*app, std::move(r));
    renderer_->drawEveryFrame = false;
    for (int i = 0; i < 420; ++i) app->frame(1.0f / 60);  // past the countdown
    return true;
  }
  void shoot(const std::string& name) {
    renderer_->render();
    ASSERT_TRUE(renderer_->readPixels(pixels_));
    if (const char* out = std::getenv("GAZEHUB_SHOT_DIR")) {
      std::string err;
      EXPECT_TRUE(writePng(std::string(out) + "/" + name + ".png", renderer_->width(),
                           renderer_->height(), pixels_, err))
          << err;
    }
  }
  /// True when the pixel at fractions (fx, fy) of the screen is black.
  bool black(float fx, float fy) {
    const int w = renderer_->width(), h = renderer_->height();
    const int x = int(fx * float(w)), y = int(fy * float(h));
    const uint8_t* p = &pixels_[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
    return p[0] < 8 && p[1] < 8 && p[2] < 8;
  }
  RenderSystem* renderer_ = nullptr;
  std::vector<uint8_t> pixels_;
};

TEST_F(FrameworkScreenshot, SplitViewWithInsetPointOne) {
  std::string why;
  if (!open(0, why)) GTEST_SKIP() << "no GL here: " << why;
  EXPECT_EQ(renderer_->width(), 1280);
  shoot("framework-flat-split");
  EXPECT_TRUE(black(0.05f, 0.3f)) << "outer band of the left half";
  EXPECT_TRUE(black(0.95f, 0.3f)) << "outer band of the right half";
  EXPECT_FALSE(black(0.12f, 0.3f));
  EXPECT_FALSE(black(0.88f, 0.3f));
  EXPECT_TRUE(black(0.5f, 0.3f)) << "the mask's centre line";
}

TEST_F(FrameworkScreenshot, SingleViewFillsTheScreen) {
  std::string why;
  if (!open(1, why)) GTEST_SKIP() << "no GL here: " << why;
  shoot("framework-flat-single");
  for (float x : {0.05f, 0.5f, 0.95f}) EXPECT_FALSE(black(x, 0.3f)) << x;
}

}  // namespace
}  // namespace gz::test
