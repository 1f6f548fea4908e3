// Rendering through real GL (EGL surfaceless, no display): the sample scene's split view,
// lit cube, 3D text and seven-language panel, read back from the PNG it writes.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>

#include "app/bench.h"
#include "engine/render/render.h"
#include "engine/render/screenshot.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

struct Rgb {
  int r, g, b;
};

// Reads the first three of the four bytes that shoot() stores per pixel, so alpha takes no part in
// any colour check here. Callers must pass a point inside the image.
Rgb pixel(const Image8& im, int x, int y) {
  const uint8_t* p = im.at(x, y);
  return Rgb{p[0], p[1], p[2]};
}

// Each channel is compared on its own and the limit is inclusive: with the default tol, a wanted
// 0x1a (26) accepts 20 to 32.
bool near(const Rgb& a, const Rgb& b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Ratios between channels rather than a fixed colour, so the same surface can pass under different
// amounts of light. For example 200, 120, 40 passes, as 200 > 156 and 120 > 60, while a grey fails
// because red must clearly exceed green.
bool orange(const Rgb& c) {
  return c.r > 120 && c.r > c.g * 1.3 && c.g > c.b * 1.5;
}

/// Screen pixel (x from the left, y from the top) where cam shows world point p.
void project(App& app, const char* camPath, const Vec3& p, int w, int h, int& x, int& y) {
  // The path must name an object that has a Camera, since the result is used unchecked.
  Camera* cam = app.world().find(camPath)->get<Camera>();
  const Vec3 v = cam->worldToViewportPoint(p);
  // viewport holds x, y, width and height as fractions of the screen, and v is a fraction of that
  // viewport. With a viewport of (0.5, 0, 0.5, 1), v.x = 0.5 and w = 960, x is (0.5 + 0.25) * 960
  // = 720.
  x = int((cam->viewport.x + v.x * cam->viewport.z) * float(w));
  // Viewport y grows upwards but image rows grow downwards, hence the flip. In a full-height
  // viewport v.y = 0 gives the last row, h - 1, and v.y = 1 gives -1, just outside the image, so a
  // caller may need a range check before reading the pixel.
  y = h - 1 - int((cam->viewport.y + v.y * cam->viewport.w) * float(h));
}

class RenderSplitView : public ::testing::Test {
 protected:
  static constexpr int kW = 960, kH = 540;
  void SetUp() override {
    app_ = std::make_unique<App>(renderAppOptions(dir_));
    setScreen(*app_, kW, kH);
    // loadNow() returns its error text; an empty string means the scene loaded.
    ASSERT_EQ(app_->scenes().loadNow("SplitView"), "");
    for (int i = 0; i < 3; ++i) app_->frame(1.0f / 60);
    std::string error;
    // A tiny renderer made just to learn whether GL works here. Skipping in SetUp keeps the test
    // body from running, and the probe is released at once so that none is held while shoot()
    // renders.
    probe_ = RenderSystem::createOffscreen(*app_, 8, 8, error);
    if (!probe_) GTEST_SKIP() << "no GL through EGL surfaceless: " << error;
    probe_.reset();
  }
  /// Writes the screenshot and reads it back.
  Image8 shoot() {
    Image8 im;
    std::string error;
    const std::string file = dir_.file("shot.png");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void
    // and this one returns an image.
    EXPECT_TRUE(writeScreenshot(*app_, file, error)) << error;
    int n = 0;
    // The final 4 makes stb expand the pixels to RGBA whatever the file holds; n receives the
    // file's own channel count and is not used. The copy below relies on four bytes per pixel.
    unsigned char* data = stbi_load(file.c_str(), &im.w, &im.h, &n, 4);
    EXPECT_NE(data, nullptr) << "not a PNG: " << file;
    if (data) im.px.assign(data, data + size_t(im.w) * size_t(im.h) * 4);
    stbi_image_free(data);
    return im;
  }
  // Members are destroyed in reverse order, so the directory object outlives the app whose options
  // were built from it.
  TempDir dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<RenderSystem> probe_;
};

TEST_F(RenderSplitView, EachCameraFillsItsHalfWithTheLitCube) {
  const Image8 im = shoot();
  // The size is asserted before any pixel is read, because the coordinates below are worked out
  // from kW and kH.
  ASSERT_EQ(im.w, kW);
  ASSERT_EQ(im.h, kH);
  // Backgrounds: each half shows its own camera's clear colour.
  EXPECT_TRUE(near(pixel(im, 12, 12), Rgb{0x1a, 0x2a, 0x4a}));
  EXPECT_TRUE(near(pixel(im, kW / 2 + 12, 12), Rgb{0x4a, 0x1a, 0x2a}));
  // The cube's centre is orange in both views, where each camera projects it.
  for (const char* cam : {"LeftCam", "RightCam"}) {
    int x, y;
    project(*app_, cam, Vec3(0, 0.6f, 0), kW, kH, x, y);
    // Stops the test before pixel() could read outside the image if the camera does not see the
    // point.
    ASSERT_TRUE(x > 0 && x < kW && y > 0 && y < kH) << cam;
    const Rgb c = pixel(im, x, y);
    EXPECT_TRUE(orange(c)) << cam << " at " << x << "," << y << ": " << c.r << " " << c.g << " "
                           << c.b;
  }
  // Lit, not flat: the cube's top and its shaded side differ clearly.
  int xt, yt, xs, ys;
  project(*app_, "LeftCam", Vec3(0, 1.19f, 0), kW, kH, xt, yt);
  project(*app_, "LeftCam", Vec3(0.45f, 0.6f, -0.2f), kW, kH, xs, ys);
  // Rows count downwards, so yt + 2 samples two pixels below the projected point, on the cube
  // rather than on its upper edge.
  const Rgb top = pixel(im, xt, yt + 2), side = pixel(im, xs, ys);
  EXPECT_GT(std::abs(top.r - side.r) + std::abs(top.g - side.g), 30);
}

TEST_F(RenderSplitView, TextShowsInEveryLanguageCellAndInTheWorld) {
  const Image8 im = shoot();
  ASSERT_EQ(im.w, kW);
  // Each cell of the row holds its language's text: count pixels far brighter than the cell.
  for (const char* lang : {"en", "es", "zh", "ja", "de", "fr", "ru"}) {
    Object* cell = app_->world().find(std::string("Canvas/Panel/Row/") + lang);
    ASSERT_NE(cell, nullptr) << lang;
    const Rect r = cell->get<RectTransform>()->screenRect;
    // Also guarantees that more than 32 columns remain once the scan below trims 4 pixels from
    // each side.
    ASSERT_GT(r.w, 40) << lang;
    int ink = 0;
    // screenRect is measured from the bottom of the screen, so its top edge is row kH - r.y - r.h.
    // With r.y = 100 and r.h = 50 the cell spans rows 390 to 439, and the trim leaves 394 to 435.
    for (int y = int(kH - r.y - r.h) + 4; y < int(kH - r.y) - 4; ++y)
      for (int x = int(r.x) + 4; x < int(r.x + r.w) - 4; ++x) {
        const Rgb c = pixel(im, x, y);
        if (c.r + c.g + c.b > 3 * 160) ++ink;
      }
    EXPECT_GT(ink, 60) << lang << " cell has no text";
  }
  // The 3D banner above the cube: white pixels just above its anchor in the left view.
  int x, y;
  project(*app_, "LeftCam", Vec3(0, 2.05f, 0), kW, kH, x, y);
  int white = 0;
  // Scans a box 120 pixels wide and 24 high that ends just above the anchor's row, skipping points
  // off the left, right or top of the image.
  for (int yy = y - 24; yy < y; ++yy)
    for (int xx = x - 60; xx < x + 60; ++xx)
      if (xx >= 0 && yy >= 0 && xx < kW && pixel(im, xx, yy).g > 220) ++white;
  EXPECT_GT(white, 40);
}

TEST_F(RenderSplitView, SharedMaterialRecolouredAtRunTimeAndHiddenObjectsVanish) {
  // No frame is run between the changes in this test and the shots, so writeScreenshot() itself
  // has to draw the current state.
  Materials::of(*app_).get("CubeMat").color = Color{0.1f, 0.3f, 1, 1};
  int x, y;
  // Projected once and used for both shots, so the same pixel is compared with and without the
  // cube.
  project(*app_, "LeftCam", Vec3(0, 0.6f, 0), kW, kH, x, y);
  Image8 im = shoot();
  const Rgb blue = pixel(im, x, y);
  EXPECT_GT(blue.b, blue.r + 60) << blue.r << " " << blue.g << " " << blue.b;
  app_->world().find("Cube")->setActive(false);
  im = shoot();
  const Rgb behind = pixel(im, x, y);
  EXPECT_LT(behind.b, blue.b - 40) << "the cube is still drawn";
}

TEST(RenderFrames, ManyMeshesTwoCamerasFewDrawCallsAndNoAllocations) {
  TempDir dir;
  App app(renderAppOptions(dir));
  setScreen(app, 640, 360);
  std::string error;
  auto r = RenderSystem::createOffscreen(app, 640, 360, error);
  if (!r) GTEST_SKIP() << "no GL through EGL surfaceless: " << error;
  // Ownership moves into install(), leaving r empty; the statistics are read through the returned
  // reference.
  RenderSystem& rs = RenderSystem::install(app, std::move(r));
  for (int i = 0; i < 2; ++i) {
    Object* cam = app.world().create("Cam");
    cam->setLocalPosition(Vec3(0, 5, -30));
    cam->add<Camera>()->viewport = Vec4(0.5f * float(i), 0, 0.5f, 1);
  }
  for (int i = 0; i < 300; ++i) {
    Object* o = app.world().create("Box");
    // A grid of 20 columns and 15 rows: i = 47 gives column 7 and row 2, so x = -3 and y = 1.6.
    o->setLocalPosition(Vec3(float(i % 20) - 10, float(i / 20) * 0.8f, 0));
    o->add<MeshRenderer>()->mesh = PrimitiveMesh(i % 4);
  }
  Object* label = app.world().create("Label");
  label->add<TextMesh>()->text = "Score 0";
  Object* canvas = app.world().create("Canvas");
  canvas->add<Canvas>();
  Object* panel = app.world().create("Panel", canvas);
  panel->add<RectTransform>()->sizeDelta = Vec2(400, 200);
  panel->add<Image>()->cornerRadius = 20;
  Object* text = app.world().create("Text", panel);
  text->add<Text>()->text = "<b>Gems</b> 420  宝石";
  text->get<Text>()->rich = true;
  auto* ps = app.world().create("Sparks")->add<ParticleSystem>();
  ps->emissionRate = 50;
  for (int i = 0; i < 40; ++i) app.frame(1.0f / 60);  // warm: buffers and glyphs settle
  // If the counter were not hooked up, both readings would be 0 and the no-allocation check below
  // would pass without proving anything.
  ASSERT_GT(allocCount(), 0u) << "allocations are not being counted";
  const uint64_t before = allocCount();
  for (int i = 0; i < 30; ++i) app.frame(1.0f / 60);
  EXPECT_EQ(allocCount() - before, 0u) << "steady frames allocate";
  EXPECT_EQ(rs.stats().cameras, 2);
  // 300 boxes in two views make at most 600 box instances. Together with the limit of 12 draw
  // calls, this shows that many instances share a call.
  EXPECT_GT(rs.stats().instances, 400);  // both views see most boxes
  EXPECT_LE(rs.stats().drawCalls, 12);
}

TEST(RenderScreenshot, UnwritablePathIsAClearError) {
  TempDir dir;
  App app(renderAppOptions(dir));
  setScreen(app, 64, 64);
  std::string error;
  if (!RenderSystem::createOffscreen(app, 8, 8, error)) GTEST_SKIP() << "no GL: " << error;
  // The parent directories are not created first, so the file cannot be opened for writing.
  EXPECT_FALSE(writeScreenshot(app, dir.file("no/such/dir/shot.png"), error));
  EXPECT_NE(error.find("no/such/dir/shot.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace gz::test
