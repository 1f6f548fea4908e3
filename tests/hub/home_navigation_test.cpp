// Bottom navigation with its highlight, the back key, rate and exit.
#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

// Checks how the hub moves between its panels and how it reacts to the back key, the exit and rate
// buttons and cards tapped under a dialog. A selection changes the shown panel at once, while the
// button highlight eases towards its new scale frame by frame, so tests that compare final scales
// run enough frames first. Key state lasts until it is released, which makes the order of key
// changes, taps and frames matter.
class HomeNavigation : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    launch(day(2024, 3, 7));
    returnToHub();
    find(kBonus)->setActive(false);
  }
  Object* button(int i) {
    // The names follow the panel indexes, so i is also the panel number and must be 0 to 3.
    static const char* kNames[] = {"NavGames", "NavIslands", "NavStore", "NavSettings"};
    return find(std::string("Canvas/HomePage/BottomNav/") + kNames[i]);
  }
  // The highlight covers a share of the remaining way on each frame and so only nears its target.
  // At 0.3 per frame, 40 frames leave about 3e-7 of a 0.5 step, far inside this margin.
  static bool near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-3f; }
};

TEST_F(HomeNavigation, StartSelectsPanelZeroAndGrowsItsButton) {
  HomeController& h = home();
  EXPECT_EQ(h.NavigationIndex, 0);
  EXPECT_EQ(h.OldNavigationIndex, 1) << "the constructor's 1 makes the first selection happen";
  EXPECT_TRUE(h.AllowTransation);
  const char* panels[] = {"Games", "Islands", "Store", "Settings"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(find(std::string("Canvas/HomePage/Panels/") + panels[i])->activeSelf(), i == 0);

  const int layoutBefore =
      find("Canvas/HomePage/BottomNav")->get<HorizontalLayoutGroup>()->layoutVersion;
  frames(40);
  EXPECT_TRUE(near(button(0)->localScale(), Vec3(1.5f, 1, 1)));
  // The child grows in y only, because it already gets its extra width from the button's own x
  // scale.
  EXPECT_TRUE(near(button(0)->child(0)->localScale(), Vec3(1, 1.5f, 1)));
  EXPECT_TRUE(near(button(1)->localScale(), Vec3(1, 1, 1)));
  EXPECT_EQ(button(0)->get<Image>()->color, h.NavigationSelectColor);
  EXPECT_EQ(button(1)->get<Image>()->color, h.NavigationIdleColor);
  EXPECT_GT(find("Canvas/HomePage/BottomNav")->get<HorizontalLayoutGroup>()->layoutVersion,
            layoutBefore)
      << "the row is laid out again while the highlight moves";
}

TEST_F(HomeNavigation, SwitchingPanelsMovesTheHighlightBack) {
  frames(40);
  ASSERT_TRUE(tap("Canvas/HomePage/BottomNav/NavStore"));
  EXPECT_TRUE(shown("Canvas/HomePage/Panels/Store"));
  EXPECT_FALSE(shown("Canvas/HomePage/Panels/Games"));
  EXPECT_EQ(home().OldNavigationIndex, 0);
  // Converges over a few frames at a factor of 0.3 per frame.
  frames(1);
  // One step from 1 towards 1.5 gives 1 + 0.3 * 0.5 = 1.15.
  EXPECT_GT(button(2)->localScale().x, 1.1f);
  EXPECT_LT(button(2)->localScale().x, 1.2f);
  frames(40);
  EXPECT_TRUE(near(button(2)->localScale(), Vec3(1.5f, 1, 1)));
  EXPECT_TRUE(near(button(0)->localScale(), Vec3(1, 1, 1)));
  EXPECT_TRUE(near(button(0)->child(0)->localScale(), Vec3(1, 1, 1)));
  EXPECT_EQ(button(0)->get<Image>()->color, home().NavigationIdleColor);
}

// After two frames a button that started at rest stands at about 1.245, not 1.5. A selection that
// took this passing scale as its base would end at the wrong size, and the error would grow with
// each tap. The long wait at the end shows that the scales come back to exactly 1 and 1.5.
TEST_F(HomeNavigation, QuickRetapsSettleEveryButtonAtItsRestOrSelectedScale) {
  // Taps two frames apart: each selection starts while the last is still moving.
  const char* names[] = {"NavGames", "NavIslands", "NavGames", "NavIslands", "NavGames"};
  for (const char* n : names) {
    ASSERT_TRUE(tap(std::string("Canvas/HomePage/BottomNav/") + n));
    frames(2);
  }
  frames(60);
  EXPECT_TRUE(near(button(0)->localScale(), Vec3(1.5f, 1, 1))) << button(0)->localScale().x;
  EXPECT_TRUE(near(button(0)->child(0)->localScale(), Vec3(1, 1.5f, 1)));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(near(button(i)->localScale(), Vec3(1))) << i;
}

TEST_F(HomeNavigation, TappingTheShownPanelsButtonChangesNothing) {
  frames(40);
  HomeController& h = home();
  // A copy, so that it keeps the value from before the tap.
  const Vec3 one = h.TargetOne;
  ASSERT_TRUE(tap("Canvas/HomePage/BottomNav/NavGames"));
  EXPECT_EQ(h.NavigationIndex, 0);
  // A re-selection would have put 0 here.
  EXPECT_EQ(h.OldNavigationIndex, 1);
  EXPECT_EQ(h.TargetOne, one) << "a re-selection would take the grown scale as its base";
  EXPECT_TRUE(shown("Canvas/HomePage/Panels/Games"));
}

TEST_F(HomeNavigation, ABadPanelIndexIsRefused) {
  home().OnNavigation(7);
  EXPECT_EQ(home().NavigationIndex, 0);
  EXPECT_TRUE(logged("no panel 7"));
}

TEST_F(HomeNavigation, TheBackKeyOnTheHomePageHoldsTheExitDialogOpen) {
  EXPECT_FALSE(shown("Canvas/ExitDialog"));
  app->input().setKey("escape", true);
  frames(1);
  EXPECT_TRUE(shown("Canvas/ExitDialog"));
  // While held it acts on every frame, even over a control that closes the dialog.
  ASSERT_TRUE(tap("Canvas/ExitDialog/Panel/Stay"));
  EXPECT_FALSE(shown("Canvas/ExitDialog"));
  frames(1);
  EXPECT_TRUE(shown("Canvas/ExitDialog"));
  // The key is released before the tap, or the next frame would open the dialog again.
  app->input().setKey("escape", false);
  ASSERT_TRUE(tap("Canvas/ExitDialog/Panel/Stay"));
  frames(2);
  EXPECT_FALSE(shown("Canvas/ExitDialog"));
}

TEST_F(HomeNavigation, ExitQuits) {
  app->input().setKey("escape", true);
  frames(1);
  app->input().setKey("escape", false);
  ASSERT_TRUE(tap("Canvas/ExitDialog/Panel/Exit"));
  EXPECT_TRUE(app->application().quitRequested());
}

TEST_F(HomeNavigation, TheBackKeyOnTheStartPageOnlyClosesThePolicy) {
  // The setup has already left the start page; a new launch brings it back.
  launch(day(2024, 3, 7));
  ASSERT_TRUE(tap("Canvas/StartPage/Texts/PrivacyPolicy/PolicyLink"));
  EXPECT_TRUE(shown("Canvas/StartPage/PolicyDialog"));
  app->input().setKey("escape", true);
  frames(1);
  EXPECT_FALSE(shown("Canvas/StartPage/PolicyDialog"));
  frames(5);  // with the policy closed the key does nothing visible
  EXPECT_FALSE(shown("Canvas/ExitDialog"));
  EXPECT_TRUE(shown(kStart));
  EXPECT_FALSE(app->application().quitRequested());
}

TEST_F(HomeNavigation, RateOpensTheStoreAppOrElseItsWebPage) {
  struct Case {
    bool storeApp;
    const char* opened;
  } cases[] = {{true, "market://details?id=com.gazehub.app"},
               {false, "https://play.google.com/store/apps/details?id=com.gazehub.app"}};
  for (const Case& c : cases) {
    // A fresh launch per case starts with no opened addresses, which the count of one below relies
    // on.
    launch(day(2024, 3, 7));
    const bool storeApp = c.storeApp;
    app->application().opener = [storeApp](const std::string& uri) {
      // Web addresses are accepted in both cases, store addresses only when the store app is
      // present. A refused address does not count as opened.
      return uri.rfind("https://", 0) == 0 || (storeApp && uri.rfind("market://", 0) == 0);
    };
    home().RateButton();
    ASSERT_EQ(app->application().openedUrls().size(), 1u) << c.storeApp;
    EXPECT_EQ(app->application().openedUrls()[0], c.opened);
    EXPECT_EQ(prefs().getInt("kjasbvd8"), 420);
  }
}

TEST_F(HomeNavigation, ACardIsIgnoredWhileAModalDialogIsShown) {
  for (const char* dialog : {"Canvas/DailyBonusDialog", "Canvas/RateDialog",
                             "Canvas/OpenWithDialog", "Canvas/ExitDialog"}) {
    // The dialog is switched on directly, with no launch under way, so IsGameLoading is false and
    // cannot be what stops the card. The visible dialog alone has to do it.
    find(dialog)->setActive(true);
    ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card3/Play"));
    ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/Popular/Popular7"));
    home().OpenWenmoor("Wenmoor1");
    EXPECT_FALSE(home().IsGameLoading) << dialog;
    EXPECT_EQ(home().SceneName, "") << dialog;
    EXPECT_FALSE(find("Canvas/HomePage/Panels/Games/List/Card3/Cover")->get<Image>()->enabled());
    // Hidden again so that the next dialog is tested on its own.
    find(dialog)->setActive(false);
  }
}

}  // namespace
}  // namespace gz::test
