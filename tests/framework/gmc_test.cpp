// The game master: wallet, the countdown bands with the loading pass, and the way home.
#include "framework/gmc.h"

#include "framework/framework_fixture.h"
#include "framework/level_reporting.h"
#include "vr/card_board_loader.h"

namespace gz::test {
namespace {

/// A derived controller as the games write them: counts StartGame.
class ProbeGame : public GMC {
 public:
  int started = 0;
  // The base call sets the level up first and SkipLoad then drops the loading pass, so the first
  // countdown to run out leads to StartGame instead of a second countdown.
  void StartLevel(int level) override {
    GMC::StartLevel(level);
    SkipLoad();
  }
  void StartGame() override { ++started; }
  GZ_REFLECT(ProbeGame, GMC, started)
};

class GmcTest : public FrameworkFixture {
 protected:
  /// A game master of class T with every overlay set, in variant sdk.
  template <class T = GMC>
  T& build(int sdk) {
    // Replaces the whole app, so references and pointers from an earlier build are dead
    // afterwards. The overlays must exist before wire looks them up by path.
    scaffold(sdk);
    T* g = make<T>("Game", [&](T& m) { wire(m); });
    frames(1, 0);  // Start runs; no time passes
    return *g;
  }
  Object* overlay(const char* n, bool on) {
    Object* o = world().create(n, world().find("UI"));
    o->setActive(on);
    return o;
  }
  // WaitingScreen and GameOverUI begin shown while Mask, BlackCover and Loader begin hidden, so
  // that each switch the game master makes shows up as a change from this state.
  void scaffold(int sdk) {
    start(sdk);
    // The registry belongs to the app that start has just made, so the type is added again for
    // each build.
    app->registry().add<ProbeGame>();
    world().create("UI");
    for (const char* n : {"WaitingScreen", "GameOverUI"}) overlay(n, true);
    for (const char* n : {"Mask", "BlackCover", "Loader"}) overlay(n, false);
    world().beginConstruct();
    world().find("UI/Loader")->add<CardBoardLoader>();
    digit = overlay("Digit", true)->add<Text>();
    gems = overlay("Gems", true)->add<Text>();
    fpsText = overlay("Fps", true)->add<Text>();
    banner = overlay("Banner", true)->add<TextMesh>();
    world().endConstruct();
    gyro = make<GyroController>("Rig");
  }
  // Runs while the object is still under construction, so the references are in place before the
  // game master wakes.
  void wire(GMC& m) {
    m.WaitingScreen = world().find("UI/WaitingScreen");
    m.Mask = world().find("UI/Mask");
    m.BlackCover = world().find("UI/BlackCover");
    m.GameOverUI = world().find("UI/GameOverUI");
    m.Loader = world().find("UI/Loader");
    m.StartTimerView = digit;
    m.GemViewer = gems;
    m.fps = fpsText;
    m.MessageViewer = banner;
    m.gyroController = gyro;
    m.Level = 3;
  }
  bool on(const char* path) { return world().find(std::string("UI/") + path)->activeSelf(); }

