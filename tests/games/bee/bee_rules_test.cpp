// The bee game's rules, one at a time, in a world built in code: the chase and its range, the
// one bee that ends it for all, hits, the best score, the travel with its steady fall, the
// bullet pool, the continue and the two small helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bee_fixture.h"
#include "engine/core/object.h"
#include "games/bee/bee_props.h"
#include "shared/bullet.h"
#include "support/assets.h"

namespace gz::test {
namespace {

// Gives the cosine of the angle between the bee's forward and the line to the target: 1 means it
// looks straight at it, and above 0.9999 it is less than one degree off.
float facing(const Object& bee, const Vec3& target) {
  return dot(bee.forward(), normalizeSafe(target - bee.position()));
}

// The range is exclusive: at exactly 50 a bee only turns, at 49.9 it comes on. Half a second at
// speed 3 brings that one to 48.4 and the one at 5 to 3.5.
TEST_F(BeeWorld, OnlyBeesNearerThanFiftyChaseButEveryBeeFacesThePlayer) {
  struct Case {
    float distance;
    bool approaches;
  } cases[] = {{50.0f, false}, {60.0f, false}, {49.9f, true}, {5.0f, true}};
  std::vector<GTenBee*> placed;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each bee on its own bearing, looking away from the player.
    const float a = float(i) * 1.5f;
    // The sine and cosine make a unit vector, so each bee stands exactly its case's distance from
    // the start, and the 1.5 radian steps keep the bees apart.
    placed.push_back(addBee(kStart + Vec3(std::sin(a), 0, std::cos(a)) * cases[i].distance, 3));
  }
  startPlaying();
  pc->AllowMove = false;  // the flyer keeps its place (in open air, only the fall)
  // With travel and fall both off the player stays at kStart, so distances measured from there are
  // distances to the player.
  pc->Gravity = false;
  frames(30);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].distance);
    const Object& b = placed[i]->object();
    const float now = length(b.position() - kStart);
    if (cases[i].approaches)
      EXPECT_NEAR(now, cases[i].distance - 3 * 0.5f, 1e-3f) << "Speed x frame time, every frame";
    else
      EXPECT_FLOAT_EQ(now, cases[i].distance);
    EXPECT_GT(facing(b, kStart), 0.9999f);
  }
}

TEST_F(BeeWorld, BeesWaitForTheSwitchAndTheGameStartsItWithOrWithoutAPlayer) {
  GTenBee* b = addBee(kStart + Vec3(0, 0, 10));
  // beesMove() hands out the switch itself, so it can be set by hand before the first frame runs
  // the scene start that must clear it.
  beesMove() = true;  // left on by an earlier visit of the scene
  frames(1);
  EXPECT_FALSE(beesMove()) << "a new visit starts with the bees still";
  const Vec3 at = b->object().position();
  frames(10);
  EXPECT_EQ(b->object().position(), at);

  // Empties the controller's reference only; the flyer still exists, so pc can show that it was
  // left alone.
  gc->Player = {};
  gc->StartGame();
  EXPECT_TRUE(beesMove());
  EXPECT_FALSE(pc->AllowMove) << "no player set: only the bees are released";
  gc->Player = pc;
  gc->StartGame();
  EXPECT_TRUE(pc->AllowMove);
  EXPECT_TRUE(body->enabled());
}

TEST_F(BeeWorld, OneBeeReachingThePlayerStopsEveryBeeAndEndsTheGame) {
  // At speed 60 a frame's step is about 1 unit, more than the 0.55 to go, so a step that is not
  // cut short would carry the bee through the player.
  GTenBee* close = addBee(kStart + Vec3(0, 0, 0.55f), 60);
  // Well inside the chase range of 50, so only the shared switch can keep this bee from coming.
  GTenBee* far = addBee(kStart + Vec3(0, 0, -10), 3);
  startPlaying();
  pc->Gravity = false;
  pc->AllowMove = false;
  frames(1);
  ASSERT_FALSE(beesMove());
  EXPECT_EQ(close->object().position(), kStart) << "moved up to the player, never past";
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_TRUE(pointer->activeSelf());
  EXPECT_FALSE(body->enabled());
  EXPECT_EQ(player->position(), kOverPlace);
  EXPECT_NEAR(player->eulerAnglesWorld().y, 90, 1e-3f);
  const std::vector<std::string>& log = app->log().lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Over"), log.end());

  // Taken after the catch, because the far bee may already have moved in that same frame,
  // depending on which bee was updated first.
  const Vec3 farAt = far->object().position();
  // Travel and fall are switched back on so that the disabled body alone is what holds the flyer
  // in place.
  pc->AllowMove = true;
  pc->Gravity = true;
  frames(20);
  EXPECT_EQ(far->object().position(), farAt) << "the other bees stay where they stopped";
  EXPECT_EQ(player->position(), kOverPlace) << "the body is off: no travel, no fall";
}

