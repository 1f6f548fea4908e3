// Interface layout and hit testing, without GL: rectangles from anchors, pivots, sizes, scale
// and the horizontal layout group; taps reaching the top-most control.
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

/// An overlay canvas of 720 x 1280 layout units on a 360 x 640 pixel screen (scale 0.5).
class UiFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 360, kH = 640;
  void SetUp() override {
    app_ = std::make_unique<App>(renderAppOptions(dir_));
    canvas_ = app_->world().create("Canvas");
    canvas_->add<Canvas>()->referenceResolution = Vec2(720, 1280);
  }
  Object* node(const char* name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size,
               Vec2 pivot = Vec2(0.5f, 0.5f)) {
    Object* o = app_->world().create(name, parent ? parent : canvas_);
    auto* rt = o->add<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    rt->pivot = pivot;
    return o;
  }
  Object* button(const char* name, Object* parent, Vec2 pos, Vec2 size, int* clicks) {
    Object* o = node(name, parent, Vec2(0.5f), Vec2(0.5f), pos, size);
    o->add<Image>();
    auto* b = o->add<Button>();
    b->onClick.addListener([clicks] { ++*clicks; });
    return o;
  }
  Rect rect(Object* o) {
    layoutUi(*app_, kW, kH);
    return o->get<RectTransform>()->screenRect;
  }
  Object* tap(float x, float y) { return tapUi(*app_, Vec2(x, y), kW, kH); }

  TempDir dir_;
  std::unique_ptr<App> app_;
  Object* canvas_ = nullptr;
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.w, w, 1e-3f);
  EXPECT_NEAR(r.h, h, 1e-3f);
}

TEST_F(UiFixture, RectanglesFollowAnchorsPivotAndSizeScaledToTheScreenWidth) {
  struct Case {
    Vec2 aMin, aMax, pos, size, pivot;
    Rect want;  // pixels on the 360 x 640 screen
  } cases[] = {
      // Centred 200 x 100 units: 100 x 50 pixels about the screen centre.
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, {130, 295, 100, 50}},
      // Stretched over the whole canvas with a 20-unit margin all round.
      {{0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}, {10, 10, 340, 620}},
      // A bottom bar: full width, 160 units tall, pivot at its bottom, raised by 20.
      {{0, 0}, {1, 0}, {0, 20}, {0, 160}, {0.5f, 0}, {0, 10, 360, 80}},
      // Top-right corner box, pivot top-right, moved 10 units in from the corner.
      {{1, 1}, {1, 1}, {-10, -10}, {100, 100}, {1, 1}, {305, 585, 50, 50}},
  };
  for (const Case& c : cases) {
    Object* o = node("Box", nullptr, c.aMin, c.aMax, c.pos, c.size, c.pivot);
    SCOPED_TRACE(::testing::Message()
                 << "want " << c.want.x << "," << c.want.y << " " << c.want.w << "x" << c.want.h);
    expectRect(rect(o), c.want.x, c.want.y, c.want.w, c.want.h);
    app_->world().destroy(o);
    app_->world().flushDestroys();
  }
}

TEST_F(UiFixture, ChildrenLayOutInTheirParentAndScaleWithIt) {
  Object* panel = node("Panel", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(400, 200));
  Object* child = node("Child", panel, Vec2(0, 0), Vec2(0.5f, 1), Vec2(0, 0), Vec2(0, 0));
  expectRect(rect(child), 80, 270, 100, 100);  // left half of a 200 x 100 px panel
  panel->setLocalScale(Vec3(2, 1, 1));         // about the panel's centre pivot
  expectRect(rect(panel), -20, 270, 400, 100);
  expectRect(rect(child), -20, 270, 200, 100);
}

TEST_F(UiFixture, HorizontalLayoutPlacesChildrenAndCountsScaledWidths) {
  // A 600-unit row (300 px) with three 100-unit children, 20 units apart, 10 units of left padding.
  Object* row = node("Row", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(600, 100));
  auto* g = row->add<HorizontalLayoutGroup>();
  g->spacing = 20;
  g->padding = Vec4(10, 0, 0, 0);
  g->childForceExpandWidth = false;
  Object* kids[3];
  for (int i = 0; i < 3; ++i)
    kids[i] = node("Kid", row, Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(100, 100));
  const float left = 30;  // row's left edge in pixels
  EXPECT_NEAR(rect(kids[0]).x, left + 5, 1e-3f);
  EXPECT_NEAR(rect(kids[1]).x, left + 5 + 60, 1e-3f);
  EXPECT_NEAR(rect(kids[2]).x, left + 5 + 120, 1e-3f);

  // The middle child widens by half: with childScaleWidth the next one moves along by 25 px.
  kids[1]->setLocalScale(Vec3(1.5f, 1, 1));
  g->setChildScaleWidth(true);
  EXPECT_NEAR(rect(kids[1]).x, left + 5 + 60, 1e-3f);  // scaled footprint starts where it did
  EXPECT_NEAR(rect(kids[1]).w, 75, 1e-3f);
  EXPECT_NEAR(rect(kids[2]).x, left + 5 + 60 + 75 + 10, 1e-3f);
  // Without it the scale is ignored by the row: the child overlaps its neighbour instead.
  g->setChildScaleWidth(false);
  EXPECT_NEAR(rect(kids[2]).x, left + 5 + 120, 1e-3f);

  // Force-expand shares the spare width between the slots; inactive children take no slot.
  kids[1]->setLocalScale(Vec3(1, 1, 1));
  kids[2]->setActive(false);
  g->childForceExpandWidth = true;
  // Spare: 590 - 200 - 20 = 370 units, 185 per slot; children sit at their slot's left.
  EXPECT_NEAR(rect(kids[1]).x, left + 5 + 0.5f * (100 + 185 + 20), 1e-3f);
}

