// The walker's rules: walk to a drawn viewpoint, stay ViewTime there, draw again; the stay
// timer runs only at the destination; footsteps and music follow the sound setting. And the
// controller's own countdown with its hand-over at zero.
#include <set>

#include "games/walk/walk_fixture.h"

namespace gz::test {
namespace {

// The walker starts at the origin, so these lie 8, 10 and 9 m from it on different sides. Bounds
// in the tests below, such as more than 7 m to go at the start, rest on kA being 8 m out.
const Vec3 kA(8, 0, 0), kB(-8, 0, 6), kC(0, 0, -9);

TEST_F(WalkWorld, WithOneViewpointTheWalkerStaysStartingANewStayEveryViewTime) {
  build({kA});
  startWalk();
  EXPECT_TRUE(pc->GameRunning);
  EXPECT_GT(agent->remainingDistance(), 7.0f) << "sent there at once";
  ASSERT_TRUE(untilArrived());
  EXPECT_LT(distance(player->position(), kA), 0.3f);
  // Three stays: each ends with a fresh draw of the same point, standing where it is.
  for (int stay = 0; stay < 3; ++stay) {
    // Each pass runs 1.5 + 0.55 = 2.05 s. With a stay of 2 s the timer ends the passes at about
    // 0.05, 0.10 and 0.15, so the 0.2 bound holds for three stays but leaves no room for many
    // more.
    SCOPED_TRACE(stay);
    runFor(1.5);
    EXPECT_GT(pc->viewTimer, 1.4f);
    runFor(0.55);
    EXPECT_LT(pc->viewTimer, 0.2f) << "a new stay began";
    EXPECT_EQ(agent->remainingDistance(), 0);
    EXPECT_LT(distance(player->position(), kA), 0.3f);
  }
}

TEST_F(WalkWorld, TheStayTimerRunsOnlyAtTheDestinationAndIsNotResetOnArrival) {
  build({kA});
  pc->ViewTime = 3;
  startWalk();
  // Set after startWalk, so that the start cannot overwrite it. With ViewTime at 3 this leaves one
  // second of the stay.
  pc->viewTimer = 2;  // left over from an earlier stay
  runFor(1);
  ASSERT_GT(agent->remainingDistance(), 0);
  EXPECT_FLOAT_EQ(pc->viewTimer, 2) << "walking does not count";
  ASSERT_TRUE(untilArrived());
  // Only the second left of the stay remains.
  runFor(0.9);
  // 2 + 0.9 = 2.9 shows that the timer went on from its old value; a reset on arrival would give
  // about 0.9. Another 0.2 s passes 3 and starts the timer again near 0.1.
  EXPECT_GT(pc->viewTimer, 2.8f);
  runFor(0.2);
  EXPECT_LT(pc->viewTimer, 0.2f);
}

TEST_F(WalkWorld, EveryViewpointComesUpAndTheWalkerGoesOnAfterEachStay) {
  build({kA, kB, kC});
  // Short stays let many draws fit into the loop's limit of 240 s of game time.
  pc->ViewTime = 0.2f;
  startWalk();
  std::set<int> visited;
  int stays = 0;
  for (int frame = 0; frame < 60 * 240 && (visited.size() < 3 || stays < 8); ++frame) {
    // A stay is counted on the frame where the distance drops to zero. A draw that leaves the
    // walker where it stands keeps the distance at zero and adds nothing.
    const bool before = agent->remainingDistance() == 0;
    app->frame(1.0f / 60);
    if (!before && agent->remainingDistance() == 0) {
      ++stays;
      // The viewpoints are many metres apart, so the half-metre tolerance matches one of them at
      // most.
      for (int i = 0; i < 3; ++i)
        if (distance(player->position(), pc->Points[size_t(i)]->position()) < 0.5f)
          visited.insert(i);
    }
  }
  EXPECT_EQ(visited.size(), 3u);
  EXPECT_GE(stays, 8);
}

TEST_F(WalkWorld, AtAViewpointTheWalkerTurnsToItsViewAndTheStayRunsAsBefore) {
  build({kA});
  // The view is opposite to the direction of arrival, the longest turn there is: at 180 degrees a
  // second it takes about 1 s of the 1.5 s run below.
  const Quat view = lookRotation(Vec3(-1, 0, 0));  // looking back along the way it came
  pc->Points[0]->setRotation(view);
  pc->TurnSpeed = 180;
  startWalk();
  ASSERT_TRUE(untilArrived());
  const Vec3 came = player->forward();
  EXPECT_GT(dot(came, Vec3(1, 0, 0)), 0.9f) << "it arrives facing the way it walked";
  runFor(1.5);
  const Vec3 now = player->forward(), wanted = view * kForward;
  EXPECT_GT(dot(now, wanted), 0.99f) << "turned to the view within the stay";
  // The timer has counted the whole 1.5 s, so turning neither holds it back nor restarts it.
  EXPECT_NEAR(pc->viewTimer, 1.5f, 0.05f);
  EXPECT_LT(distance(player->position(), kA), 0.3f);
}

TEST_F(WalkWorld, WithoutViewpointsTheWalkerStandsAndNothingBreaks) {
  build({});
  startWalk();
  runFor(5);
  EXPECT_TRUE(pc->GameRunning);
  // With nothing to draw the game still counts as running, but the agent is given no path.
  EXPECT_FALSE(agent->hasPath());
  EXPECT_LT(length(Vec3(player->position().x, 0, player->position().z)), 0.01f);
}

TEST_F(WalkWorld, FootstepsSoundWhileWalkingOnlyAndMusicPlaysWithSoundOn) {
  struct Case {
    int sound;
    bool heard;
  };
  // A stored sound value of 0 means on and 1 means off.
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.sound);
    build({kA}, 1, c.sound);
    // Long enough that no new draw falls into the 3 s of standing checked at the end.
    pc->ViewTime = 100;
    runFor(0.1);
    EXPECT_EQ(music->isPlaying(), c.heard);
    startWalk();
    ASSERT_TRUE(untilArrived());
    const int steps = footsteps->playCount;
    // About 8 m at 0.75 m a step.
    if (c.heard) {
      // 8 / 0.75 is about 10.7 steps; the bounds leave room for how the walk begins and ends.
      EXPECT_GE(steps, 8);
      EXPECT_LE(steps, 12);
    } else {
      EXPECT_EQ(steps, 0);
    }
    runFor(3);
    EXPECT_EQ(footsteps->playCount, steps) << "standing makes no steps";
  }
}

