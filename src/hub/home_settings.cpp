/*
 * Fills the panel's toggles from the stored values when it is enabled, and stores each change as
 * it is made. The two switch handlers read the new state from the toggle itself. SelectLanguage
 * passes a valid choice on to ChangeLanguage, which hands it to the master and refreshes the
 * labels.
 */
#include "hub/home_settings.h"

#include "engine/app.h"
#include "hub/hub_util.h"
#include "shared/all_master.h"

namespace gz {

void HomeSettings::OnEnable() {
  Prefs& prefs = app().prefs();
  // Both keys are inverted: 0 means on and 1 off, as the two handlers write them.
  VrState = prefs.getInt(VrModeState) == 0;
  IsSound = prefs.getInt(SOUND_SETTINGS) == 0;

  AllMaster* m = AllMaster::master(app());
  const int language = m ? m->Language : 0;
  if (language >= 0 && size_t(language) < Languages.size()) {
    if (Toggle* t = Languages[size_t(language)].get()) {
      // FirstApproch is there to swallow the echo of this very switch-on. A toggle that is on
      // already sends no echo, and the user's first real choice must not be swallowed instead.
      if (t->isOn) FirstApproch = false;
      t->setIsOn(true);
    }
  }
  if (Toggle* t = VrModeSwitch.get()) t->setIsOn(VrState);
  if (Toggle* t = SoundSwitch.get()) t->setIsOn(IsSound);
}

void HomeSettings::SoundOption() {
  Toggle* t = SoundSwitch.get();
  if (!t) return;
  IsSound = t->isOn;
  app().prefs().setInt(SOUND_SETTINGS, IsSound ? 0 : 1);
  app().prefs().flush();
}

void HomeSettings::ModeSwitchAction() {
  Toggle* t = VrModeSwitch.get();
  if (!t) return;
  VrState = t->isOn;
  app().prefs().setInt(VrModeState, VrState ? 0 : 1);
  app().prefs().flush();
}

void HomeSettings::SelectLanguage(int index) {
  if (index < 0 || size_t(index) >= Languages.size()) return;
  // A toggle that is now off is ignored, so only the chosen language gets through.
  Toggle* t = Languages[size_t(index)].get();
  if (t && t->isOn) ChangeLanguage(index);
}

void HomeSettings::ChangeLanguage(int index) {
  if (FirstApproch) {
    FirstApproch = false;
    return;
  }
  // The language has to change before the refresh, because labels look up their text while being
  // enabled again.
  if (AllMaster* m = AllMaster::master(app())) m->SetLanguage(index);
  hub::refreshLabels(Sound);
  hub::refreshLabels(Settings);
  hub::refreshLabels(Language);
  hub::refreshLabels(Rate);
  for (const Ref<Object>& o : AlsoRefreshed) hub::refreshLabels(o);
}

void registerHomeSettings(Registry& r) {
  r.add<HomeSettings>();
}

}  // namespace gz
