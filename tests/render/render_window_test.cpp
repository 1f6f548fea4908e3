// The desktop window (needs a display: CI runs the tests under xvfb-run) and the offscreen
// tour of every scene (needs only EGL).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "render/render_fixture.h"

namespace gz::test {
namespace {

/// Plays a few frames, saves a value and a screenshot of the window's own frame, then quits.
class QuitAfterFrames : public Component {
 public:
  int frames = 5;
  std::string shot;
  void Update() override {
    // Decrements before testing, so frames = 5 returns on four updates and acts on the fifth; a
    // starting value of 1 or less acts on the first.
    if (--frames > 0) return;
    app().prefs().setInt("window_test", 420);
    std::string error;
    // An empty shot means no picture is wanted. A failed one is logged and the quit below still
    // happens, so the window loop does not run on.
    if (!shot.empty() && !writeScreenshot(app(), shot, error)) app().log().error(error);
    app().application().quit();
  }
  // These names are the keys by which the scene JSON sets the two members.
  static void reflect(ClassBuilder<QuitAfterFrames>& c) {
    c.field("frames", &QuitAfterFrames::frames).field("shot", &QuitAfterFrames::shot);
  }
};

// SHOT is a placeholder that each test replaces before writing the scene to disk. The
// QuitAfterFrames type must be registered with the app before the scene is loaded.
const char* kScene = R"({"objects": [
  {"name": "Cam", "position": [0, 1, -5], "components": [{"type": "Camera", "clearFlags": "SolidColor",
    "clearColor": "#204060"}]},
  {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Cube", "color": "#ff8000"}]},
  {"name": "Quit", "components": [{"type": "QuitAfterFrames", "frames": 5, "shot": "SHOT"}]}
]})";

bool exists(const std::string& p) {
  // An empty file counts as missing, so a picture that was created but never filled in does not
  // pass.
  struct stat st;
  return stat(p.c_str(), &st) == 0 && st.st_size > 0;
}

TEST(RenderWindow, PlaysUntilTheAppQuitsAndFlushesTheStore) {
  if (!displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  TempDir dir;
  std::string scene = kScene;
  // The search is case-sensitive, so it finds the upper-case value and not the "shot" key in front
  // of it.
  scene.replace(scene.find("SHOT"), 4, dir.file("window.png"));
  dir.write("scenes/Play.json", scene);
  AppOptions o = dir.appOptions();
  o.headless = false;
  {
    // The inner scope destroys the app before the store is opened again below, so the value read
    // there has to come from the file and not from the app's memory.
    App app(o);
    app.registry().add<QuitAfterFrames, Component>("QuitAfterFrames");
    EXPECT_EQ(runWindow(app, WindowOptions{"Play"}), 0);
    EXPECT_EQ(RenderSystem::of(app), nullptr);  // the window's renderer leaves with its context
    for (const auto& l : app.log().lines()) EXPECT_EQ(l.find("error"), std::string::npos) << l;
    // The window is a phone held upright; the app sees its pixel size as the screen.
    EXPECT_LT(app.screen().width, app.screen().height);
  }
  Prefs prefs;
  ASSERT_TRUE(prefs.open(dir.file("prefs.sqlite")));
  EXPECT_EQ(prefs.getInt("window_test"), 420);
  EXPECT_TRUE(exists(dir.file("window.png")));
}

TEST(RenderWindow, UnknownFirstSceneExitsWithOne) {
  if (!displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
  TempDir dir;
  App app(dir.appOptions());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runWindow(app, WindowOptions{"NoSuchScene"}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("NoSuchScene"), std::string::npos);
}

TEST(RenderWindow, TourWritesAPictureOfEveryScene) {
  TempDir dir;
  std::string error;
  {
    // The probing app has its own scope and is gone before the app that makes the tour is created.
    App probe(dir.appOptions());
    if (!RenderSystem::createOffscreen(probe, 8, 8, error)) GTEST_SKIP() << "no GL: " << error;
  }
  std::string scene = kScene;
  // With an empty path the component takes no screenshot of its own.
  scene.replace(scene.find("SHOT"), 4, "");
  // 11 is the length of the text being replaced, quotes included. A count of 1000 puts the quit
  // off until the thousandth update, so it does not cut the tour short.
  scene.replace(scene.find("\"frames\": 5"), 11, "\"frames\": 1000");
  dir.write("scenes/A.json", scene);
  dir.write("scenes/B.json",
            R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})");
  App app(dir.appOptions());
  app.registry().add<QuitAfterFrames, Component>("QuitAfterFrames");
  ::testing::internal::CaptureStdout();
  // Each scene's picture is named after its scene file, and the name must also appear in the
  // printed output.
  EXPECT_EQ(runTour(app, dir.file("tour")), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* name : {"A.png", "B.png"}) {
    EXPECT_TRUE(exists(dir.file(std::string("tour/") + name))) << name;
    EXPECT_NE(out.find(name), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

TEST(RenderWindow, HelpLineShowsAtStartAndAgainOnF1ForAFewSeconds) {
  // Times are in seconds. A new HelpLine is visible from 0 without a call to show(), and show(30)
  // starts a fresh span of kSeconds from 30. The checks sit 0.1 either side of the end, leaving
  // the exact boundary open.
  HelpLine help;
  EXPECT_TRUE(help.visible(0));
  EXPECT_TRUE(help.visible(HelpLine::kSeconds - 0.1));
  EXPECT_FALSE(help.visible(HelpLine::kSeconds + 0.1));
  EXPECT_FALSE(help.visible(30));
  help.show(30);  // F1
  EXPECT_TRUE(help.visible(30.5));
  EXPECT_FALSE(help.visible(30 + HelpLine::kSeconds + 0.1));
}

}  // namespace
}  // namespace gz::test
