// The settings panel: sound and split-screen switches and the language list.
#include "hub/hub_fixture.h"

namespace gz::test {
namespace {

class HomeSettingsPanel : public HubTest {
 protected:
  static constexpr const char* kPanel = "Canvas/HomePage/Panels/Settings";
  // Prepares the stored settings and then brings up the panel. An argument left at -1 leaves its
  // key unset, as on a fresh install. The hub is not loaded by launch, because the keys must be in
  // the store before the hub's first frame. The hub is then started twice: the first start in a
  // process shows the start page, a return goes straight to the home page with the bonus dialog
  // over it, which is hidden here. A failed assertion ends this helper but not the calling test.
  void openPanel(int languageIndex = -1, int sound = -1, int vrMode = -1) {
    launch(day(2024, 3, 7), false);
    if (languageIndex >= 0) prefs().setInt("language_index", languageIndex);
    if (sound >= 0) prefs().setInt("sound_settings", sound);
    if (vrMode >= 0) prefs().setInt("VR_MODE", vrMode);
    openHub();
    returnToHub();
    find(kBonus)->setActive(false);
    ASSERT_TRUE(tap("Canvas/HomePage/BottomNav/NavSettings"));
  }
  Toggle* toggle(const std::string& rel) {
    return find(std::string(kPanel) + "/" + rel)->get<Toggle>();
  }
  HomeSettings& settings() { return *find(kPanel)->get<HomeSettings>(); }
};

TEST_F(HomeSettingsPanel, AFreshInstallShowsBothSwitchesOnAndEnglish) {
  openPanel();
  EXPECT_TRUE(toggle("Sound/SoundSwitch")->isOn);
  EXPECT_TRUE(toggle("Settings/VrModeSwitch")->isOn);
  EXPECT_TRUE(toggle("Language/List/Lang0")->isOn);
  EXPECT_TRUE(settings().VrState);
  EXPECT_TRUE(settings().IsSound);
  EXPECT_FALSE(settings().FirstApproch) << "the list's own switch-on was absorbed";
  EXPECT_EQ(master()->Language, 0);
  // Showing the panel again leaves the keys as they were.
  ASSERT_TRUE(tap("Canvas/HomePage/BottomNav/NavGames"));
  ASSERT_TRUE(tap("Canvas/HomePage/BottomNav/NavSettings"));
  // A missing key also reads as 0, so these checks hold whether the panel wrote nothing or wrote
  // the defaults.
  EXPECT_EQ(prefs().getInt("sound_settings"), 0);
  EXPECT_EQ(prefs().getInt("VR_MODE"), 0);
  EXPECT_EQ(prefs().getInt("language_index"), 0);
}

// Both switches are stored inverted: 0 is on and 1 is off. Each case starts from 1, so the first
// tap must store 0 and the second 1 again.
TEST_F(HomeSettingsPanel, TheSwitchesShowAndStoreTheSavedValues) {
  struct Case {
    const char* toggle;
    const char* key;
  } cases[] = {{"Sound/SoundSwitch", "sound_settings"}, {"Settings/VrModeSwitch", "VR_MODE"}};
  for (const Case& c : cases) {
    openPanel(-1, 1, 1);
    EXPECT_FALSE(toggle(c.toggle)->isOn) << "stored 1 shows off: " << c.key;
    EXPECT_EQ(prefs().getInt(c.key), 1) << "enabling writes nothing new";
    ASSERT_TRUE(tap(std::string(kPanel) + "/" + c.toggle));
    EXPECT_EQ(prefs().getInt(c.key), 0) << c.key;
    ASSERT_TRUE(tap(std::string(kPanel) + "/" + c.toggle));
    EXPECT_EQ(prefs().getInt(c.key), 1) << c.key;
    // A new App reads the store file with no hub loaded, so the 1 can come only from what the tap
    // saved.
    launch(day(2024, 3, 7), false);
    EXPECT_EQ(prefs().getInt(c.key), 1) << "flushed at once: " << c.key;
  }
}

TEST_F(HomeSettingsPanel, ChoosingALanguageStoresItAndRefreshesTheSections) {
  openPanel();
  EXPECT_EQ(text(std::string(kPanel) + "/Sound/Label"), "Sound");
  ASSERT_TRUE(tap(std::string(kPanel) + "/Language/List/Lang5"));
  EXPECT_EQ(master()->Language, 5);
  EXPECT_EQ(prefs().getInt("language_index"), 5);
  // Choosing one language must switch the previous one off, as the list holds a single choice.
  EXPECT_FALSE(toggle("Language/List/Lang0")->isOn);
  EXPECT_EQ(text(std::string(kPanel) + "/Sound/Label"), "Son");
  EXPECT_EQ(text(std::string(kPanel) + "/Rate/RateButton/Label"), "Noter");
  EXPECT_TRUE(shown(std::string(kPanel) + "/Rate"));
}

TEST_F(HomeSettingsPanel, AStoredLanguageIsSwitchedOnWithoutBeingRewritten) {
  openPanel(3);
  EXPECT_TRUE(toggle("Language/List/Lang3")->isOn);
  EXPECT_FALSE(toggle("Language/List/Lang0")->isOn);
  EXPECT_EQ(master()->Language, 3);
  EXPECT_EQ(text(std::string(kPanel) + "/Sound/Label"), "サウンド");
}

// A list whose current language is on already sends no echo when the panel opens; the user's
// first choice must then count.
TEST_F(HomeSettingsPanel, TheFirstChoiceCountsWhenTheListStartsOnTheCurrentLanguage) {
  launch(day(2024, 3, 7), false);
  ASSERT_EQ(app->scenes().loadNow("SettingsLanguageOn"), "");
  frames(1);
  find("Panel")->setActive(true);
  // If the panel were still waiting to absorb an echo, it would swallow this tap and the choice
  // would be lost.
  ASSERT_TRUE(tap("Panel/List/Lang1"));
  EXPECT_EQ(master()->Language, 1);
  EXPECT_EQ(prefs().getInt("language_index"), 1);
}

}  // namespace
}  // namespace gz::test
