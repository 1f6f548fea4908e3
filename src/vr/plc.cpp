/*
 * Loads the saved view mode and inset, then applies them to the two cameras. The setup methods
 * change the state at once and raise the cover; the delayed SetVrCamState call moves the cameras
 * and drops the cover again.
 */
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
    // The inset narrows each half from its outer edge, so the views still meet at the centre: at
    // 0.1 the left spans 0.1 to 0.5 and the right 0.5 to 0.9.
    left->viewport = Vec4(CamState, 0, 0.5f - CamState, 1);
    right->setEnabled(true);
    right->viewport = Vec4(0.5f, 0, 0.5f - CamState, 1);
  } else {
    left->setEnabled(true);
    left->viewport = Vec4(0, 0, 1, 1);
    right->setEnabled(false);
  }
  setShown(BackBlack, false);
  for (const Ref<Object>& o : TurnOnbjects) setShown(o, split);
  for (const Ref<Object>& o : TurnOffObjects) setShown(o, !split);
}

void PLC::VrModeSetup() {
  setShown(BackBlack, true);
  VrState = VrState == 0 ? 1 : 0;
  app().prefs().setInt(VrModeState, VrState);
  app().prefs().flush();
  invoke("SetVrCamState", 0.1f);
}

float PLC::nextInset(float x) {
  x += 0.05f;
  // The limit sits between steps, so rounding cannot skip 0.15; the next sum, 0.2, wraps to 0.
  return x > 0.16f ? 0.0f : x;
}

void PLC::VrCamSetUp() {
  setShown(BackBlack, true);
  CamState = nextInset(CamState);
  app().prefs().setFloat(VrCamState, CamState);
  app().prefs().flush();
  invoke("SetVrCamState", 0.1f);
}

void PLC::TempVrCamSetUp() {
  setShown(BackBlack, true);
  // CamState itself changes, so a later VrCamSetUp steps on from this value and saves the result.
  CamState = nextInset(CamState);
  invoke("SetVrCamState", 0.1f);
}

}  // namespace gz