  // These point into the current world; scaffold sets them anew on each build.
  Text *digit = nullptr, *gems = nullptr, *fpsText = nullptr;
  TextMesh* banner = nullptr;
  GyroController* gyro = nullptr;
};

// The stored number is the shown gems plus 420. Adding 3 stores 423 and cutting 10 stores 413,
// shown as -7; UpdateGem then adds one, which gives 414.
TEST_F(GmcTest, WalletStartsAtTheOffsetAndCutsWithoutABalanceCheck) {
  GMC& g = build(1);
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 420) << "an absent wallet is written as zero shown gems";
  EXPECT_EQ(g.GetGem(), 0);
  EXPECT_EQ(gems->text, "0");
  g.AddGem(3);
  EXPECT_EQ(g.GetGem(), 3);
  g.CutGem(10);
  EXPECT_EQ(g.GetGem(), -7);
  EXPECT_EQ(gems->text, "-7");
  g.UpdateGem();
  EXPECT_EQ(g.Gems, 414);
  EXPECT_EQ(prefs().getInt("G_2_GMS"), 414);
  // Written and flushed: a new process reads it.
  app.reset();
  // The scratch folder belongs to the fixture and outlives the app, so the second app opens the
  // same stored preferences.
  App& again = start(1);
  EXPECT_EQ(again.prefs().getInt("G_2_GMS"), 414);
}

TEST_F(GmcTest, StartLevelShowsTheScenesLevelInTheBanner) {
  GMC& g = build(1);
  EXPECT_FALSE(on("GameOverUI"));
  EXPECT_TRUE(g.ShowStartTimer);
  EXPECT_EQ(banner->text, "LEVEL 3\n5");
  // Spoils both values so that the zero and false checked at the end can only come from StartLevel
  // resetting them.
  g._isGameOver = true;
  g.CloseCounter = 4;
  g.StartLevel(7);
  EXPECT_EQ(banner->text, "LEVEL 3\n5") << "the argument is not shown";
  // The banner's word comes from the text table, in the player's language.
  AllMaster::master(*app)->Language = 1;
  make<GMC>("GameEs", [&](GMC& m) {
    m.MessageViewer = banner;
    m.Level = 2;
  });
  frames(1, 0);
  EXPECT_EQ(banner->text, "NIVEL 2\n5");
  EXPECT_FALSE(g._isGameOver);
  EXPECT_EQ(g.CloseCounter, 0);
}

struct Band {
  float from;  // StartTimer before the frame
  float dt;
  const char* digit;
  bool cover, recentred, waiting;
};

// The digit is the time left after the frame, rounded up: 4.2 less 0.5 leaves 3.7 and shows 4,
// while 0.1 less 0.2 leaves -0.1 and shows 0. The cover and the recentring belong to the last
// second, and the waiting screen goes only in the zero band.
TEST_F(GmcTest, CountdownBands) {
  const Band bands[] = {
      {5.0f, 0.5f, "5", false, false, true}, {4.2f, 0.5f, "4", false, false, true},
      {3.5f, 1.0f, "3", false, false, true}, {2.5f, 1.0f, "2", false, false, true},
      {1.2f, 0.5f, "1", true, true, true},   {0.1f, 0.2f, "0", false, false, false},
  };
  // A fresh build per band keeps the overlays showing the effect of that single frame, not what
  // earlier bands left behind.
  for (const Band& b : bands) {
    GMC& g = build(1);
    g.StartTimer = b.from;
    app->input().attitude =
        quat(0.5f, 0.5f, 0.5f, 0.5f);  // any heading: a reset changes calibration
    const Quat before = gyro->calibration;
    frames(1, b.dt);
    SCOPED_TRACE(b.digit);
    EXPECT_NEAR(g.StartTimer, b.from - b.dt, 1e-6);
    EXPECT_EQ(digit->text, b.digit);
    EXPECT_EQ(banner->text, std::string("LEVEL 3\n") + b.digit);
    EXPECT_EQ(on("BlackCover"), b.cover);
    EXPECT_EQ(gyro->calibration != before, b.recentred);
    EXPECT_EQ(on("WaitingScreen"), b.waiting);
  }
}

TEST_F(GmcTest, ZeroShowsTheMaskInTheFlatVariantAndTheLoaderInTheStereoVariant) {
  for (int sdk : {1, 0}) {
    GMC& g = build(sdk);
    g.ResumeRequest = true;
    // 0.1 less 0.2 leaves -0.1, inside the band between 0 and -0.3 where the zero step runs. That
    // same step clears ResumeRequest.
    g.StartTimer = 0.1f;
    frames(1, 0.2f);
    EXPECT_EQ(on("Mask"), sdk == 1) << sdk;
    EXPECT_EQ(on("Loader"), sdk == 0) << sdk;
    EXPECT_FALSE(g.ResumeRequest);
  }
}

// The frame lands at 0.8, in the band that recentres an ordinary countdown; with ResumeRequest set
// the player's calibration has to survive it.
TEST_F(GmcTest, AResumeCountdownDoesNotRecentre) {
  GMC& g = build(1);
  g.ResumeRequest = true;
  g.StartTimer = 0.9f;
  app->input().attitude = quat(0.5f, 0.5f, 0.5f, 0.5f);
  const Quat before = gyro->calibration;
  frames(1, 0.1f);
  EXPECT_EQ(digit->text, "1");
  EXPECT_EQ(gyro->calibration, before);
}

TEST_F(GmcTest, AFrameJumpingPastTheZeroBandEndsThePass) {
  // From 0.5 a 1 s frame lands at -0.5: no "0" frame, so the overlays stay as they were.
  GMC& g = build(1);
  // The pass ends at -0.3, so -0.5 is already past it. The first end only clears IsLoading and
  // restarts the timer at 5; the second finds no loading left and closes the countdown.
  g.StartTimer = 0.5f;
  frames(1, 1.0f);
  EXPECT_FALSE(g.IsLoading);
  EXPECT_FLOAT_EQ(g.StartTimer, 5) << "the loading pass starts the countdown again";
  EXPECT_TRUE(g.ShowStartTimer);
  EXPECT_TRUE(on("WaitingScreen"));
  g.StartTimer = 0.5f;
  frames(1, 1.0f);
  EXPECT_FALSE(g.ShowStartTimer);
  EXPECT_FALSE(banner->object().activeSelf());
}

// One pass runs from 5 down to -0.3, which is 5.3 s, and two take 10.6 s. Both masters have
// started before time begins to pass, so one clock measures both.
TEST_F(GmcTest, PlayStartsAfterTheLoadingPassAt10point6Seconds) {
  ProbeGame* derived = &build<ProbeGame>(1);  // derived games skip the loading pass
  // Has no overlays wired, so it leaves the banner to the derived game and serves only for its
  // timing.
  GMC* base = make<GMC>("Base");
  frames(1, 0);
  const float dt = 0.05f;
  double t = 0;
  double derivedStart = -1, baseEnd = -1;
  while (t < 12) {
    frames(1, dt);
    t += dt;
    if (derivedStart < 0 && derived->started) derivedStart = t;
    if (baseEnd < 0 && !base->ShowStartTimer) baseEnd = t;
  }
  // The end is seen at a frame boundary, so the window allows from 5.3 s to two frames later, 5.4
  // s.
  EXPECT_NEAR(derivedStart, 5.3 + dt, dt + 1e-6) << "one pass: 5.3 s";
  EXPECT_NEAR(baseEnd, 10.6 + dt, dt + 1e-6) << "a loading pass first: 10.6 s";
  // The loop runs on to 12 s, well past the start, so this also shows that StartGame is not
  // repeated in later frames.
  EXPECT_EQ(derived->started, 1);
  EXPECT_FALSE(banner->object().activeSelf());
}

TEST_F(GmcTest, SkipLoadHidesTheBannerAndSetLoadShowsIt) {
  GMC& g = build(1);
  g.SkipLoad();
  EXPECT_FALSE(banner->object().activeSelf());
  EXPECT_FALSE(g.IsLoading);
  // Cleared by hand so that the check below proves SetLoad turns the countdown on again.
  g.ShowStartTimer = false;
  g.SetLoad();
  EXPECT_TRUE(banner->object().activeSelf());
  EXPECT_FLOAT_EQ(g.StartTimer, 5);
  EXPECT_TRUE(g.ShowStartTimer);
}

TEST_F(GmcTest, FpsShowsTheFramesOfEachSecond) {
  GMC& g = build(1);
  g.c = 0;  // the start frame took no time
  // Steps of 0.125 and 0.25 add up exactly in binary floating point. Seven frames make 0.875 s and
  // show nothing; the eighth reaches 1 s and shows 8. Counting then starts afresh, so four frames
  // of 0.25 s show 4.
  frames(7, 0.125f);
  EXPECT_EQ(fpsText->text, "");
  frames(1, 0.125f);
  EXPECT_EQ(fpsText->text, "8 fps");
  frames(4, 0.25f);
  EXPECT_EQ(fpsText->text, "4 fps");
}

TEST_F(GmcTest, GoHomeStopsTheStereoSessionOnlyInTheStereoVariant) {
  for (int sdk : {0, 1}) {
    GMC& g = build(sdk);
    // Switching the loader on starts the stereo session in both variants, so a session still
    // running in the flat one shows that GoHomeScene left it alone.
    world().find("UI/Loader")->setActive(true);
    frames(1);
    StereoKit& kit = StereoKit::of(*app);
    ASSERT_TRUE(kit.running());
    // Set to landscape first so that the return to portrait is a visible change.
    app->screen().orientation = Orientation::LandscapeLeft;
    g.GoHomeScene();
    EXPECT_EQ(kit.running(), sdk == 1) << sdk;
    EXPECT_EQ(kit.initialized(), sdk == 1) << sdk;
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
    // The orientation changes within the call, but the Home scene is checked only after another
    // frame has run.
    frames(1);
    EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  }
}

}  // namespace
}  // namespace gz::test
