// HomeController: the hub scene's controller. Made anew on every load of "Home"; it runs the
// start-up (first start on a device, island of the day, rate prompt, wallet, start or home
// page), the daily and extra bonus, the bottom navigation with its highlight, the dialogs and
// the back key, the language dialog and the launch of game and island scenes.
//
// Its code is split by concern: home_controller.cpp (start-up, navigation, back key, rate,
// language), home_bonus.cpp (bonuses), home_launch.cpp (play actions and scene loaders).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"
#include "hub/hub_settings.h"
#include "shared/saved_keys.h"

namespace gz {

struct AsyncLoad;

class HomeController : public Component {
 public:
  // Saved keys this class reads and writes.
  static constexpr const char* GEMS = saved::GEMS;
  static constexpr const char* OPEN = saved::OPEN;
  static constexpr const char* FIRST_OPEN = saved::FIRST_OPEN;
  static constexpr const char* DALILY = saved::DALILY;
  static constexpr const char* EXTRA = saved::EXTRA;
  static constexpr const char* RATE_STATE = saved::RATE_STATE;
  static constexpr const char* VrCamState = saved::VrCamState;

  // Pages and start-page items.
  Ref<Object> HomePage, StartPage;
  Ref<Object> PrivacyPolicy, ButtonContinue, Loading;
  // Island of the day.
  Ref<Object> WenmoorIndicator;
  std::vector<Ref<Object>> Wenmoors;  ///< the eight island entries, in rotation order
  Ref<Object> TomorrowText;
  // Wallet.
  Ref<Text> GemViewer;
  std::string date;  ///< date text of this start, kept for the life of the scene
  int PassTime = 0;  ///< game clock in whole seconds
  int Gems = 0;      ///< wallet in stored form (Wallet)
  int DAY = 0;       ///< index of today's island entry

  // Daily and extra bonus, in the dialog and on the store panel.
  Ref<Object> DailyBonusDialog;
  Ref<Object> DailyClaimButton, DailyCollected, ExtraClaimButton, ExtraCollected, ExtraBonusHint;
  Ref<Text> ExtraTimerOnDialog;
  Ref<Object> DailyClaimButtonStore, DailyCollectedStore, ExtraClaimButtonStore,
      ExtraCollectedStore;
  Ref<Text> ExtraTimerOnStore;
  int daily = 0, extra = 0;  ///< the two day keys as last read; non-zero = claimed today
  int BonusTime = 300;       ///< game-clock seconds before the extra bonus opens

  // Bottom navigation.
  std::vector<Ref<RectTransform>> BottomNavigations;
  Ref<HorizontalLayoutGroup> BottomMenuLayout;
  Color NavigationIdleColor{0.6f, 0.6f, 0.6f, 1};
  Color NavigationSelectColor{1, 1, 1, 1};
  std::vector<Ref<Object>> NavigationPanels;
  int NavigationIndex = 1;
  int OldNavigationIndex = 0;
  bool AllowTransation = false;
  Vec3 TargetOne{0}, TargetTwo{0};

  // Dialogs.
  Ref<Object> PolicyDialog, ExitDialog, RateDialog, OpenWithDialog, LanguageDialog;

  // Game launch.
  Ref<Object> GemHint;
  Ref<Image> Cover;
  bool IsGameLoading = false;
  float LoadTarget = 0;
  std::string SceneName;

  // Language dialog.
  std::vector<Ref<Toggle>> Languages;
  Ref<Object> TitleLanguage, TitleContinueButton;

  // Store link (build settings; the scene may override them).
  std::string PackageName = hub_settings::kPackageName;
  std::string StoreWebPage = hub_settings::kStoreWebPage;

  void Start() override;
  void Update() override;

  // Start-up.
  /// Writes the first-start marker and returns its argument.
  bool IsFirstOpen(bool value);
  int GetDay() const { return DAY; }
  void ContinueButton();
  void Continue();
  /// Push-messaging hooks: they only log, and outlive the hub scene (subscribed once per
  /// process), so they need nothing of the controller.
  static void OnTokenReceived(App& sender, const std::string& token);
  static void OnMessageReceived(App& sender, const std::string& from);

