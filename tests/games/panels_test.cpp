// Every game's run-over panel as it opens in front of a player who did not expect it: each
// shipped demo plays up to its loss, then the head holds still where it was. No gaze control
// may sit under (or next to) that resting gaze, nothing may fire in the seconds that follow,
// and the whole panel must fit one eye's view. GAZEHUB_PANEL_SHOTS=DIR writes each panel as it
// opens to DIR/<scene>.png, to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/demo.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/render/screenshot.h"
#include "engine/scene/scene_manager.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kGazeLayer = 5;
/// Half the view of one eye of the split screen (70 degrees high, 640 x 720 pixels), degrees.
const float kHalfHigh = 35;
const float kHalfWide = float(std::atan(std::tan(35 * kDeg2Rad) * 640 / 720) * kRad2Deg);
/// How far from the resting gaze a control's edge must stay: a head at rest still sways.
constexpr float kSway = 5;

bool isPanelLook(const InputAction& a) {
  if (a.verb != InputAction::Verb::Look || a.lookOff) return false;
  for (const char* c : {"/Continue", "/Resume", "/Restart"})
    if (a.text.find(c) != std::string::npos) return true;
  return false;
}

/// The angles (degrees right and up) of world point p from head's forward, in head space.
Vec2 anglesFrom(const Object& head, const Vec3& p) {
  const Vec3 d = inverse(head.rotation()) * (p - head.position());
  return Vec2(std::atan2(d.x, d.z) * kRad2Deg, std::atan2(d.y, d.z) * kRad2Deg);
}

/// The world corners of what o shows: its gaze volume, or its sprite.
std::vector<Vec3> cornersOf(const Object& o) {
  std::vector<Vec3> out;
  Vec2 half(0);
  Vec2 centre(0);
  if (const auto* box = o.get<BoxCollider>(); box && o.layer() == kGazeLayer) {
    half = Vec2(box->size.x, box->size.y) * 0.5f;
    centre = Vec2(box->center.x, box->center.y);
  } else if (const auto* s = o.get<SpriteRenderer>(); s && s->enabled()) {
    half = s->size * 0.5f;
    centre = Vec2((0.5f - s->pivot.x) * s->size.x, (0.5f - s->pivot.y) * s->size.y);
  } else {
    return out;
  }
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f})
      out.push_back(o.transformPoint(Vec3(centre.x + sx * half.x, centre.y + sy * half.y, 0)));
  return out;
}

void collect(const Object& o, std::vector<const Object*>& out) {
  if (!o.activeInHierarchy()) return;
  out.push_back(&o);
  for (const Object* c : o.children()) collect(*c, out);
}

struct PanelCase {
  const char* scene;
};

class GamePanels : public ::testing::TestWithParam<PanelCase> {
 protected:
  /// Loads scene and plays its demo until its run-over panel opens (the demo then looks at one
  /// of the panel's controls); sets panelPath. From a second before the loss on, a held look
  /// keeps its direction instead of following its object: a real head does not turn when the
  /// game puts the player back at the start.
  void playToTheLoss(const std::string& scene) {
    app = makeApp(dir.appOptionsWithShippedAssets());
    ASSERT_EQ(app->scenes().loadNow(scene), "");
    std::vector<InputAction> demo;
    std::string error;
    ASSERT_TRUE(loadDemo(demoPath(shippedAssets(), scene), demo, error)) << error;
    size_t cut = 0;
    while (cut < demo.size() && !isPanelLook(demo[cut])) ++cut;
    ASSERT_LT(cut, demo.size()) << "the demo loses once";
    const std::string control = demo[cut].text;
    panelPath = control.substr(0, control.rfind('/'));
    const double lossAt = demo[cut].at;
    demo.resize(cut);
    DemoPlayer player(*app, demo);
    // Panels wake with the scene and are put away in its first frames.
    while (app->time().time < 1 || (!panelShown() && app->time().time < lossAt + 15)) {
      ASSERT_TRUE(player.frame(kDt, error)) << error;
      if (app->time().time > lossAt - 1) app->input().lookObject.reset();
    }
    ASSERT_TRUE(panelShown()) << panelPath << " by " << lossAt + 15 << " s";
  }
  bool panelShown() {
    const Object* p = app->world().find(panelPath);
    return p && p->activeInHierarchy();
  }

  TempDir dir;
  std::unique_ptr<App> app;
  std::string panelPath;
  std::string error;
};

