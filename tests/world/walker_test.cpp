// The walker: walking where the head looks once the countdown has ended, the mission
// indicator and its key chain, the day's chest, and silence when sound is off.
#include "world/gadgets.h"
#include "world/island_fixture.h"

namespace gz::test {
namespace {

using Walker = WalkerWorld;

float horizontal(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(Walker, StandsThroughTheCountdownThenWalksWhereTheHeadLooks) {
  lookAlong(Vec3(1, 0, 1));
  runFor(4.9);
  EXPECT_FALSE(walker->AllowMove);
  EXPECT_LT(horizontal(player->position(), Vec3(0)), 1e-3f) << "only falls before the end";
  runFor(0.5);
  ASSERT_TRUE(walker->AllowMove) << "the countdown of five seconds has ended";
  const Vec3 from = player->position();
  runFor(1);
  const Vec3 d = player->position() - from;
  EXPECT_NEAR(horizontal(player->position(), from), walker->Speed, 0.5f);
  EXPECT_NEAR(d.x, d.z, 0.05f) << "along the head's heading";
  // The body turns with the head's heading only.
  head->setRotation(euler(Vec3(40, 30, 0)));
  frames(1);
  EXPECT_NEAR(body->eulerAnglesWorld().y, 30, 0.01f);
  EXPECT_NEAR(body->eulerAnglesWorld().x, 0, 0.01f);
}

TEST_F(Walker, LookingStraightDownOnTheGroundStaysPut) {
  runFor(5.5);
  lookAlong(Vec3(0, -1, 0));
  const Vec3 from = player->position();
  runFor(1);
  EXPECT_LT(distance(player->position(), from), 0.01f);
  // With gravity off and standing, nothing moves at all.
  walker->Gravity = false;
  walker->AllowMove = false;
  player->setPosition(from + Vec3(0, 2, 0));
  runFor(0.5);
  EXPECT_NEAR(player->position().y, from.y + 2, 1e-4f);
}

TEST_F(Walker, TheIndicatorHidesNearTheTargetAndNeverLeadsBackToAKeyTaken) {
  frames(1);
  EXPECT_TRUE(indicator->activeSelf());
  EXPECT_GT(dot(indicator->forward(), Vec3(1, 0, 0)), 0.99f) << "points at the first key";
  player->setPosition(Vec3(25, 0.95f, 0));  // 5 from the first key
  frames(1);
  EXPECT_FALSE(indicator->activeSelf()) << "within IndicatorGap";

  touch(*keys[1]);  // out of turn
  EXPECT_EQ(walker->MissionIndex, 0) << "the current target is still to be taken";
  EXPECT_TRUE(indicator->activeSelf()) << "a pickup shows it again";
  EXPECT_FALSE(keys[1]->object().activeSelf());
  touch(*keys[0]);
  EXPECT_EQ(walker->MissionIndex, 2) << "past the key taken out of turn, to the chest";
  EXPECT_EQ(wenmoorState(*app).Keys, 2);
  player->setPosition(Vec3(0, 0.95f, 0));
  frames(1);
  EXPECT_GT(dot(indicator->forward(), Vec3(0, 0, -1)), 0.99f) << "at the chest";

  indicator->setActive(false);
  walker->AllowIndicator();
  EXPECT_TRUE(indicator->activeSelf());
}

TEST_F(Walker, AChainEndingInAKeyWrapsToTheFirstTargetNotReachedThenTheArrowGoes) {
  walker->Missions = {Ref<Object>(chestObj), Ref<Object>(&keys[0]->object()),
                      Ref<Object>(&keys[1]->object())};
  walker->MissionIndex = 1;
  frames(1);
  touch(*keys[0]);
  EXPECT_EQ(walker->MissionIndex, 2);
  touch(*keys[1]);
  EXPECT_EQ(walker->MissionIndex, 0) << "back to the first target";
  walker->ReachMission(0);
  EXPECT_FALSE(indicator->activeSelf()) << "nothing left to point at";
  walker->AllowIndicator();
  frames(1);
  EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(Walker, KeysLastAsLongAsTheAppAndANewAppStartsWithNone) {
  frames(1);
  touch(*keys[0]);
  touch(*keys[1]);
  ASSERT_EQ(wenmoorState(*app).Keys, 2);
  // Another island in the same app still counts them.
  ASSERT_EQ(app->scenes().loadNow("Wenmoor6"), "");
  frames(2);
  EXPECT_EQ(wenmoorState(*app).Keys, 2);
  // A fresh app (as the soak makes one per scene in one process) has picked nothing.
  boot();
  ASSERT_EQ(app->scenes().loadNow("Wenmoor6"), "");
  frames(2);
  EXPECT_EQ(wenmoorState(*app).Keys, 0);
  auto* vault = at<DoorController>("Game/Vault");
  ASSERT_NE(vault, nullptr);
  vault->DoorExecution();
  frames(1);
  EXPECT_EQ(vault->animator->state, "Missing") << "a three-key door stays shut without keys";
}

TEST_F(Walker, TheChestPaysFiftyGemsOnceADay) {
  frames(1);
  const int before = game->GetGem();
  const std::string key = walker->chestKey();
  EXPECT_EQ(key, "5/14/2026_chest") << "the platform's short date";
  touch(*chest);
  EXPECT_EQ(game->GetGem(), before + 50);
  EXPECT_EQ(storedInt(key), 420);
  EXPECT_EQ(storedInt(saved::GEMS), before + 50 + 420) << "saved at once";
  frames(1);
  EXPECT_EQ(animator->state, "Opening");
  touch(*chest);
  EXPECT_EQ(game->GetGem(), before + 50) << "the second touch of the day pays nothing";

  // Again the same day: the chest shows open at once and pays nothing.
  app->prefs().flush();
  boot(Date{2026, 5, 14});
  build();
  frames(2);
  EXPECT_EQ(animator->state, "Open");
  const int again = game->GetGem();
  EXPECT_EQ(again, before + 50);
  touch(*chest);
  EXPECT_EQ(game->GetGem(), again);

  // The next day it pays again.
  boot(Date{2026, 5, 15});
  build();
  frames(2);
  EXPECT_EQ(animator->state, "Closed");
  touch(*chest);
  EXPECT_EQ(game->GetGem(), again + 50);
}

TEST_F(Walker, WithSoundOffTheListenerIsSwitchedOff) {
  frames(1);
  EXPECT_TRUE(ears->enabled());
  app->prefs().setInt(saved::SOUND_SETTINGS, 1);
  app->prefs().flush();
  boot();
  build();
  frames(1);
  EXPECT_FALSE(ears->enabled());
}

TEST_F(Walker, TheRunStopControlStopsAndRestartsIt) {
  World& w = app->world();
  w.beginConstruct();
  auto* toggle = w.create("RunStop")->add<WenmoorUiElement>();
  toggle->PC = walker;
  toggle->ProgressSpeed = 0.5f;
  w.endConstruct();
  walker->Speed = 7;
  frames(1);
  toggle->OnTriggerEnter(*chest);
  runFor(2.05);
  EXPECT_FLOAT_EQ(walker->Speed, 0);
  toggle->OnTriggerEnter(*chest);
  runFor(2.05);
  EXPECT_FLOAT_EQ(walker->Speed, 7) << "the speed it had when the control started";

  // A glance that leaves before the fill completes changes nothing, then or later.
  toggle->OnTriggerEnter(*chest);
  runFor(1.5);
  toggle->OnTriggerExit(*chest);
  runFor(2);
  EXPECT_FLOAT_EQ(walker->Speed, 7);
  EXPECT_FALSE(toggle->AllowProgress);

  // Stopped behind the control's back (a reset, say): one full look walks again.
  walker->Speed = 0;
  toggle->OnTriggerEnter(*chest);
  runFor(2.05);
  EXPECT_FLOAT_EQ(walker->Speed, 7) << "goes by what the player does now";
  EXPECT_TRUE(toggle->State);
}

}  // namespace
}  // namespace gz::test