  // Bonuses.
  void DailyBonus();
  void ClaimDailyBonus();
  void ClaimExtraBonus();
  /// Whole minutes, ":", remaining seconds, without leading zeros (245 gives "4:5").
  static std::string GetFormattedTime(int secs);

  // Navigation, dialogs, back key.
  void OnNavigation(int index);
  void RateButton();
  void QuiteGame();

  // Language dialog.
  void OpenLanguageDialog();
  void SelectLanguage(int index);
  void ChangeLanguage(int index);

  // Game launch.
  void PlayFreeButtonAction(const std::string& scene_index);
  void PlayFromPopularAction(const std::string& scene_index);
  void OpenWenmoor(const std::string& wenmoor);
  void LoadScene();
  void LoadCardboardScene();
  void LoadWenmoorScene();
  void CloseOpenWithDialog();

  GZ_REFLECT(HomeController, Component, HomePage, StartPage, PrivacyPolicy, ButtonContinue, Loading,
             WenmoorIndicator, Wenmoors, TomorrowText, GemViewer, date, PassTime, Gems, DAY,
             DailyBonusDialog, DailyClaimButton, DailyCollected, ExtraClaimButton, ExtraCollected,
             ExtraBonusHint, ExtraTimerOnDialog, DailyClaimButtonStore, DailyCollectedStore,
             ExtraClaimButtonStore, ExtraCollectedStore, ExtraTimerOnStore, daily, extra, BonusTime,
             BottomNavigations, BottomMenuLayout, NavigationIdleColor, NavigationSelectColor,
             NavigationPanels, NavigationIndex, OldNavigationIndex, AllowTransation, TargetOne,
             TargetTwo, PolicyDialog, ExitDialog, RateDialog, OpenWithDialog, LanguageDialog,
             GemHint, Cover, IsGameLoading, LoadTarget, SceneName, Languages, TitleLanguage,
             TitleContinueButton, PackageName, StoreWebPage, ContinueButton, Continue, DailyBonus,
             ClaimDailyBonus, ClaimExtraBonus, OnNavigation, RateButton, QuiteGame,
             OpenLanguageDialog, SelectLanguage, ChangeLanguage, PlayFreeButtonAction,
             PlayFromPopularAction, OpenWenmoor, LoadScene, LoadCardboardScene, LoadWenmoorScene,
             CloseOpenWithDialog)

 private:
  void checkScene();
  void showIslandOfTheDay(int day);
  void showWallet();
  void updateNavigationHighlight();
  /// The scene's own scales of the bottom buttons and their first children: the selection
  /// grows from these, so a tap during an animation cannot pile growth on growth.
  std::vector<Vec3> navRestScale_, navRestChildScale_;
  void updateExtraCountdown();
  /// Adds one bonus to the wallet and marks it claimed under today's day key, once a day.
  /// Returns false, paying nothing, when it was claimed already or cannot be stored.
  bool payBonus(const char* suffix, const char* claim);
  /// The daily claim buttons (dialog and store) or the collected marks.
  void showDailyCollected(bool collected);
  /// The extra bonus as collected, in the dialog and on the store panel.
  void showExtraCollected();
  void updateCover(float dt);
  bool dialogBlocksPlay() const;
  /// The control that was pressed to call op with arg: the UI's selected control when it is
  /// one of those, else the first active control bound that way.
  Object* pressedControl(const char* op, const std::string& arg) const;
  bool beginPlay(Object* card);
  void startLoader(const std::string& scene, int sdk);
  Task loadSceneTask(std::string scene, int sdk);
  void loaderFailed(const std::string& scene, const std::string& why);

  // Last countdown values written to the two timer texts, so a text changes once a second.
  int shownOnDialog_ = -1;
  int shownOnStore_ = -1;
  bool loaderRunning_ = false;
};

void registerHomeController(Registry& r);

}  // namespace gz
