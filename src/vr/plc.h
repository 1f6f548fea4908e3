// PLC: the base of every player controller. It owns the flat variant's view (split into two
// side-by-side cameras with an outer inset, or one full-screen camera) and answers the sound
// setting. In the stereo variant it leaves the cameras alone: the headset kit draws them.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "shared/all_master.h"
#include "shared/saved_keys.h"

namespace gz {

/// What a player asks of its scene's game master (GMC, one floor up): the wallet and the way
/// back to the hub. Players hold the master through this, so vr needs nothing of the framework.
class GameMaster : public Component {
 public:
  /// Shown gems.
  virtual int GetGem() = 0;
  virtual void AddGem(int gem) = 0;
  /// Takes cut gems without a balance check; callers compare GetGem() with the price first.
  virtual void CutGem(int cut) = 0;
  /// One picked gem.
  virtual void UpdateGem() = 0;
  /// Back to the hub.
  virtual void GoHomeScene() = 0;
};

class PLC : public Component {
 public:
  static constexpr const char* VrCamState = saved::VrCamState;
  static constexpr const char* VrModeState = saved::VrModeState;
  static constexpr const char* SOUND_SETTINGS = saved::SOUND_SETTINGS;

  float CamState = 0;  ///< split-view inset at each outer edge, fraction of the screen width
  int VrState = 0;     ///< 0 split view, anything else single view
  std::vector<Ref<Camera>> VrCams;          ///< [0] left (the single view's camera), [1] right
  Ref<Object> BackBlack;                    ///< black cover while the view switches
  std::vector<Ref<Object>> TurnOnbjects;    ///< shown only in the split view
  std::vector<Ref<Object>> TurnOffObjects;  ///< shown only in the single view
  Ref<GameMaster> Gmc;                      ///< the scene's game master, for the derived players

  /// A PLC placed as itself sets up the view when created; derived players call
  /// InitializeVrCam from their own Awake.
  void Awake() override;

  /// In the flat variant (AllMaster SDK 1): reads "VR_CAM" and "VR_MODE" and applies them.
  void InitializeVrCam();
  /// True (sound on) when "sound_settings" reads 0; reads the store on every call.
  bool GetSoundSetting();
  /// Applies VrState and CamState to the cameras and the per-view object lists.
  void SetVrCamState();
  /// Toggles split and single view, saves it, applies it 0.1 s later behind BackBlack.
  void VrModeSetup();
  /// Steps the inset 0 -> 0.05 -> 0.1 -> 0.15 -> 0, saves it, applies it 0.1 s later.
  void VrCamSetUp();
  /// VrCamSetUp for this scene only: nothing is saved.
  void TempVrCamSetUp();

  /// The inset after one step from x.
  static float nextInset(float x);

  GZ_REFLECT(PLC, Component, CamState, VrState, VrCams, BackBlack, TurnOnbjects, TurnOffObjects,
             Gmc, SetVrCamState, VrModeSetup, VrCamSetUp, TempVrCamSetUp)
};

}  // namespace gz
