// GTwoGameController: the scene controller of the Vantor path runner. It builds each level's
// path (a design of path codes shown through a window of recycled bricks that follows the
// player), runs the level flow (countdown with the tutorial on a scene's first level, level
// end and the next level, game over, continue for gems at the respawn point, restart, home)
// and keeps the wallet view.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "framework/gmc.h"
#include "games/vantor/vantor_design.h"
#include "shared/saved_keys.h"

namespace gz {

class GTwoPlayerController;

class GTwoGameController : public GMC {
 public:
  static constexpr const char* LEVEL_KEY = saved::VANTOR_LEVEL;
  /// Gems a continue costs.
  static constexpr int kContinuePrice = 5;

  // Flow (the countdown, banner, wallet and the panels the countdown drives come from GMC;
  // GMC's PC is the GTwoPlayerController).
  Ref<Object> Tutorial;
  Ref<Object> Hands;
  Ref<Object> UiPointer;
  /// Text number of the banner line shown when a level is completed.
  int CompleteText = -1;
  /// How far ahead of the head the game-over panel comes up, m.
  float PanelDistance = 3;

  // Path.
  int MinLengthInLevel = 40;
  int MinJumpRoadStartLevel = 2;
  int MaxBrickCount = 9;
  std::vector<std::string> BrickTemplates;  ///< the two templates new bricks are made from
  Ref<Object> BrickParent;                  ///< bricks are made under it (empty: scene roots)
  /// Kept at eye height over the brick after the player's, so automation can look ahead.
  Ref<Object> LookAhead;
  std::vector<Ref<Object>> Bricks;  ///< the window, oldest first; kept across levels
  std::vector<int> LevelDesign;
  std::vector<int> Knife;
  int GemPointer = 0;
  int DesignPointer = 0;
  Vec3 LastPosition{0};
  Quat ZeroRotation = euler(0, 0, 0);

  void Awake() override;
  void Start() override;
  void Update() override;

  // Level flow.
  void StartLevel();
  /// GMC's countdown entry: the level is always Level.
  void StartLevel(int) override { StartLevel(); }
  void StartGame() override;
  void GameOver();
  void UpdateGem() override;
  void CutGems(int gems);
  void EndPointReached();
  void StartNextLevel();
  void ResumeLevel();
  void RestartLevel();
  void StopTutorial();
  bool IsGameOver() const { return _isGameOver; }

  // Path.
  /// Generates the design of level and places the first window of bricks.
  void DesignLevel(int level);
  /// Advances the path by one brick (the player left one).
  void ContinueLevel();

  /// Where a continue puts the player now.
  Vec3 respawnPoint() const { return vantor::respawnPoint(LevelDesign, CloseCounter); }
  /// Replaces the engine's random source for the path's draws (tests force draws this way);
  /// null restores it. The source must outlive its use.
  void setDraws(vantor::Draws* d) { draws_ = d; }

  GZ_REFLECT_DECLARE(GTwoGameController, GMC)
  /// The operation "StartLevel" is the overload without a level.
  static void reflectOverloads(ClassBuilder<GTwoGameController>& builder) {
    builder.op("StartLevel",
               static_cast<void (GTwoGameController::*)()>(&GTwoGameController::StartLevel));
  }

 private:
  class AppDraws : public vantor::Draws {
   public:
    explicit AppDraws(GTwoGameController& gc) : gc_(gc) {}
    int range(int a, int b) override;

   private:
    GTwoGameController& gc_;
  };
  vantor::Draws& draws() { return draws_ ? *draws_ : appDraws_; }
  int draw(int a, int b) { return draws().range(a, b); }

  Object* takeOldest();
  void append(Object* b);
  Object* makeBrick(int templateIndex);
  void placePathBrick(Object* b, int code, int prev, int next);
  void placeEndBrick(Object* b);
  void dressFirstBrick(Object* b);
  void dressObstacleAndGem(Object* b);
  void moveLookAhead();
  GTwoPlayerController* player() const;
  /// Puts a panel distance ahead of the head, level, facing it: the player may have turned
  /// anywhere along the path.
  void faceThePlayer(Object& panel, float distance);
  /// Degrees the head may turn from the game-over panel before the panel comes after it.
  static constexpr float kPanelSlack = 40;
  void keepPanelInSight();

  vantor::Draws* draws_ = nullptr;
  Vec3 bannerPosition_{0, 0, 3};
  Quat bannerRotation_ = identityQuat();
  AppDraws appDraws_{*this};
};

}  // namespace gz
