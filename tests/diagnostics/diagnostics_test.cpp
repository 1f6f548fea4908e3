// The frame-rate guard, the two readouts and the camera slider, driven by frame times.
#include "diagnostics/diagnostics.h"

#include "framework/framework_fixture.h"

namespace gz::test {
namespace {

class DiagnosticsTest : public FrameworkFixture {
 protected:
  void SetUp() override { start(1); }
  /// A guarded object with a child, which goes along with it.
  PerformancerKeeper& guard() {
    PerformancerKeeper* g = make<PerformancerKeeper>("Decor");
    make<Text>("Child", world().find("Decor"));
    return *g;
  }
  bool decorOn() { return world().find("Decor")->activeSelf(); }
};

TEST_F(DiagnosticsTest, GuardSwitchesOffAfterASlowWindowAndKeepsGoingOnAFastOne) {
  struct Case {
    float dt;
    bool kept;
  };
  // The window opens on the fifth frame; 100 frames later its 101st frame decides.
  for (const Case c : {Case{0.05f, false}, Case{1.0f / 30, true}}) {
    start(1);
    PerformancerKeeper& g = guard();
    frames(4, c.dt);
    EXPECT_EQ(g.first_three, 4);
    frames(100, c.dt);
    EXPECT_TRUE(decorOn()) << "dt " << c.dt << ": undecided until the 101st frame";
    EXPECT_EQ(g.frames, 100);
    frames(1, c.dt);
    EXPECT_EQ(decorOn(), c.kept) << "dt " << c.dt;
    EXPECT_EQ(world().find("Decor/Child")->activeInHierarchy(), c.kept);
    if (c.kept) {
      EXPECT_EQ(g.frames, 0) << "a new window begins";
    }
  }
}

TEST_F(DiagnosticsTest, GuardIgnoresAStallInTheFirstFourFramesAndNeverComesBack) {
  guard();
  frames(1, 0);
  frames(3, 10.0f);  // loading stalls before the first window
  frames(101, 1.0f / 30);
  EXPECT_TRUE(decorOn());
  // A slow window later switches it off for good, even when frames are quick again.
  frames(101, 0.05f);
  EXPECT_FALSE(decorOn());
  frames(300, 1.0f / 60);
  EXPECT_FALSE(decorOn());
}

TEST_F(DiagnosticsTest, ShowFpsFormatsTheRateOverEachIntervalOfRealTime) {
  ShowFps* s = make<ShowFps>("Fps");
  frames(1, 0);  // Start: the interval begins now, and this frame is its first
  EXPECT_EQ(s->text, "");
  // 61 frames in 1.02 s; the interval is exceeded only by the last.
  frames(59, 0.0165f);
  EXPECT_EQ(s->text, "");
  frames(1, 0.0465f);
  EXPECT_EQ(s->text, "59.80FPS");
  EXPECT_EQ(s->frames, 0);
  EXPECT_EQ(s->style.textColor, (Color{0, 0, 0, 1}));
  // Real time runs on when the game clock is paused.
  app->time().timeScale = 0;
  frames(11, 0.1f);
  EXPECT_EQ(s->text, "10.00FPS");
}

TEST_F(DiagnosticsTest, ShowFpsLabelSitsAtTheTopRight) {
  ShowFps* s = make<ShowFps>("Fps");
  frames(1, 0);
  s->text = "59.80FPS";
  frames(1, 0);
  const auto& labels = Gui::of(*app).labels(app->time().frameCount);
  ASSERT_EQ(labels.size(), 1u);
  const Gui::Label& l = labels[0];
  const float w = Gui::of(*app).calcSize("59.80FPS", s->style).x;
  EXPECT_GT(w, 0);
  EXPECT_FLOAT_EQ(l.rect.x, float(app->screen().effectiveWidth()) - w - 5);
  EXPECT_FLOAT_EQ(l.rect.y, 100);
  EXPECT_FLOAT_EQ(l.rect.w, w);
  EXPECT_FLOAT_EQ(l.rect.h, 100);
  EXPECT_EQ(Gui::of(*app).text().substr(l.begin, l.length), "59.80FPS");
}

TEST_F(DiagnosticsTest, FpststShowsTheFramesOfEachSecondOfGameTime) {
  Text* label = make<Text>("Label");
  make<fpstst>("Counter", [&](fpstst& f) { f.t = label; });
  frames(7, 0.125f);
  EXPECT_EQ(label->text, "");
  frames(1, 0.125f);
  EXPECT_EQ(label->text, "8");
  frames(2, 0.6f);
  EXPECT_EQ(label->text, "2");
}

TEST_F(DiagnosticsTest, SliderMovesTheCameraSidewaysAndShowsTheOffset) {
  Object* cam = world().create("Cam");
  cam->setLocalPosition(Vec3(0, 1.5f, -3));
  Text* label = make<Text>("Label");
  Object* o = world().create("Slide");
  world().beginConstruct();
  Slider* slider = o->add<Slider>();
  slider->minValue = -2;
  slider->maxValue = 2;
  test_move* m = o->add<test_move>();
  m->cam = cam;
  m->t = label;
  m->dis = 0.5f;
  slider->onValueChanged.addListener([m] { m->Slide(); });
  world().endConstruct();
  frames(1);
  EXPECT_FLOAT_EQ(slider->value, 0.5f);
  EXPECT_EQ(label->text, "0.50");
  EXPECT_EQ(cam->localPosition(), Vec3(0, 1.5f, -3)) << "the camera moves only on a slide";
  slider->setValue(-1.255f);
  EXPECT_FLOAT_EQ(m->dis, -1.255f);
  EXPECT_EQ(cam->localPosition(), Vec3(-1.255f, 0, 0));
  EXPECT_EQ(label->text, "-1.25");
}

}  // namespace
}  // namespace gz::test
