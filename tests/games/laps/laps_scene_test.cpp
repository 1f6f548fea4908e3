// The car laps game from its real scene files: the lobby after the first countdown, a lap's
// countdown with the banner and its ride, a new lap chosen during a ride, the way back to the
// lobby, sound off, the back key, and the road from the hub's card and back.
#include "engine/audio/audio.h"
#include "framework/framework_fixture.h"
#include "games/laps/laps.h"
#include "hub/home_controller.h"
#include "shared/saved_keys.h"
#include "support/assets.h"

namespace gz::test {
namespace {

// Each test builds its own app, steps the game clock by hand and reads the scene's objects by
// path, so a check sees the state the last frame left. Laps are chosen by calling the controller
// directly instead of gazing at a control. Timing carries the tests: the scene opens with a
// countdown of about five seconds and StartLap begins another, so a wait of 5.4 s ends just past
// one. A scene must be loaded before the ride, hum, yaw or banner helpers are used, because they
// dereference what they find.
class LapsScene : public FrameworkFixture {
 protected:
  /// A fresh app and store, the phone held upright.
  void fresh() {
    // The old app goes first, so two apps never share the scratch folder when a test opens a scene
    // more than once.
    app.reset();
    AppOptions o = dir.appOptionsWithShippedAssets();
    // A fixed day keeps anything that depends on the date the same on every run.
    o.today = Date{2026, 12, 23};
    app = makeApp(o);
    app->input().attitude = kUpright;
  }
  /// Opens scene on a fresh store; soundOff writes the hub's sound switch first.
  void open(const std::string& scene, bool soundOff = false) {
    fresh();
    // Here 1 means off. It is stored before the load, so the scene starts with the switch already
    // set.
    if (soundOff) app->prefs().setInt(saved::SOUND_SETTINGS, 1);
    ASSERT_EQ(app->scenes().loadNow(scene), "");
    gc = find("CarLaps")->get<GFourGameController>();
    ASSERT_NE(gc, nullptr);
  }
  // until takes an absolute game time; this waits s seconds from now, whatever the clock shows.
  void runFor(double s) { until(app->time().time + s); }
  std::string rideState() { return find("CarLaps/Car")->get<Animator>()->state; }
  AudioSource& hum() { return *find("CarLaps/Car")->get<AudioSource>(); }
  float holderYaw() {
    const Vec3 e = find("CarLaps/Player/CamHolder")->localEulerAngles();
    // Folds the yaw into 0 to 360, so a half turn reported as -180 reads as 180, just as +180 does
    // (540 mod 360).
    return std::fmod(e.y + 360.0f, 360.0f);
  }
  bool lapShown(int i) { return shown("CarLaps/Laps/GFourLap" + std::to_string(i)); }
  /// Flat banner; the stereo scene uses the one ahead of the car.
  TextMesh& banner() { return *find("CarLaps/Car/Rig/BannerBehind")->get<TextMesh>(); }