TEST_F(BeeWorld, AShotBeeIsThrownIntoItsRangesWithANewSpeedAndScores) {
  GTenBee* b = addBee(kStart + Vec3(0, 0, 20));
  b->MinMaxSpeed = Vec2(2, 6);
  b->X = Vec2(-10, -5);
  b->Y = Vec2(40, 41);
  b->Z = Vec2(300, 320);
  startPlaying();
  strike(*b, "enemy");
  EXPECT_EQ(pc->Score, 0) << "only bullets hit";
  // The ranges are world positions, not offsets from where the bee was hit: offsets would add up
  // over twenty strikes and carry it out of the box.
  for (int i = 1; i <= 20; ++i) {
    strike(*b);
    const Vec3 p = b->object().position();
    EXPECT_TRUE(p.x >= -10 && p.x <= -5 && p.y >= 40 && p.y <= 41 && p.z >= 300 && p.z <= 320)
        << p.x << " " << p.y << " " << p.z;
    EXPECT_TRUE(b->Speed >= 2 && b->Speed <= 6) << b->Speed;
    EXPECT_EQ(pc->Score, i);
  }
  EXPECT_EQ(pc->ScoreViewer->text, "20");
  EXPECT_TRUE(b->object().activeSelf()) << "a bee is never removed";
}

// The new speed is the draw plus score times SpeedPerPoint, held to TopSpeed but never below the
// draw. With a draw of 2 and 0.5 a point, score 4 gives 4, score 100 would give 52 and is held to
// 8, and a top of 1 still leaves 2.
TEST_F(BeeWorld, AShotBeeComesBackQuickerTheHigherTheScoreUpToItsTop) {
  struct Case {
    int score;
    float perPoint, top, speed;
  } cases[] = {
      {50, 0, 1e9f, 2},   // no gain: the plain draw
      {0, 0.5f, 8, 2},    // no score yet
      {4, 0.5f, 8, 4},    // gains with the score
      {100, 0.5f, 8, 8},  // up to the top
      {4, 0.5f, 1, 2},    // a top below the draw never slows it
  };
  GTenBee* b = addBee(kStart + Vec3(0, 0, 20), 2);
  startPlaying();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.score);
    b->SpeedPerPoint = k.perPoint;
    b->TopSpeed = k.top;
    // The speed is worked out from the score before this hit is counted: 4 points give 2 + 4 * 0.5
    // = 4, not the 4.5 that 5 points would give.
    pc->Score = k.score;
    strike(*b);
    EXPECT_FLOAT_EQ(b->Speed, k.speed);
    EXPECT_EQ(pc->Score, k.score + 1);
  }
}

// The body does not slide round a bee in its way: flown into, the bee reaches it.
TEST_F(BeeWorld, ABeeFlownIntoReachesTheFlyer) {
  // Speed 0 keeps the bee where it is, so only the flyer's own travel can close the gap.
  GTenBee* b = addBee(kStart + Vec3(0, 0, 5), 0);
  startPlaying();
  pc->Gravity = false;
  pc->RateOfFire = 0;  // holds fire: the gun would throw the bee away
  // Stops at the catch, which clears the switch; the limit of 90 frames ends the loop if the flyer
  // gets past.
  for (int i = 0; i < 90 && beesMove(); ++i) frames(1);
  EXPECT_FALSE(beesMove()) << "flew past at " << player->position().z;
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_EQ(b->object().position(), kStart + Vec3(0, 0, 5)) << "the bee did not come to it";
}

