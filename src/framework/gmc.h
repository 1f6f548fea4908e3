// GMC: the game master base of the scene controllers. It keeps the wallet view, runs the
// five-second start countdown with its level banner (re-centring the gyro rig in the last
// second and handing over to the stereo session or the flat mask at zero), counts frames per
// second and leads back to the hub.
//
// Derived controllers override StartLevel (call GMC::StartLevel, then SkipLoad) and StartGame,
// and call GMC::Start / GMC::Update when they override those.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "shared/saved_keys.h"
#include "shared/wallet.h"
#include "vr/gyro_controller.h"
#include "vr/plc.h"

namespace gz {

class GMC : public GameMaster {
 public:
  static constexpr const char* GEMS = saved::GEMS;
  /// The countdown's length, seconds.
  static constexpr float kCountdown = 5;
  /// The "0" band lasts until the timer passes this value.
  static constexpr float kZeroBandEnd = -0.3f;

  Ref<Object> Loader;                  ///< carries the stereo session loader; showing it starts it
  Ref<PLC> PC;                         ///< the scene's player (for the derived controllers)
  Ref<GyroController> gyroController;  ///< optional; re-centred in the countdown's last second
  Ref<Object> GameOverUI;              ///< optional; hidden when a level starts
  Ref<Object> WaitingScreen;           ///< hidden at zero
  Ref<Object> Mask;                    ///< shown at zero in the flat variant
  Ref<Object> BlackCover;              ///< shown in the countdown's last second
  Ref<TextMesh> MessageViewer;         ///< the level banner
  Ref<Text> StartTimerView;            ///< the countdown digit
  Ref<Text> GemViewer;                 ///< optional wallet view (shown gems)
  Ref<Text> fps;                       ///< frames-per-second readout
  bool _isGameOver = false;
  int CloseCounter = 0;
  bool IsLoading = true;       ///< the next countdown pass is a loading pass
  bool ResumeRequest = false;  ///< a resume: no re-centring; cleared at zero
  float StartTimer = kCountdown;
  bool ShowStartTimer = false;
  int c = 0;    ///< frames counted in the current second
  float f = 0;  ///< seconds accumulated in the current second
  int Level = 0;
  int Gems = Wallet::kEmpty;  ///< wallet in stored form (Wallet)

  void Start() override;
  void Update() override;

  /// Shown gems of the stored Gems.
  int GetGem() override;
  void AddGem(int gem) override;
  /// Takes cut gems without a balance check; callers compare GetGem() with the price first.
  void CutGem(int cut) override;
  /// One picked gem.
  void UpdateGem() override;
  /// Starts the countdown for a level; the base ignores the argument.
  virtual void StartLevel(int level);
  /// Called when the countdown ends; the base does nothing.
  virtual void StartGame();
  /// One countdown pass without the banner.
  void SkipLoad();
  /// One countdown pass with the banner.
  void SetLoad();
  /// Back to the hub: stops the stereo session in the stereo variant, portrait, "Home".
  void GoHomeScene() override;

  /// True in the flat variant (AllMaster SDK 1).
  bool flatVariant();
  /// The banner's word before the level number, in the current language.
  std::string levelWord();

  GZ_REFLECT(GMC, Component, Loader, PC, gyroController, GameOverUI, WaitingScreen, Mask,
             BlackCover, MessageViewer, StartTimerView, GemViewer, fps, _isGameOver, CloseCounter,
             IsLoading, ResumeRequest, StartTimer, ShowStartTimer, c, f, Level, Gems, AddGem,
             CutGem, UpdateGem, StartLevel, StartGame, SkipLoad, SetLoad, GoHomeScene)

 private:
  void writeGems();
  void showGems();
  void setDigit(const char* digit);
  std::string levelWord_;
  char shownDigit_ = 0;  // digit the texts show now; 0 forces a refresh
};

}  // namespace gz
