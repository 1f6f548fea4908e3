// The daily and extra bonus: 25 gems each per calendar day (by the date text of the hub
// start); the extra bonus opens once the game clock reaches BonusTime.
#include <cstdio>

#include "engine/app.h"
#include "engine/core/saturate.h"
#include "hub/home_controller.h"
#include "hub/hub_util.h"

namespace gz {

namespace {

constexpr int kBonusGems = 25;

/// Writes "m:s" into buf without leading zeros; returns buf.
const char* formatTime(int secs, char (&buf)[32]) {
  std::snprintf(buf, sizeof buf, "%d:%d", secs / 60, secs % 60);
  return buf;
}

/// Puts the countdown text into t; the string keeps its buffer, so this allocates nothing.
void writeTime(Text* t, int secs) {
  if (!t) return;
  char buf[32];
  t->text.assign(formatTime(secs, buf));
}

}  // namespace

std::string HomeController::GetFormattedTime(int secs) {
  char buf[32];
  return formatTime(secs, buf);
}

void HomeController::DailyBonus() {
  Prefs& prefs = app().prefs();
  daily = prefs.getInt(saved::dayKey(date, DALILY));
  extra = prefs.getInt(saved::dayKey(date, EXTRA));

  if (daily != 0 && extra != 0) {
    setShown(DailyClaimButtonStore, false);
    setShown(DailyCollectedStore, true);
    setShown(ExtraClaimButtonStore, false);
    setShown(ExtraTimerOnStore, false);
    setShown(ExtraCollectedStore, true);
    return;
  }

  setShown(DailyBonusDialog, true);
  showDailyCollected(daily != 0);

  if (extra != 0) {
    showExtraCollected();
  } else if (PassTime < BonusTime) {
    const int left = BonusTime - PassTime;
    setShown(ExtraClaimButton, false);
    setShown(ExtraBonusHint, true);
    setShown(ExtraTimerOnDialog, true);
    writeTime(ExtraTimerOnDialog.get(), left);
    shownOnDialog_ = left;
    setShown(ExtraCollected, false);
    setShown(ExtraClaimButtonStore, false);
    setShown(ExtraTimerOnStore, true);
    writeTime(ExtraTimerOnStore.get(), left);
    shownOnStore_ = left;
    setShown(ExtraCollectedStore, false);
  } else {
    setShown(ExtraClaimButton, true);
    setShown(ExtraBonusHint, false);
    setShown(ExtraTimerOnDialog, false);
    setShown(ExtraCollected, false);
    setShown(ExtraClaimButtonStore, true);
    setShown(ExtraTimerOnStore, false);
    setShown(ExtraCollectedStore, false);
  }
}

void HomeController::updateExtraCountdown() {
  if (extra != 0 || PassTime >= BonusTime) return;
  PassTime = int(app().time().time);
  if (PassTime >= BonusTime) {
    DailyBonus();  // opens the dialog with the extra claim button
    return;
  }
  // Each text changes only when its second does, or when it comes into view.
  const int left = BonusTime - PassTime;
  if (left != shownOnDialog_ && shown(DailyBonusDialog)) {
    writeTime(ExtraTimerOnDialog.get(), left);
    shownOnDialog_ = left;
  }
  if (left != shownOnStore_ && NavigationPanels.size() > 2 && shown(NavigationPanels[2])) {
    writeTime(ExtraTimerOnStore.get(), left);
    shownOnStore_ = left;
  }
}

bool HomeController::payBonus(const char* suffix, const char* claim) {
  Prefs& prefs = app().prefs();
  const std::string key = saved::dayKey(date, suffix);
  // The buttons hide once claimed, but a double tap in one frame or a scripted call could
  // still reach here: a second claim on the same day pays nothing.
  if (prefs.getInt(key) != 0) {
    app().log().info(std::string(claim) + ": already claimed for " + date);
    return false;
  }
  // A store held by another instance or one that cannot be written keeps writes in memory
  // only: paying now would show gems that vanish at exit and leave the day claimable again.
  // Refuse; the claim stays open.
  if (!prefs.isOpen()) {
    app().log().error(std::string(claim) + ": the store cannot be written (" + prefs.path() +
                      "), so no bonus is paid now");
    return false;
  }
  const int before = Gems;
  prefs.setInt(GEMS, addSaturated(Gems, kBonusGems));  // a huge stored value stays at the top
  prefs.setInt(key, 1);
  // The claim counts once it is saved. A save that fails (a full disk) would keep retrying it,
  // so the claim is taken back before anything shows it: the wallet and the day stay as they
  // were on disk, and the claim stays open for when saving works again.
  if (!prefs.flush()) {
    prefs.setInt(GEMS, before);
    prefs.setInt(key, 0);
    app().log().error(std::string(claim) + ": the store could not save the claim (" + prefs.path() +
                      "), so no bonus is paid now");
    return false;
  }
  Gems = prefs.getInt(GEMS);
  showWallet();
  return true;
}

void HomeController::showDailyCollected(bool collected) {
  setShown(DailyClaimButton, !collected);
  setShown(DailyClaimButtonStore, !collected);
  setShown(DailyCollected, collected);
  setShown(DailyCollectedStore, collected);
}

void HomeController::showExtraCollected() {
  setShown(ExtraClaimButton, false);
  setShown(ExtraBonusHint, false);
  setShown(ExtraTimerOnDialog, false);
  setShown(ExtraCollected, true);
  setShown(ExtraClaimButtonStore, false);
  setShown(ExtraTimerOnStore, false);
  setShown(ExtraCollectedStore, true);
}

void HomeController::ClaimDailyBonus() {
  if (payBonus(DALILY, "ClaimDailyBonus") || app().prefs().getInt(saved::dayKey(date, DALILY)))
    showDailyCollected(true);
}

void HomeController::ClaimExtraBonus() {
  if (payBonus(EXTRA, "ClaimExtraBonus") || app().prefs().getInt(saved::dayKey(date, EXTRA)))
    showExtraCollected();
}

}  // namespace gz
