/*
 * Starts the hub scene and then runs its navigation, back key, rate prompt and language dialog.
 * Start reads the saved state, picks the island entry for the day and, depending on MasterLoaded,
 * opens the start page or goes straight to the home page with its bonus check. OnNavigation
 * switches the panel and sets the scale targets, and Update then eases the buttons towards them
 * frame by frame, along with the bonus countdown and the loading cover.
 */
#include "hub/home_controller.h"

#include "engine/app.h"
#include "engine/core/saturate.h"
#include "engine/scene/scene_manager.h"
#include "hub/hub_util.h"
#include "shared/all_master.h"
#include "shared/wallet.h"

namespace gz {

void HomeController::checkScene() {
  // Scene faults are reported once here; the code below guards each use, so a broken scene
  // degrades instead of crashing.
  Log& log = app().log();
  const std::string where = "HomeController on " + object().path() + ": ";
  if (Wenmoors.size() != 8)
    log.error(where + "Wenmoors holds " + std::to_string(Wenmoors.size()) +
              " entries; the rotation needs exactly 8");
  // Three is the minimum because the extra bonus countdown looks at NavigationPanels[2] to see
  // whether its store text is in view.
  if (BottomNavigations.size() != NavigationPanels.size() || NavigationPanels.size() < 3)
    log.error(where + "BottomNavigations (" + std::to_string(BottomNavigations.size()) +
              ") and NavigationPanels (" + std::to_string(NavigationPanels.size()) +
              ") need the same length, at least 3");
  // The gz:: prefix is needed: inside the class, the member Languages hides the namespace's own
  // Languages.
  if (Languages.size() != size_t(gz::Languages::kCount))
    log.error(where + "Languages holds " + std::to_string(Languages.size()) +
              " toggles; one per language (7) is needed");
  if (!HomePage || !StartPage) log.error(where + "HomePage and StartPage must be set");
}

void HomeController::Start() {
  checkScene();
  Prefs& prefs = app().prefs();
  AllMasterShared& master = AllMaster::shared(app());
  const Date today = app().clock().today();

  // Set before any day key is built, since the first-visit, rate and bonus keys all use it. It is
  // not read again at midnight, so a visit that runs past it still counts for the day it began.
  date = saved::dateText(today);

  const std::string todaysFirst = saved::dayKey(date, saved::TODAYS_FIRST);
  // The marker is written right after this test, so later starts on the same date do not switch
  // the indicator on.
  if (prefs.getInt(todaysFirst) == 0) setShown(WenmoorIndicator, true);
  prefs.setInt(todaysFirst, saved::kFlag);

  // Must be up to date before DailyBonus runs below, which compares it with BonusTime to choose
  // between the countdown and the claim button.
  PassTime = int(app().time().time);

  if (prefs.getInt(OPEN) != 0) {
    Date first;  // an unreadable first-start date counts as the earliest date (year 1)
    if (!parseDate(prefs.getString(FIRST_OPEN), first)) first = Date{};
    // The days since the first start choose the entry. With eight entries, 10 days give entry 2,
    // and a clock set 3 days before the first start gives ((-3 % 8) + 8) % 8 = 5.
    const long days = daysFromCivil(today) - daysFromCivil(first);
    const long n = long(Wenmoors.size());
    // A device clock set before the first start gives a negative count; the floor modulo
    // keeps the entry inside the list.
    DAY = n > 0 ? int(((days % n) + n) % n) : 0;
    showIslandOfTheDay(DAY);
  } else {
    // Stores the OPEN marker, so the next start takes the branch above.
    IsFirstOpen(true);
    invoke("OpenLanguageDialog", 0.2f);
    prefs.setInt(GEMS, Wallet::kEmpty);
    prefs.setFloat(VrCamState, 0.1f);
    prefs.setString(FIRST_OPEN, date);
    showIslandOfTheDay(0);
  }

  // Asks on a date other than the first one, if no rating was recorded and the dated key is not
  // yet set. MasterLoaded is still false on the first hub load, because it is set further down, so
  // the prompt waits for a later load. Writing the dated key at once limits it to one showing a
  // day.
  if (date != prefs.getString(FIRST_OPEN) && prefs.getInt(RATE_STATE) != saved::kFlag &&
      prefs.getInt(saved::dayKey(date, RATE_STATE)) != saved::kFlag && master.MasterLoaded) {
    setShown(RateDialog, true);
    prefs.setInt(saved::dayKey(date, RATE_STATE), saved::kFlag);
  }

  // Read after the first-start branch, which may just have stored the empty wallet.
  Gems = prefs.getInt(GEMS);
  showWallet();

  if (master.MasterLoaded) {
    setShown(StartPage, false);
    setShown(HomePage, true);
    DailyBonus();
  } else {
    setShown(StartPage, true);
    setShown(HomePage, false);
    master.MasterLoaded = true;
    // The handlers log only and need no controller, so they stay valid after the hub scene is
    // gone; subscribing once per process keeps them from piling up.
    App* a = &app();
    a->push().onTokenReceived([a](const std::string& token) { OnTokenReceived(*a, token); });
    a->push().onMessageReceived([a](const std::string& from) { OnMessageReceived(*a, from); });
  }

  // The rest scales must be taken before OnNavigation uses them and before Update starts to change
  // the buttons. An unset button still adds a scale of 1, so the positions keep matching
  // BottomNavigations.
  navRestScale_.clear();
  navRestChildScale_.clear();
  for (const Ref<RectTransform>& b : BottomNavigations) {
    const Object* o = b ? &b->object() : nullptr;
    navRestScale_.push_back(o ? o->localScale() : Vec3(1));
    navRestChildScale_.push_back(o && o->child(0) ? o->child(0)->localScale() : Vec3(1));
  }
  // NavigationIndex defaults to 1, so this call gets past the same-index test and really opens
  // panel 0, with button 1 as the previous one.
  OnNavigation(0);
  prefs.flush();
}

// Gives today's entry, TomorrowText and tomorrow's entry the sibling indices 0, 1 and 2. They are
// placed from the front, so a later move does not push back one already placed. Day 7 is followed
// by entry 0.
void HomeController::showIslandOfTheDay(int day) {
  const int n = int(Wenmoors.size());
  if (day < 0 || day >= n) return;
  if (Object* today = Wenmoors[size_t(day)].get()) {
    today->setActive(true);
    today->setSiblingIndex(0);
  }
  if (Object* t = TomorrowText.get()) t->setSiblingIndex(1);
  // The wrap is at the shipped count of eight entries, whatever the list holds.
  const int next = day + 1 == 8 ? 0 : day + 1;
  // A list shorter than eight can run out: with five entries, day 4 leads to 5, and no entry for
  // tomorrow is shown.
  if (next >= n) return;
  if (Object* tomorrow = Wenmoors[size_t(next)].get()) {
    tomorrow->setActive(true);
    tomorrow->setSiblingIndex(2);
    setShown(tomorrow->child(3), false);
  }
}

bool HomeController::IsFirstOpen(bool value) {
  app().prefs().setInt(OPEN, saved::kFlag);
  return value;
}

void HomeController::showWallet() {
  if (Text* t = GemViewer.get()) t->text = std::to_string(Wallet::shown(Gems));
}

void HomeController::ContinueButton() {
  setShown(ButtonContinue, false);
  setShown(PrivacyPolicy, false);
  setShown(Loading, true);
  // The delayed call names its method as text, so renaming Continue means changing this string
  // too.
  invoke("Continue", 1.0f);
}

void HomeController::Continue() {
  setShown(StartPage, false);
  setShown(HomePage, true);
  DailyBonus();
}

void HomeController::OnTokenReceived(App& sender, const std::string& token) {
  // The token identifies this device to the messaging service: it never goes to the log.
  (void)token;
  sender.log().info("Push: registration token received");
}

void HomeController::OnMessageReceived(App& sender, const std::string& from) {
  sender.log().info("Received a new message from: " + from);
}

void HomeController::Update() {
  if (app().input().key("escape")) {
    // Held keys act on every frame while held.
    if (shown(StartPage))
      setShown(PolicyDialog, false);
    else
      setShown(ExitDialog, true);
  }
  if (AllowTransation) updateNavigationHighlight();
  updateExtraCountdown();
  if (IsGameLoading) updateCover(world().time().deltaTime);
}

void HomeController::OnNavigation(int index) {
  // Without this return, a second tap on the selected button would make the old and new index
  // equal, and the highlight would then grow and shrink the same button.
  if (index == NavigationIndex) return;
  if (index < 0 || size_t(index) >= BottomNavigations.size() ||
      size_t(index) >= NavigationPanels.size()) {
    app().log().error("HomeController.OnNavigation: no panel " + std::to_string(index));
    return;
  }
  OldNavigationIndex = NavigationIndex;
  NavigationIndex = index;
  AllowTransation = true;
  // Normally the target comes from the scales recorded in Start. The live scale is used only for
  // an index without a recorded one.
  if (size_t(index) < navRestScale_.size()) {
    TargetOne = navRestScale_[size_t(index)];
    TargetTwo = navRestChildScale_[size_t(index)];
  } else if (RectTransform* button = BottomNavigations[size_t(index)].get()) {
    TargetOne = button->object().localScale();
    if (Object* first = button->object().child(0)) TargetTwo = first->localScale();
  }
  if (HorizontalLayoutGroup* row = BottomMenuLayout.get()) {
    // Going through false makes the second call a real change even when the flag was already true.
    row->setChildScaleWidth(false);
    row->setChildScaleWidth(true);
  }
  // Every panel is hidden before the chosen one is shown; the other way round the loop would hide
  // it again.
  for (const Ref<Object>& panel : NavigationPanels) setShown(panel, false);
  setShown(NavigationPanels[size_t(index)], true);
}

void HomeController::updateNavigationHighlight() {
  auto button = [this](int i) -> Object* {
    if (i < 0 || size_t(i) >= BottomNavigations.size()) return nullptr;
    RectTransform* r = BottomNavigations[size_t(i)].get();
    return r ? &r->object() : nullptr;
  };
  Object* selected = button(NavigationIndex);
  Object* previous = button(OldNavigationIndex);
  if (selected)
    if (Image* img = selected->get<Image>()) img->color = NavigationSelectColor;
  if (previous)
    if (Image* img = previous->get<Image>()) img->color = NavigationIdleColor;
  const Vec3 one(1);
  if (selected) {
    // Each frame covers 0.3 of the remaining way, so after ten frames about 3 percent is left (0.7
    // to the tenth power). From a rest scale of 1 the button grows to 1.5 in x and its first child
    // to 1.5 in y.
    selected->setLocalScale(slerp(selected->localScale(), TargetOne + Vec3(0.5f, 0, 0), 0.3f));
    if (Object* c = selected->child(0))
      c->setLocalScale(slerp(c->localScale(), TargetTwo + Vec3(0, 0.5f, 0), 0.3f));
  }
  if (previous) {
    previous->setLocalScale(slerp(previous->localScale(), one, 0.3f));
    if (Object* c = previous->child(0)) c->setLocalScale(slerp(c->localScale(), one, 0.3f));
  }
  if (HorizontalLayoutGroup* row = BottomMenuLayout.get()) {
    row->setChildScaleWidth(false);
    row->setChildScaleWidth(true);
  }
}

// The rating is recorded before any link is opened, so the prompt stays away even if both the
// store app and the web page fail to open.
void HomeController::RateButton() {
  // Stored without a flush of its own: the next hub start flushes.
  app().prefs().setInt(RATE_STATE, saved::kFlag);
  Application& application = app().application();
  const std::string link = std::string(hub_settings::kStoreAppLink) + PackageName;
  if (application.openUrl(link)) return;
  app().log().info("RateButton: no store app opens " + link + "; opening the store's web page");
  const std::string page = StoreWebPage + PackageName;
  if (!application.openUrl(page)) app().log().error("RateButton: cannot open " + page);
}

void HomeController::QuiteGame() {
  app().application().quit();
}

void HomeController::OpenLanguageDialog() {
  setShown(LanguageDialog, true);
  AllMaster* m = AllMaster::master(app());
  // Language 0 is preselected when there is no AllMaster. The range test below covers a list with
  // too few toggles.
  const int language = m ? m->Language : 0;
  if (language >= 0 && size_t(language) < Languages.size())
    if (Toggle* t = Languages[size_t(language)].get()) t->setIsOn(true);
}

void HomeController::SelectLanguage(int index) {
  if (index < 0 || size_t(index) >= Languages.size()) return;
  Toggle* t = Languages[size_t(index)].get();
  // A call for a toggle that is off is ignored, so when one choice turns one toggle off and
  // another on, only the one turned on sets the language.
  if (t && t->isOn) ChangeLanguage(index);
}

void HomeController::ChangeLanguage(int index) {
  // The language is set before the labels are refreshed, so that the refresh follows the change.
  if (AllMaster* m = AllMaster::master(app())) m->SetLanguage(index);
  hub::refreshLabels(TitleLanguage);
  hub::refreshLabels(TitleContinueButton);
}

void registerHomeController(Registry& r) {
  r.add<HomeController>();
}

}  // namespace gz