TEST_P(GamePanels, OpenOffTheRestingGazeFitOneEyeAndFireNothingByThemselves) {
  const std::string scene = GetParam().scene;
  ASSERT_NO_FATAL_FAILURE(playToTheLoss(scene));
  const int gems = app->prefs().getInt("G_2_GMS");

  const Camera* cam = Camera::main(*app);
  ASSERT_NE(cam, nullptr);
  const Object& head = cam->object();
  if (const char* shots = std::getenv("GAZEHUB_PANEL_SHOTS")) {
    app->frame(kDt);  // the panel drawn once at its place
    EXPECT_TRUE(writeScreenshot(*app, std::string(shots) + "/" + scene + ".png", error)) << error;
  }

  // Nothing of the gaze layer along the resting gaze or a sway away from it.
  for (float yaw = -kSway; yaw <= kSway; yaw += kSway / 2)
    for (float pitch = -kSway; pitch <= kSway; pitch += kSway / 2) {
      const Vec3 dir =
          head.rotation() * (angleAxis(yaw, kUp) * angleAxis(-pitch, kRight) * kForward);
      RaycastHit hit;
      const bool met = physics::raycast(*app, head.position(), dir, hit, 40, 1u << kGazeLayer,
                                        QueryTriggers::Collide);
      EXPECT_FALSE(met) << "a gaze control (" << (met ? hit.object()->name() : "") << ") at " << yaw
                        << " deg right, " << pitch << " deg up of the rest";
    }

  // Every control and plate of the panel within one eye's view of the resting head.
  std::vector<const Object*> parts;
  collect(*app->world().find(panelPath), parts);
  int counted = 0;
  for (const Object* o : parts)
    for (const Vec3& corner : cornersOf(*o)) {
      const Vec2 a = anglesFrom(head, corner);
      ++counted;
      EXPECT_LE(std::abs(a.x), kHalfWide) << o->name() << " out of the eye's width, " << scene;
      EXPECT_LE(std::abs(a.y), kHalfHigh) << o->name() << " out of the eye's height, " << scene;
    }
  EXPECT_GT(counted, 8) << "the panel's plate and controls were measured";

  // Held still for 4 s (a control fires after 3 s of gaze): the panel waits, the wallet too.
  for (int i = 0; i < 4 * 60; ++i) app->frame(kDt);
  EXPECT_TRUE(panelShown()) << "something fired by itself";
  EXPECT_EQ(app->scenes().activeSceneName(), scene);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), gems);
}

// The path runner's panel opens where the head faced in the fall; a player who turns back to
// the path finds it there, while looking down at its controls leaves it in place.
using PathRunnerPanel = GamePanels;

TEST_P(PathRunnerPanel, ComesAfterAHeadThatTurnsAway) {
  ASSERT_NO_FATAL_FAILURE(playToTheLoss(GetParam().scene));
  const Object& head = Camera::main(*app)->object();
  const Object& panel = *app->world().find(panelPath);
  auto yawToPanel = [&] { return anglesFrom(head, panel.position()).x; };
  const Quat rest = head.rotation();
  const Vec3 at = panel.position();
  app->input().lookOverride = angleAxis(-20, kRight) * rest;  // down at the controls
  for (int i = 0; i < 30; ++i) app->frame(kDt);
  EXPECT_EQ(panel.position(), at) << "within its slack the panel stays";
  app->input().lookOverride = angleAxis(100, kUp) * rest;  // back to the path, say
  for (int i = 0; i < 30; ++i) app->frame(kDt);
  EXPECT_LT(std::abs(yawToPanel()), 5) << "the panel came in front of the turned head";
  EXPECT_TRUE(panelShown());
}

INSTANTIATE_TEST_SUITE_P(EveryGame, GamePanels,
                         ::testing::Values(PanelCase{"1"}, PanelCase{"1.1"}, PanelCase{"2"},
                                           PanelCase{"2.1"}, PanelCase{"3"}, PanelCase{"3.1"},
                                           PanelCase{"6"}, PanelCase{"6.1"}, PanelCase{"7"},
                                           PanelCase{"7.1"}, PanelCase{"8"}, PanelCase{"8.1"},
                                           PanelCase{"10"}, PanelCase{"10.1"}),
                         [](const auto& info) {
                           std::string n = std::string("Scene") + info.param.scene;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

INSTANTIATE_TEST_SUITE_P(BothVariants, PathRunnerPanel,
                         ::testing::Values(PanelCase{"2"}, PanelCase{"2.1"}), [](const auto& info) {
                           return std::string(info.param.scene) == "2" ? "Stereo" : "Flat";
                         });

}  // namespace
}  // namespace gz::test
