#include "vr/plc.h"

#include <typeinfo>

#include "engine/app.h"
#include "shared/all_master.h"
#include "vr/rig_mount.h"

namespace gz {

void PLC::Awake() {
  if (typeid(*this) == typeid(PLC)) InitializeVrCam();
}

void PLC::InitializeVrCam() {
  if (!isFlatVariant(app())) return;
  // The rig template may come later in the scene than the player: let it hand over its
  // cameras now rather than depend on the order of the scene file.
  if (VrCams.size() < 2) RigMount::bindPlayer(*this);
  CamState = app().prefs().getFloat(VrCamState);
  VrState = app().prefs().getInt(VrModeState);
  SetVrCamState();
}

bool PLC::GetSoundSetting() {
  return app().prefs().getInt(SOUND_SETTINGS) == 0;
}

void PLC::SetVrCamState() {
  if (VrCams.size() < 2) return;
  Camera* left = VrCams[0].get();
  Camera* right = VrCams[1].get();
  if (!left || !right) return;
  const bool split = VrState == 0;
  if (split) {
    left->setEnabled(true);
    left->viewport = Vec4(CamState, 0, 0.5f - CamState, 1);
    right->setEnabled(true);
    right->viewport = Vec4(0.5f, 0, 0.5f - CamState, 1);
  } else {
    left->setEnabled(true);
    left->viewport = Vec4(0, 0, 1, 1);
    right->setEnabled(false);
  }
  if (Object* b = BackBlack.get()) b->setActive(false);
  for (const Ref<Object>& o : TurnOnbjects)
    if (Object* p = o.get()) p->setActive(split);
  for (const Ref<Object>& o : TurnOffObjects)
    if (Object* p = o.get()) p->setActive(!split);
}

void PLC::VrModeSetup() {
  if (Object* b = BackBlack.get()) b->setActive(true);
  VrState = VrState == 0 ? 1 : 0;
  app().prefs().setInt(VrModeState, VrState);
  app().prefs().flush();
  invoke("SetVrCamState", 0.1f);
}

float PLC::nextInset(float x) {
  x += 0.05f;
  return x > 0.16f ? 0.0f : x;
}

void PLC::VrCamSetUp() {
  if (Object* b = BackBlack.get()) b->setActive(true);
  CamState = nextInset(CamState);
  app().prefs().setFloat(VrCamState, CamState);
  app().prefs().flush();
  invoke("SetVrCamState", 0.1f);
}

void PLC::TempVrCamSetUp() {
  if (Object* b = BackBlack.get()) b->setActive(true);
  CamState = nextInset(CamState);
  invoke("SetVrCamState", 0.1f);
}

void PLC::reflect(ClassBuilder<PLC>& c) {
  c.field("CamState", &PLC::CamState)
      .field("VrState", &PLC::VrState)
      .field("VrCams", &PLC::VrCams)
      .field("BackBlack", &PLC::BackBlack)
      .field("TurnOnbjects", &PLC::TurnOnbjects)
      .field("TurnOffObjects", &PLC::TurnOffObjects)
      .field("Gmc", &PLC::Gmc)
      .op("SetVrCamState", &PLC::SetVrCamState)
      .op("VrModeSetup", &PLC::VrModeSetup)
      .op("VrCamSetUp", &PLC::VrCamSetUp)
      .op("TempVrCamSetUp", &PLC::TempVrCamSetUp);
}

}  // namespace gz