TEST_F(BeeWorld, TheBestScoreIsStoredOnlyWhenBeatenAndAtOnce) {
  struct Case {
    int saved, score, best;
  } cases[] = {{0, 0, 0}, {5, 5, 5}, {5, 3, 5}, {5, 6, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.score);
    app->prefs().setInt("G_10_High_Score", k.saved);
    pc->HighScore = k.saved;  // as read at scene start
    pc->Score = k.score;
    pc->GameOver();
    EXPECT_EQ(pc->GameOverScore->text, std::to_string(k.score));
    EXPECT_EQ(pc->GameOverHighScore->text, std::to_string(k.best));
    EXPECT_EQ(app->prefs().getInt("G_10_High_Score"), k.best);
  }
  // The better score is on disk already: the next process sees it.
  app.reset();
  // The new app uses the same test directory and so opens the same store; the 6 was left there by
  // the last case.
  AppOptions o = dir.appOptionsWithShippedAssets();
  EXPECT_EQ(makeApp(o)->prefs().getInt("G_10_High_Score"), 6);
}

TEST_F(BeeWorld, TheBestScoreIsReadAtSceneStart) {
  // Stored before the first frame, since that frame runs the scene start that reads it.
  app->prefs().setInt("G_10_High_Score", 12);
  frames(1);
  EXPECT_EQ(pc->HighScore, 12);
  EXPECT_EQ(pc->StartPoint, kStart);
}

// The velocity is the look direction times Speed, plus a constant 9.81 downwards. A pitch of -90
// looks straight up, so at Speed 10 the flyer still climbs, but at only 0.19 a second.
TEST_F(BeeWorld, TravelFollowsTheLookWithASteadyFall) {
  const float speed = 10;
  struct Case {
    const char* what;
    Quat look;
    bool allowMove, gravity, bodyOn;
    Vec3 velocity;
  } cases[] = {
      {"straight up climbs at Speed - 9.81", euler(-90, 0, 0), true, true, true,
       Vec3(0, speed - 9.81f, 0)},
      {"level: forward and the fall", euler(0, 0, 0), true, true, true, Vec3(0, -9.81f, speed)},
      {"straight down dives faster", euler(90, 0, 0), true, true, true, Vec3(0, -speed - 9.81f, 0)},
      {"no fall", euler(-90, 0, 0), true, false, true, Vec3(0, speed, 0)},
      {"stopped: the fall only", euler(0, 0, 0), false, true, true, Vec3(0, -9.81f, 0)},
      {"stopped, no fall", euler(0, 0, 0), false, false, true, Vec3(0)},
      {"body off", euler(0, 0, 0), true, true, false, Vec3(0)},
  };
  begin();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Every case starts again from kStart, so the displacement below belongs to that case alone.
    player->setPosition(kStart);
    cam->setRotation(k.look);
    pc->Speed = speed;
    pc->AllowMove = k.allowMove;
    pc->Gravity = k.gravity;
    body->setEnabled(k.bodyOn);
    frames(60);
    // Sixty frames make one second, so this is the mean velocity. A fall that gathered speed from
    // rest would average only about 5 here, not 9.81.
    const Vec3 v = (player->position() - kStart) / float(60 * kDt);
    EXPECT_NEAR(v.x, k.velocity.x, 1e-2f);
    EXPECT_NEAR(v.y, k.velocity.y, 1e-2f) << "a constant speed, not an acceleration";
    EXPECT_NEAR(v.z, k.velocity.z, 1e-2f);
  }
}

