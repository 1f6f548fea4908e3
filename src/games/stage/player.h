// GSixPlayerController: the craft of the flight game. A flight pushes it forward once; tilting
// the phone slides it sideways and rolls it. It scores 10 a second and 100 a ring, crashes on
// the first pillar and keeps the best score. Every frame it wraps itself back into the middle
// of the stage grid so that coordinates stay small and the field never ends.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/xr/xr.h"
#include "shared/saved_keys.h"
#include "vr/gyro_controller.h"
#include "vr/plc.h"

namespace gz {

class GSixGameController;

class GSixPlayerController : public PLC {
 public:
  static constexpr const char* HIGH_SCORE = saved::G6_HIGH_SCORE;
  static constexpr const char* GEMS = saved::GEMS;
  static constexpr float kFlightHeight = 10.5f;  ///< a forward wrap puts the craft back here
  static constexpr float kWrapStep = 100;        ///< one cell

  Ref<GSixGameController> GC;
  Vec3 StartingPoint{0};    ///< where every flight starts
  Vec3 LobbyPosition{0};    ///< where the player waits in the menus; its place at start
  Ref<GyroController> GYC;  ///< empty: the controller's (flat variant only)
  Ref<HeadPoseDriver> TPD;  ///< empty: the one in the player's rig (stereo variant only)
  Ref<TextMesh> GemViewer;
  Ref<AudioSource> MusicSource;
  Ref<AudioSource> OtherSoundSource;
  std::vector<ClipRef> Musics;       ///< one drawn per flight
  std::vector<ClipRef> OtherSounds;  ///< 0 crash, 1 ring
  Ref<AudioSource> EngineSound;      ///< the craft's hum, on while a flight is on
  std::string WorldMat;              ///< the stage's shared material, by name
  Color WorldColor{0, 0, 0, 0};
  Ref<Animation> BonusAnim;
  Ref<TextMesh> GameScoreView;
  Ref<TextMesh> MenuScoreView;
  Ref<TextMesh> MenuHighScoreView;
  Ref<Object> Craft;     ///< the visible body, hidden after a crash
  Ref<Object> AirCraft;  ///< the model that rolls with the tilt
  float RotationSpeed = 0;
  float TiltSpeed = 0;
  Ref<ParticleSystem> Blast;
  float Force = 0;  ///< the one forward push of a flight (force mode)
  bool GameRunning = false;
  float Score = 0;
  int HighScore = 0;
  bool IsSound = true;
  int gems = 0;              ///< the wallet carried through the scene, stored form (Wallet)
  float Limit = 0;           ///< z beyond which the craft is wrapped back
  float OriginDistance = 0;  ///< z a wrap exactly at Limit puts it at
  float X_Limit = 0;         ///< |x| beyond which it is wrapped sideways

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& c) override;
  /// A flight from StartingPoint; resume keeps the score and the world colour.
  void StartGame(bool resume);

  GZ_REFLECT_DECLARE(GSixPlayerController, PLC)

 private:
  /// Take-off box kept free of pillars: metres ahead of StartingPoint and to either side (a
  /// first-time player needs a second and a half to see and steer).
  static constexpr float kClearAhead = 45, kClearAside = 3;
  void clearTakeOff();
  void wrap();
  void crash();
  void pickWorldColor();
  void showGems();
  void showScore();
  int shownScore_ = -1;  // what GameScoreView shows, so the text changes only with it
};

}  // namespace gz