  // Belongs to the loaded scene, so it has to be fetched again after every load.
  GFourGameController* gc = nullptr;
};

TEST_F(LapsScene, FirstCountdownOpensTheLobby) {
  open("4.1");
  app->frame(1.0f / 60);
  EXPECT_FALSE(shown("CarLaps/Player/CamHolder/FlatHead/Rig/GazePointer"))
      << "no choosing during the countdown";
  until(5.4);
  EXPECT_TRUE(shown("CarLaps/Player/CamHolder/FlatHead/Rig/GazePointer"));
  EXPECT_TRUE(shown("CarLaps/Lobby"));
  EXPECT_FALSE(shown("CarLaps/Car/Rig"));
  EXPECT_FALSE(gc->isStartLap);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(lapShown(i)) << i;
  EXPECT_FALSE(find("CarLaps/Car/Rig/BannerBehind")->activeSelf()) << "no banner the first time";
  EXPECT_EQ(rideState(), "Parked");
  EXPECT_FALSE(hum().playing);
  // The camera sits on the lobby's seat.
  EXPECT_LT(distance(find("CarLaps/Player")->position(), find("CarLaps/Lobby/Seat")->position()),
            1e-3f);
}

TEST_F(LapsScene, ALapCountsDownWithTheBannerThenRidesItsOwnRoad) {
  open("4.1");
  until(5.4);
  gc->StartLap(1);
  app->frame(1.0f / 60);
  EXPECT_FALSE(shown("CarLaps/Lobby"));
  EXPECT_TRUE(shown("CarLaps/Car/Rig"));
  EXPECT_TRUE(lapShown(1));
  EXPECT_TRUE(find("CarLaps/Car/Rig/BannerBehind")->activeSelf());
  // The banner shows the lap index as passed, not index plus one, above the seconds left.
  EXPECT_EQ(banner().text, "LEVEL 1\n5");
  EXPECT_NEAR(holderYaw(), 0, 1e-3f) << "the phone looks back at the start gate meanwhile";
  EXPECT_EQ(rideState(), "Parked");
  EXPECT_LT(distance(find("CarLaps/Player")->position(), find("CarLaps/Car/Rig/Seat")->position()),
            1e-3f);
  runFor(5.4);
  EXPECT_FALSE(find("CarLaps/Car/Rig/BannerBehind")->activeSelf());
  EXPECT_EQ(rideState(), "Lap1");
  EXPECT_NEAR(holderYaw(), 180, 1e-3f);
  EXPECT_TRUE(hum().playing);
  EXPECT_EQ(hum().clip, "engine_hum");
  runFor(4);
  // The start line is at the world origin, so the length of the position is the straight distance
  // from it. About 4.4 s of driving have passed by now.
  EXPECT_GT(length(find("CarLaps/Car")->position()), 30) << "the car has driven off";
  EXPECT_LT(distance(find("CarLaps/Player")->position(), find("CarLaps/Car/Rig/Seat")->position()),
            1e-3f)
      << "the camera rides along";
}

TEST_F(LapsScene, ANewLapDuringARideStopsTheCarAndCountsDownAgain) {
  open("4.1");
  until(5.4);
  gc->StartLap(0);
  // Five seconds of countdown and about three of riding, so the next choice falls in mid-ride.
  runFor(8);
  ASSERT_EQ(rideState(), "Lap0");
  gc->StartLap(2);
  app->frame(1.0f / 60);
  EXPECT_EQ(rideState(), "Parked");
  EXPECT_FALSE(hum().playing);
  EXPECT_LT(length(find("CarLaps/Car")->position()), 1e-3f) << "back on the start line";
  EXPECT_TRUE(lapShown(2));
  EXPECT_TRUE(lapShown(0)) << "the earlier lap's scenery stays";
  EXPECT_TRUE(gc->ShowStartTimer);
  // One frame takes about 0.017 s off a full 5 s, so a value above 4.9 shows that the timer was
  // started afresh.
  EXPECT_GT(gc->StartTimer, 4.9f);
  EXPECT_EQ(gc->LapIndex, 2);
  runFor(5.4);
  EXPECT_EQ(rideState(), "Lap2");
  EXPECT_TRUE(hum().playing);
}

TEST_F(LapsScene, BackToTheLobbyHidesOnlyTheLastLapAndRidesNothing) {
  open("4.1");
  until(5.4);
  gc->StartLap(0);
  runFor(6);
  gc->StartLap(1);  // during the ride
  runFor(1);
  gc->Home();  // during the countdown
  app->frame(1.0f / 60);
  EXPECT_TRUE(shown("CarLaps/Lobby"));
  EXPECT_FALSE(shown("CarLaps/Car/Rig"));
  EXPECT_TRUE(lapShown(0));
  EXPECT_FALSE(lapShown(1));
  EXPECT_FALSE(gc->isStartLap);
  EXPECT_TRUE(shown("CarLaps/Player/CamHolder/FlatHead/Rig/GazePointer"));
  // About 4 s of the countdown were left when Home was called, so 6 s runs well past its end.
  runFor(6);  // the countdown still ends: into the lobby, not a ride
  EXPECT_EQ(rideState(), "Parked");
  EXPECT_FALSE(hum().playing);
  EXPECT_LT(distance(find("CarLaps/Player")->position(), find("CarLaps/Lobby/Seat")->position()),
            1e-3f);
}

TEST_F(LapsScene, WithSoundOffNothingPlays) {
  open("4.1", true);
  until(5.4);
  gc->StartLap(2);
  runFor(8);
  ASSERT_EQ(rideState(), "Lap2");
  // The count also catches a hum that was started and stopped again, which the playing flag would
  // miss.
  EXPECT_EQ(hum().playCount, 0);
  EXPECT_FALSE(find("CarLaps/Music")->get<AudioSource>()->playing);
  gc->Home();
  EXPECT_EQ(hum().stopCount, 0);
}

TEST_F(LapsScene, StereoRidesLookingAheadAndLeavesTheBackKeyToTheLoader) {
  open("4");
  // Before the stereo session starts nothing handles the back key: the game stays.
  app->input().setKey("escape", true);
  runFor(1);
  app->input().setKey("escape", false);
  EXPECT_EQ(app->scenes().activeSceneName(), "4");
  until(5.4);
  EXPECT_TRUE(shown("CarLaps/Player/CamHolder/StereoHead/Rig/Loader"));
  gc->StartLap(0);
  app->frame(1.0f / 60);
  EXPECT_TRUE(find("CarLaps/Car/Rig/BannerAhead")->activeSelf());
  EXPECT_FALSE(find("CarLaps/Car/Rig/BannerBehind")->activeSelf());
  runFor(5.4);
  EXPECT_EQ(rideState(), "Lap0");
  EXPECT_NEAR(holderYaw(), 180, 1e-3f) << "never turned in the stereo variant";
  // The head looks where the car drives.
  const Vec3 ahead = find("CarLaps/Player/CamHolder/StereoHead/Rig/Head")->forward(),
             drive = find("CarLaps/Car")->forward();
  // With the height dropped, two level unit vectors pass 0.8 when they are less than about 37
  // degrees apart; a pitched head shortens its vector and makes the check stricter.
  EXPECT_GT(dot(Vec3(ahead.x, 0, ahead.z), Vec3(drive.x, 0, drive.z)), 0.8f);
}

TEST_F(LapsScene, FlatBackKeyLeadsHomeAtAnyTime) {
  // Counted from StartLap at 5.4 s: 1 s is inside the countdown, 12 s is about 7 s into the ride.
  for (double at : {1.0, 12.0}) {
    SCOPED_TRACE(at);
    open("4.1");
    until(5.4);
    gc->StartLap(1);
    until(at + 5.4);
    app->input().setKey("escape", true);
    for (int i = 0; i < 5; ++i) app->frame(1.0f / 60);
    app->input().setKey("escape", false);
    EXPECT_EQ(app->scenes().activeSceneName(), "Home");
    EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  }
}

TEST_F(LapsScene, FromTheHubCardToARideAndBack) {
  // Not open(), which expects a CarLaps object that the hub does not have.
  fresh();
  ASSERT_EQ(app->scenes().loadNow("Home"), "");
  until(0.2);
  find("Canvas/DailyBonusDialog")->setActive(false);
  find("Canvas/StartPage")->setActive(false);
  HomeController* home = find("Canvas/Home")->get<HomeController>();
  home->PlayFreeButtonAction("4");
  ASSERT_TRUE(shown("Canvas/OpenWithDialog"));
  home->LoadScene();  // the flat variant
  const double t0 = app->time().time;
  // The limit of 5 s of game time turns a load that never comes into a failed check below instead
  // of an endless loop.
  while (app->scenes().activeSceneName() == "Home" && app->time().time < t0 + 5)
    app->frame(1.0f / 60);
  ASSERT_EQ(app->scenes().activeSceneName(), "4.1");
  gc = find("CarLaps")->get<GFourGameController>();
  // The clock has run on since the hub, so the countdown is waited out from now; until(5.4) would
  // return too early.
  runFor(5.4);
  gc->StartLap(0);
  runFor(6);
  EXPECT_EQ(rideState(), "Lap0");
  app->input().setKey("escape", true);
  app->frame(1.0f / 60);
  app->input().setKey("escape", false);
  ASSERT_EQ(app->scenes().activeSceneName(), "Home");
  app->frame(1.0f / 60);
  EXPECT_TRUE(shown("Canvas/HomePage"));
}

}  // namespace
}  // namespace gz::test
