// HomeSettings: the hub's settings panel. It keeps the sound switch, the split-screen switch
// and the language list in step with the saved keys and stores every change at once.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "shared/saved_keys.h"

namespace gz {

class HomeSettings : public Component {
 public:
  static constexpr const char* VrModeState = saved::VrModeState;
  static constexpr const char* SOUND_SETTINGS = saved::SOUND_SETTINGS;

  std::vector<Ref<Toggle>> Languages;  ///< one per language, in language-index order
  Ref<Toggle> SoundSwitch, VrModeSwitch;
  Ref<Object> Sound, Settings, Language, Rate;  ///< sections whose labels are localised
  /// Further shown labels that follow a language change at once (the panel's title, the
  /// bottom bar); everything else re-reads its text when it is next shown.
  std::vector<Ref<Object>> AlsoRefreshed;
  bool VrState = true;
  bool IsSound = true;
  bool FirstApproch = true;  ///< the next language change is the panel's own echo

  void OnEnable() override;
  void SoundOption();
  void ModeSwitchAction();
  void SelectLanguage(int index);
  void ChangeLanguage(int index);

  GZ_REFLECT(HomeSettings, Component, Languages, SoundSwitch, VrModeSwitch, Sound, Settings,
             AlsoRefreshed, Language, Rate, VrState, IsSound, FirstApproch, SoundOption,
             ModeSwitchAction, SelectLanguage, ChangeLanguage)
};

void registerHomeSettings(Registry& r);

}  // namespace gz