TEST_F(BeeWorld, TheGunHolderTurnsToTheHeadingOnly) {
  begin();
  // Pitch and roll are given as well as heading, to show that the holder drops both and takes only
  // the yaw.
  cam->setRotation(euler(-35, 40, 10));
  frames(1);
  const Vec3 e = holder->eulerAnglesWorld();
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_NEAR(e.y, cam->eulerAnglesWorld().y, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
}

TEST_F(BeeWorld, TwentyFiveBulletsExistAndTheTwentySixthShotReusesTheOldest) {
  begin();
  ASSERT_EQ(pc->Bullets.size(), 25u) << "made at scene start";
  pc->AllowMove = false;
  pc->Gravity = false;
  pc->RateOfFire = 60;
  // Keep the gun firing without a target (and without the ray that would find none).
  auto fire = [&] {
    // The ray timer is set far back so that no gaze ray comes due and clears shoot, and the shot
    // timer is set so that a shot is due in this very frame: one call, one bullet.
    pc->raytimer = -1e6f;
    pc->shoot = true;
    pc->timer = 1;
    app->frame(kDt);
  };
  Object* oldest = pc->Bullets.at(0);
  for (int i = 0; i < 25; ++i) fire();
  // The gun rests while the first bullet flies on for three frames; otherwise finding it at a
  // muzzle would not prove that it was fired again.
  pc->shoot = false;
  frames(3);
  const Vec3 flown = oldest->position();
  fire();
  EXPECT_LT(length(oldest->position() - pc->BulletPoints[0]->position()), 0.3f)
      << "back at a muzzle from " << flown.x << " " << flown.y << " " << flown.z;
  for (int i = 0; i < 30; ++i) fire();
  int live = 0;
  // Counts through the whole world and not through pc->Bullets, so a bullet made outside the pool
  // would show up too.
  for (Object* r : app->world().roots()) {
    std::vector<GOneBulletController*> found;
    r->getAllInChildren(found, true);
    live += int(found.size());
  }
  EXPECT_EQ(live, 25);
}

TEST_F(BeeWorld, TheGazeRayAimsTheGunAtABeeAndFires) {
  GTenBee* b = addBee(kStart + Vec3(0, 20, 60));
  startPlaying();
  pc->AllowMove = false;
  pc->Gravity = false;
  cam->setRotation(lookRotation(b->object().position() - cam->position()));
  // At 60 frames a second a ray is due every 20 frames, so 25 are sure to include one, both here
  // and after the turn away.
  frames(25);  // one ray a third of a second
  EXPECT_TRUE(pc->shoot);
  const Vec3 toBee = normalizeSafe(b->object().position() - pc->MachineGun->position());
  // Measured from the gun's own place, not the camera's: the gun must point at the bee itself, not
  // just parallel to the gaze.
  EXPECT_GT(dot(pc->MachineGun->forward(), toBee), 0.999f);
  cam->setRotation(euler(0, 180, 0));
  frames(25);
  EXPECT_FALSE(pc->shoot);
}

// Stored gems sit on a base of 420, and GetGem gives what lies above it: 425 reads as 5, and
// paying leaves 420, which reads as 0. Four gems, none or a negative count buy nothing and leave
// the menu up.
TEST_F(BeeWorld, AContinueCostsFiveGemsAndKeepsTheScore) {
  struct Case {
    int gems;
    bool resumes;
  } cases[] = {{4, false}, {5, true}, {0, false}, {-3, false}};
  begin();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gems);
    pc->StartGame();
    // Set after StartGame, which puts the score back to 0.
    pc->Score = 7;
    pc->GameOver();
    // GameOver is called directly here, with no bee making the catch, so the switch is cleared by
    // hand; a paid continue must turn it on again.
    beesMove() = false;
    gc->Gems = 420 + k.gems;
    pc->ResumeGame();
    EXPECT_EQ(gc->GetGem(), k.resumes ? k.gems - 5 : k.gems);
    EXPECT_EQ(menu->activeSelf(), !k.resumes);
    EXPECT_EQ(pointer->activeSelf(), !k.resumes);
    EXPECT_EQ(body->enabled(), k.resumes);
    EXPECT_EQ(beesMove(), k.resumes);
    EXPECT_EQ(player->position(), k.resumes ? kStart : kOverPlace);
    EXPECT_EQ(pc->Score, 7);
    if (k.resumes) {
      EXPECT_EQ(pc->ScoreViewer->text, "7");
    }
  }
  // Only the case with 5 gems paid, and it wrote 425 - 5; the later cases change Gems in memory
  // but store nothing.
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420) << "the charge is stored";
}

