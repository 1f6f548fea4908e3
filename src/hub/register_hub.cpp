#include "hub/register_hub.h"

#include "engine/core/reflect.h"
#include "hub/all_master.h"
#include "hub/home_controller.h"
#include "hub/home_settings.h"
#include "hub/hub_panels.h"

namespace gz {

void registerHubComponents(Registry& r) {
  r.add<AllMaster, Component>("AllMaster");
  r.addAbstract<LocalizedLabel, Component>("LocalizedLabel");
  r.add<LocalizeText, LocalizedLabel>("LocalizeText");
  r.add<LocalizeTextPro, LocalizedLabel>("LocalizeTextPro");
  r.add<LocalizeTextProUI, LocalizedLabel>("LocalizeTextProUI");
  r.add<ShowHide, Component>("ShowHide");
  registerHomeController(r);
  registerHomeSettings(r);
  r.add<IslandCalendar>();
  r.add<StoreNotice>();
}

}  // namespace gz
