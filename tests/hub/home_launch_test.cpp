// Game launch: the open-with dialog, the card's cover, the loaders and their timing, the
// variant flag, and a launch that fails.
#include <functional>

#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

// Plays a game launch from the hub with taps and frames, then checks the home controller's fields,
// the scene objects and the active scene. A card opens the open-with dialog, the choice made there
// sets the master's SDK value, and a timed load follows; the island entry skips the dialog. The
// setup leaves the hub open with the bonus dialog hidden, because a card tapped under a modal
// dialog is ignored. The parameterised fixture reuses that setup to run one load test per kind of
// launch.
class HomeLaunch : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    launch(day(2024, 3, 7));
    returnToHub();
    find(kBonus)->setActive(false);
  }
  static std::string card(const std::string& idx) {
    return "Canvas/HomePage/Panels/Games/List/Card" + idx;
  }
  Image* cover(const std::string& cardPath) { return find(cardPath + "/Cover")->get<Image>(); }
  /// Runs frames until the active scene is no longer the hub; returns the seconds it took.
  double secondsUntilSceneChange(double limit = 5) {
    // The limit counts engine time, so a scene that never changes ends the loop after about 5 s,
    // well above the bound the variant test accepts.
    const double start = app->time().time;
    while (app->scenes().activeSceneName() == "Home" && app->time().time - start < limit)
      app->frame(1.0f / 60);
    return app->time().time - start;
  }
};

TEST_F(HomeLaunch, ACardOpensTheDialogWithItsCoverAndTheGemHint) {
  struct Case {
    const char* idx;
    // The cases go from shown to hidden and back, so a hint left over from the card before would
    // fail at card 4 or at card 10.
    bool gemHint;
  } cases[] = {{"1", true}, {"3", true}, {"4", false}, {"5", false}, {"10", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tap(card(c.idx) + "/Play")) << c.idx;
    HomeController& h = home();
    EXPECT_TRUE(shown(kOpenWith));
    EXPECT_TRUE(h.IsGameLoading);
    EXPECT_EQ(h.SceneName, c.idx);
    EXPECT_EQ(h.Cover.get(), cover(card(c.idx)));
    EXPECT_TRUE(cover(card(c.idx))->enabled());
    EXPECT_EQ(find("Canvas/OpenWithDialog/Panel/GemHint")->activeSelf(), c.gemHint) << c.idx;
    ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Cancel"));
    EXPECT_FALSE(shown(kOpenWith));
    EXPECT_FALSE(h.IsGameLoading);
    EXPECT_FALSE(cover(card(c.idx))->enabled());
  }
}

TEST_F(HomeLaunch, APopularCardLeavesTheGemHintAsItWas) {
  const std::string hint = "Canvas/OpenWithDialog/Panel/GemHint";
  const std::string popular = "Canvas/HomePage/Panels/Games/Popular/Popular7";
  ASSERT_TRUE(tap(popular));
  EXPECT_FALSE(find(hint)->activeSelf()) << "the scene starts it hidden";
  EXPECT_EQ(home().Cover.get(), cover(popular)) << "the cover is the popular card's own child";
  EXPECT_EQ(home().SceneName, "7");
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Cancel"));
  // Card 3 switches the hint on and Cancel does not switch it off, so it is still on when the
  // popular card opens the dialog again.
  ASSERT_TRUE(tap(card("3") + "/Play"));
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Cancel"));
  ASSERT_TRUE(tap(popular));
  EXPECT_TRUE(find(hint)->activeSelf()) << "as card 3 left it";
}

TEST_F(HomeLaunch, ASecondCardWhileTheDialogIsOpenIsIgnored) {
  ASSERT_TRUE(tap(card("3") + "/Play"));
  // The tap is delivered and returns true even though the launch is dropped, so only the fields
  // below can tell.
  ASSERT_TRUE(tap(card("6") + "/Play"));
  EXPECT_EQ(home().SceneName, "3");
  EXPECT_EQ(home().Cover.get(), cover(card("3")));
  EXPECT_FALSE(cover(card("6"))->enabled());
}

struct VariantCase {
  const char* name;
  const char* choice;  // control in the dialog, or empty for the island entry
  const char* scene;
  int sdk;
};

class HomeVariant : public HomeLaunch, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(HomeVariant, LoadsTheNamedSceneWithItsFlagAndTurnsToLandscape) {
  const VariantCase& c = GetParam();
  AllMaster* m = master();
  // 7 is neither 0 nor 1, so the cases that expect 0 prove that the launch wrote the value.
  m->SDK = 7;
  if (std::string(c.choice).empty()) {
    // The island's button sits on panel 1, which is hidden until it is selected.
    home().OnNavigation(1);
    ASSERT_TRUE(tap("Canvas/HomePage/Panels/Islands/Wenmoors/Island1/Play"));
  } else {
    ASSERT_TRUE(tap(card("3") + "/Play"));
    ASSERT_TRUE(tap(std::string("Canvas/OpenWithDialog/Panel/") + c.choice));
  }
  EXPECT_EQ(m->SDK, c.sdk);
  const double took = secondsUntilSceneChange();
  EXPECT_EQ(app->scenes().activeSceneName(), c.scene);
  // A load that is ready at once still waits for the first read at 0.3 s plus one second.
  EXPECT_GE(took, 1.3 - 1e-6);
  // Three frames of slack at 60 per second put the upper bound at 1.35 s.
  EXPECT_LT(took, 1.3 + 3.0 / 60);
  EXPECT_EQ(app->screen().orientation, Orientation::LandscapeLeft);
  EXPECT_EQ(master(), m) << "the master survives the load";
  EXPECT_EQ(m->SDK, c.sdk);
}