TEST_F(UiFixture, SliderPartsFollowItsValue) {
  Object* s = node("Slider", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(400, 40));
  Object* fill = node("Fill", s, Vec2(0, 0), Vec2(1, 1), Vec2(0, 0), Vec2(0, 0));
  auto* sl = s->add<Slider>();
  sl->fillRect = Ref<Object>(fill);
  sl->minValue = 0;
  sl->maxValue = 10;
  sl->setValue(2.5f);
  EXPECT_NEAR(rect(fill).w, 50, 1e-3f);  // a quarter of 200 px
}

TEST_F(UiFixture, TapReachesTheTopMostControlAndSelectsIt) {
  int below = 0, above = 0;
  Object* b1 = button("Below", nullptr, Vec2(0, 0), Vec2(200, 200), &below);
  Object* b2 =
      button("Above", nullptr, Vec2(50, 0), Vec2(200, 200), &above);  // later sibling: drawn on top
  // Overlap at the centre-right: the later button takes it.
  EXPECT_EQ(tap(200, 320), b2);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(app_->shared<UiState>().selected.get(), b2);
  // Left part only the first one covers.
  EXPECT_EQ(tap(140, 320), b1);
  EXPECT_EQ(below, 1);
  // Outside everything: nothing.
  EXPECT_EQ(tap(5, 5), nullptr);
}

TEST_F(UiFixture, LabelsPassTapsToTheirButtonAndTargetsWithoutControlsBlock) {
  int clicks = 0;
  Object* b = button("Play", nullptr, Vec2(0, 0), Vec2(200, 100), &clicks);
  Object* label = app_->world().create("Label", b);  // no rectangle: fills the button
  label->add<Text>()->text = "Play";
  EXPECT_EQ(tap(180, 320), b);
  EXPECT_EQ(clicks, 1);

  // A full-screen cover over it swallows taps while it is a raycast target and shown.
  Object* cover = node("Cover", nullptr, Vec2(0, 0), Vec2(1, 1), Vec2(0, 0), Vec2(0, 0));
  auto* img = cover->add<Image>();
  EXPECT_EQ(tap(180, 320), nullptr);
  img->raycastTarget = false;
  EXPECT_EQ(tap(180, 320), b);
  img->raycastTarget = true;
  cover->setActive(false);
  EXPECT_EQ(tap(180, 320), b);
  EXPECT_EQ(clicks, 3);

  // A disabled button still takes the tap (it is on top) but does not click.
  b->get<Button>()->interactable = false;
  EXPECT_EQ(tap(180, 320), b);
  EXPECT_EQ(clicks, 3);
}

TEST_F(UiFixture, HigherSortingCanvasIsOnTopWhateverTheOrderMade) {
  int low = 0, high = 0;
  // Made after the main canvas, but sorted below it.
  Object* under = app_->world().create("Under");
  under->add<Canvas>()->sortingOrder = -1;
  Object* hb = app_->world().create("UnderButton", under);
  hb->add<RectTransform>()->sizeDelta = Vec2(200, 200);
  hb->add<Image>();
  hb->add<Button>()->onClick.addListener([&] { ++low; });
  Object* top = button("Top", nullptr, Vec2(0, 0), Vec2(200, 200), &high);
  EXPECT_EQ(tap(180, 320), top);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
}

TEST_F(UiFixture, TappingSliderAndToggleChangesTheirValue) {
  Object* s = node("Slider", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0, 0), Vec2(400, 40));
  s->add<Image>();
  auto* sl = s->add<Slider>();
  float seen = -1;
  sl->onValueChanged.addListener([&] { seen = sl->value; });
  tap(80 + 150, 320);  // three quarters along its 200 px
  EXPECT_NEAR(sl->value, 0.75f, 1e-4f);
  EXPECT_NEAR(seen, 0.75f, 1e-4f);

  Object* t = node("Toggle", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0, 200), Vec2(100, 100));
  t->add<Image>();
  auto* tg = t->add<Toggle>();
  tg->isOn = false;
  tap(180, 420);
  EXPECT_TRUE(tg->isOn);
}

}  // namespace
}  // namespace gz::test
