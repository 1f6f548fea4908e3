// The game controller: countdown, start, wallet, continue, restart, exit, and the difficulty
// that outlives the scene.
#include "games/shooter/shooter_fixture.h"
#include "shared/all_master.h"

namespace gz::test {
namespace {

// Adds the pages and texts that the base world leaves unset. The tests call the controller's
// button methods directly instead of gazing at buttons, then read the result from active flags,
// texts, prefs and the difficulty.
class ShooterFlow : public ShooterWorld {
 protected:
  void SetUp() override {
    ShooterWorld::SetUp();
    World& w = app->world();
    w.beginConstruct();
    // Each pair holds the address of a reference in the controller, so one loop both creates the
    // page and assigns it.
    for (auto [ref, name] : {std::pair{&game->Menu, "Menu"},
                             {&game->WaitingPage, "Waiting"},
                             {&game->MaskPage, "Mask"},
                             {&game->BlackCover, "Black"},
                             {&game->Loader, "Loader"}}) {
      *ref = w.create(name);
    }
    // WaitingPage alone stays on, as the page the countdown has to replace with the menu.
    game->Menu->setActive(false);
    game->MaskPage->setActive(false);
    game->BlackCover->setActive(false);
    game->Loader->setActive(false);
    pointer->setActive(false);
    game->StartTimerLeft = w.create("Timer")->add<Text>();
    game->GemViewer = w.create("Gems")->add<Text>();
    game->fps = w.create("Fps")->add<Text>();
    w.endConstruct();
  }
  /// Game over with gems shown gems in the wallet.
  void loseWith(int shown) {
    // The wallet is kept 420 above what the player sees: loseWith(5) stores 425.
    game->gems = shown + 420;
    difficulty().AllowSpawn = true;
    pc->GameOver();
    // Cleared by hand, so that a true seen later can only come from ResumeLevel or RestartLevel.
    difficulty().AllowSpawn = false;
  }
};

TEST_F(ShooterFlow, TheCountdownShowsItsDigitsThenTheMenu) {
  // Each time is a wait since the previous row, so the digits are read at 0.5, 1.5, 2.5, 3.5, 4.5
  // and 5.1 s. The last falls in the short stretch where the black cover is up but the menu is
  // not; the next 0.3 s ends it.
  const std::pair<double, const char*> steps[] = {{0.5, "5"}, {1.0, "4"}, {1.0, "3"},
                                                  {1.0, "2"}, {1.0, "1"}, {0.6, "0"}};
  for (auto [dt, digit] : steps) {
    runFor(dt);
    EXPECT_EQ(game->StartTimerLeft->text, digit);
  }
  EXPECT_TRUE(game->BlackCover->activeSelf());
  EXPECT_FALSE(game->Menu->activeSelf());
  runFor(0.3);
  EXPECT_FALSE(game->ShowStartTimer);
  EXPECT_TRUE(game->Menu->activeSelf());
  EXPECT_TRUE(pointer->activeSelf());
  EXPECT_FALSE(game->WaitingPage->activeSelf());
  EXPECT_TRUE(game->Loader->activeSelf()) << "no master says flat: the stereo session starts";
  EXPECT_FALSE(game->MaskPage->activeSelf());
  EXPECT_FALSE(difficulty().AllowSpawn) << "spawning waits for the start button";

  game->StartGame();
  EXPECT_TRUE(difficulty().AllowSpawn);
  EXPECT_FALSE(game->Menu->activeSelf());
  EXPECT_FALSE(pointer->activeSelf());
}

TEST_F(ShooterFlow, TheWalletShowsStoredMinus420AndANeverWrittenOneIsEmpty) {
  struct Case {
    int stored, storedAfter;
    const char* shown;
  };
  // A stored 0 is rewritten as 420 and shows "0"; 433 shows 433 - 420 = 13; 400 is neither raised
  // nor clamped, so it shows -20.
  for (const Case k : {Case{0, 420, "0"}, Case{433, 433, "13"}, Case{400, 400, "-20"}}) {
    app->prefs().setInt("G_2_GMS", k.stored);
    // Run again for each case, because Start is what reads the stored value into the viewer.
    game->Start();
    EXPECT_EQ(game->GemViewer->text, k.shown);
    EXPECT_EQ(app->prefs().getInt("G_2_GMS"), k.storedAfter);
  }
}

TEST_F(ShooterFlow, ContinueCostsFiveGemsAndKeepsTheRun) {
  for (int i = 0; i < 12; ++i) spawner->Spawn();
  game->Kill = 12;
  // Read after the spawns, since spawning is what raises the speed.
  const float speed = difficulty().EnemySpeed;
  // One gem below the price: the refusal must leave the wallet at 424 and the panel up.
  loseWith(4);
  game->ResumeLevel();
  EXPECT_TRUE(gameOver->activeSelf()) << "four gems are not enough";
  EXPECT_FALSE(difficulty().AllowSpawn);
  EXPECT_EQ(game->gems, 424);

  // Exactly the price is enough: 425 - 5 leaves 420, shown as "0" and written to the prefs.
  loseWith(5);
  game->ResumeLevel();
  EXPECT_FALSE(gameOver->activeSelf());
  EXPECT_FALSE(pointer->activeSelf());
  EXPECT_TRUE(gun->activeSelf());
  EXPECT_TRUE(difficulty().AllowSpawn);
  EXPECT_EQ(game->gems, 420);
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420);
  EXPECT_EQ(game->GemViewer->text, "0");
  EXPECT_EQ(game->Kill, 12);
  EXPECT_EQ(difficulty().EnemySpeed, speed);
  // The counter starts at 1, so twelve spawns make 13, and the continue leaves it there.
  EXPECT_EQ(spawner->EnemyCounter, 13);
}

TEST_F(ShooterFlow, RestartStartsTheDifficultyAndKillsAgainButNotTheSpawner) {
  // Enough spawns to move the difficulty off its starting values and to go past the twenty cached
  // enemies.
  for (int i = 0; i < 30; ++i) spawner->Spawn();
  game->Kill = 30;
  loseWith(0);
  game->RestartLevel();
  EXPECT_EQ(difficulty().EnemySpeed, 5);
  EXPECT_EQ(difficulty().EnemyHealth, 1);
  EXPECT_EQ(difficulty().SpawnDelay, 3);
  EXPECT_TRUE(difficulty().AllowSpawn);
  EXPECT_EQ(game->Kill, 0);
  EXPECT_EQ(pc->ScoreLive->text, "0");
  EXPECT_FALSE(gameOver->activeSelf());
  EXPECT_TRUE(gun->activeSelf());
  // 1 + 30 spawns: the restart does not wind this back, and CacheCounter stays at 20 although 30
  // were spawned.
  EXPECT_EQ(spawner->EnemyCounter, 31);
  EXPECT_EQ(spawner->CacheCounter, 20);
}

TEST_F(ShooterFlow, ExitGoesHomeInPortraitAndTheDifficultyOutlivesTheScene) {
  // Nineteen spawns reach speed 6 and health 2, against the 5 and 1 a restart sets, so values that
  // survived can be told from fresh ones.
  for (int i = 0; i < 19; ++i) spawner->Spawn();
  ASSERT_FLOAT_EQ(difficulty().EnemySpeed, 6);
  // Spawning and the orientation are both set to the opposite of what is expected, so the checks
  // prove that leaving changed them.
  difficulty().AllowSpawn = true;
  app->screen().orientation = Orientation::LandscapeLeft;
  game->ExitGame();
  frames(2);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
  EXPECT_FALSE(difficulty().AllowSpawn) << "cleared when the spawner goes";
  EXPECT_FLOAT_EQ(difficulty().EnemySpeed, 6);
  EXPECT_FLOAT_EQ(difficulty().EnemyHealth, 2);
}

TEST_F(ShooterFlow, TheFlatVariantShowsItsMaskAndLeavesOnTheBackKey) {
  World& w = app->world();
  w.beginConstruct();
  // Added before any frame runs, so the master is there when the countdown ends; SDK = 1 selects
  // the mask instead of the loader.
  w.create("Master")->add<AllMaster>()->SDK = 1;
  w.endConstruct();
  // The same 5.4 s in which the countdown test reaches its menu.
  runFor(5.4);
  EXPECT_TRUE(game->MaskPage->activeSelf());
  EXPECT_FALSE(game->Loader->activeSelf());
  app->input().setKey("escape", true);
  frames(2);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
}

}  // namespace
}  // namespace gz::test