TEST_F(WalkWorld, TheCountdownShowsItsDigitsThenHandsOverAndTheWalkBegins) {
  build({kA}, 1);
  // The samples fall at 0.5, 1.5, 2.5, 3.5 and 4.5 s, the middle of each digit, away from the
  // changes. The digit is the time left rounded up: 4.5 s left shows 5.
  const std::pair<double, const char*> steps[] = {
      {0.5, "5"}, {1.0, "4"}, {1.0, "3"}, {1.0, "2"}, {1.0, "1"}};
  for (auto [dt, digit] : steps) {
    runFor(dt);
    EXPECT_EQ(game->StartTimerLeft->text, digit);
    EXPECT_FALSE(game->BlackCover->activeSelf());
  }
  runFor(0.6);  // t = -0.1
  EXPECT_EQ(game->StartTimerLeft->text, "0");
  EXPECT_TRUE(game->BlackCover->activeSelf());
  EXPECT_TRUE(game->WaitingPage->activeSelf());
  EXPECT_FALSE(pc->GameRunning);
  runFor(0.2);  // t = -0.3: over
  EXPECT_FALSE(game->ShowStartTimer);
  EXPECT_FALSE(game->WaitingPage->activeSelf());
  EXPECT_TRUE(game->MaskPage->activeSelf()) << "flat variant";
  EXPECT_FALSE(game->Loader->activeSelf());
  EXPECT_TRUE(pc->GameRunning);
  EXPECT_GT(agent->remainingDistance(), 0);
}

TEST_F(WalkWorld, TheStereoVariantStartsTheSessionAtTheEndOfTheCountdown) {
  build({kA}, 0);
  // At 5.2 s the countdown stands at -0.2 and is not yet over; at 5.4 s it is.
  runFor(5.2);
  EXPECT_FALSE(game->Loader->activeSelf());
  runFor(0.2);
  EXPECT_TRUE(game->Loader->activeSelf());
  EXPECT_FALSE(game->MaskPage->activeSelf());
  EXPECT_TRUE(pc->GameRunning);
}

TEST_F(WalkWorld, TheFrameRateLabelCountsTheFramesOfEachSecond) {
  build({kA});
  // 8 * 0.125 is exactly one second in binary floating point, as is 2 * 0.5 below, so no rounding
  // moves a frame into the next second.
  frames(8, 0.125f);
  EXPECT_EQ(game->fps->text, "8 fps");
  frames(1, 0.5f);
  EXPECT_EQ(game->fps->text, "8 fps") << "not a whole second yet";
  frames(1, 0.5f);
  EXPECT_EQ(game->fps->text, "2 fps");
}

}  // namespace
}  // namespace gz::test