TEST_F(BeeWorld, PlayAgainStartsFromNothingAndResetStopsTheTravel) {
  begin();
  pc->StartGame();
  pc->Score = 4;
  pc->GameOver();
  pc->StartGame();
  EXPECT_EQ(pc->Score, 0);
  EXPECT_EQ(pc->ScoreViewer->text, "0");
  EXPECT_EQ(player->position(), kStart);
  EXPECT_TRUE(body->enabled());
  EXPECT_TRUE(pc->AllowMove);
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_FALSE(pointer->activeSelf());

  frames(30);
  pc->ResetGame();
  EXPECT_EQ(player->position(), kStart);
  EXPECT_TRUE(body->enabled());
  EXPECT_EQ(pc->Speed, 0);
  // Without the fall, forward travel is the only thing left that could move the flyer, so the
  // position can be compared exactly.
  pc->Gravity = false;
  frames(30);
  EXPECT_EQ(player->position(), kStart) << "no forward travel after a reset";
}

class BeeProps : public BeeWorld {};

TEST_F(BeeProps, APoserTakesOneOfThreePosesAndSwaysWithinItsReach) {
  World& w = app->world();
  w.beginConstruct();
  Object* parent = w.create("Flyer");
  Object* model = w.create("Model", parent);
  EnemyPoser* p = model->add<EnemyPoser>();
  p->Height = 2;
  p->SideReach = 0.5f;
  w.endConstruct();
  int seen[3] = {};
  for (int i = 0; i < 60; ++i) {
    // A pose is chosen each time the model is enabled, so switching it off and on draws a new one.
    model->setActive(false);
    model->setActive(true);
    const Vec3 at = model->localPosition();
    EXPECT_FLOAT_EQ(at.y, 2);
    EXPECT_FLOAT_EQ(at.z, 0);
    if (at.x == 0) ++seen[0];
    if (at.x == -0.5f) ++seen[1];
    if (at.x == 0.5f) ++seen[2];
    EXPECT_TRUE(p->Speed >= 0.5f && p->Speed <= 1.5f) << p->Speed;
  }
  // Each pose is matched exactly, so a sum of 60 means that no draw fell anywhere between the
  // three places.
  EXPECT_EQ(seen[0] + seen[1] + seen[2], 60);
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

  const float still = model->localPosition().x;
  frames(10);
  EXPECT_EQ(model->localPosition().x, still) << "still, unless Dynamic";
  p->Dynamic = true;
  bool left = false, right = false;
  // Ten seconds are enough even at the slowest speed of 0.5, where crossing the full width of 1
  // takes two seconds.
  for (int i = 0; i < 600; ++i) {
    frames(1);
    const float x = model->localPosition().x;
    // The turn may come one step late, so the model can pass its reach by one frame's travel at
    // the top speed of 1.5, about 0.025.
    EXPECT_LE(std::fabs(x), 0.5f + 1.5f * kDt + 1e-5f);
    left = left || p->Direction < 0;
    right = right || p->Direction > 0;
  }
  EXPECT_TRUE(left && right) << "turns at each end of its reach";
}

TEST_F(BeeProps, TheTestTurnerTurnsOnAOrD) {
  World& w = app->world();
  w.beginConstruct();
  Object* o = w.create("Turner");
  o->add<GTTestCamera>()->power = 2;
  w.endConstruct();
  struct Case {
    bool a, d;
    // Degrees per frame, not per second: power 2 over five frames turns 10 degrees. With both keys
    // down A wins; they do not cancel out.
    float perFrame;
  } cases[] = {{true, false, -2}, {false, true, 2}, {true, true, -2}, {false, false, 0}};
  for (const Case& k : cases) {
    o->setRotation(euler(0, 0, 0));
    app->input().setKey("a", k.a);
    app->input().setKey("d", k.d);
    frames(5);
    // deltaAngle gives a signed difference, so a left turn reads as -10 and not as 350.
    EXPECT_NEAR(deltaAngle(0, o->eulerAnglesWorld().y), 5 * k.perFrame, 1e-3f);
  }
}

}  // namespace
}  // namespace gz::test