INSTANTIATE_TEST_SUITE_P(Home, HomeVariant,
                         ::testing::Values(VariantCase{"Flat", "Phone", "3.1", 1},
                                           VariantCase{"Stereo", "Headset", "3", 0},
                                           VariantCase{"Island", "", "Wenmoor1", 0}),
                         [](const ::testing::TestParamInfo<VariantCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(HomeLaunch, TheCoverFillsWhileTheDialogIsOpenAndShrinksAsTheSceneLoads) {
  ASSERT_TRUE(tap(card("3") + "/Play"));
  Image* c = cover(card("3"));
  c->fillAmount = 0;
  frames(6);  // 0.1 s at 3 per second
  EXPECT_NEAR(c->fillAmount, 0.3f, 1e-3);
  frames(60);
  EXPECT_FLOAT_EQ(c->fillAmount, 1);
  EXPECT_EQ(c->type, Image::Type::Filled);
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Phone"));
  while (home().LoadTarget == 0 && app->time().time < 10) frames(1);
  EXPECT_FLOAT_EQ(home().LoadTarget, 0.9f) << "a finished load withholding activation reads 0.9";
  const float before = c->fillAmount;
  frames(6);
  EXPECT_NEAR(c->fillAmount, before - 0.3f, 1e-3);
  // Together with the 6 frames before, this is 0.6 s, short of the one second wait before the
  // scene changes, so the cover still exists. At 3 per second the fill would pass zero, but it
  // stops at 1 - 0.9 = 0.1.
  frames(30);
  EXPECT_NEAR(c->fillAmount, 0.1f, 1e-3);
}

TEST_F(HomeLaunch, AChoiceMadeTwiceLoadsOnce) {
  ASSERT_TRUE(tap(card("3") + "/Play"));
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Phone"));
  // Phone means SDK 1 and scene 3.1, Headset means SDK 0 and scene 3, so a second choice that got
  // through would show in both checks.
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Headset"));
  EXPECT_EQ(master()->SDK, 1);
  secondsUntilSceneChange();
  EXPECT_EQ(app->scenes().activeSceneName(), "3.1");
}

// A game whose scenes are missing (or broken) must not lock the hub: the launch ends with a
// logged error naming the scene and every card works again.
TEST_F(HomeLaunch, AFailedLoadIsLoggedAndLeavesTheHubUsable) {
  struct Case {
    const char* what;
    std::function<void()> start;
    const char* scene;
    std::string card;
  } cases[] = {
      {"missing flat scene",
       [&] {
         tap(card("6") + "/Play");
         tap("Canvas/OpenWithDialog/Panel/Phone");
       },
       "6.1", card("6")},
      {"missing stereo scene",
       [&] {
         tap(card("8") + "/Play");
         tap("Canvas/OpenWithDialog/Panel/Headset");
       },
       "8", card("8")},
      {"missing island", [&] { tap("Canvas/HomePage/Panels/Islands/Wenmoors/Island1/Play"); },
       "Wenmoor1", ""},
      {"broken scene file", [&] { home().OpenWenmoor("Broken"); }, "Broken", ""},
  };
  for (Case& c : cases) {
    if (std::string(c.scene) == "Wenmoor1") {
      // Make the island's scene go missing for this case.
      std::filesystem::remove(dir.file("scenes/Wenmoor1.json"));
      home().OnNavigation(1);
    }
    c.start();
    // A good load needs at least 1.3 s, so still being on Home after one second proves little by
    // itself. The logged error and the cleared loading flag are what show that the launch has
    // ended.
    runFor(1.0);
    HomeController& h = home();
    EXPECT_EQ(app->scenes().activeSceneName(), "Home") << c.what;
    // The quotes make the name match exactly, and the names differ between cases, so an earlier
    // case's error cannot pass for this one.
    EXPECT_TRUE(logged(std::string("cannot load scene \"") + c.scene + "\"")) << c.what;
    EXPECT_FALSE(h.IsGameLoading) << c.what;
    EXPECT_FALSE(shown(kOpenWith)) << c.what;
    if (!c.card.empty()) {
      EXPECT_FALSE(cover(c.card)->enabled()) << c.what;
    }
    // Card 3 is on panel 0, while the island case has left panel 1 shown.
    home().OnNavigation(0);
    ASSERT_TRUE(tap(card("3") + "/Play"));
    EXPECT_TRUE(shown(kOpenWith)) << "after " << c.what << " the next card works";
    ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Cancel"));
  }
}

}  // namespace
}  // namespace gz::test
