#include "games/vantor/gtwo_game_controller.h"

#include <cmath>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_player_controller.h"
#include "games/vantor/vantor_brick.h"
#include "shared/all_master.h"

namespace gz {

// PC is declared in GMC, so it needs the cast. The result is null when PC is empty or of another
// class, and callers test for that.
GTwoPlayerController* GTwoGameController::player() const {
  return dynamic_cast<GTwoPlayerController*>(PC.get());
}

void GTwoGameController::Awake() {
  // A negative count turned into size_t would ask for an enormous reserve, so it counts as 0.
  Bricks.reserve(size_t(MaxBrickCount > 0 ? MaxBrickCount : 0));
  if (TextMesh* m = MessageViewer.get()) {
    // Saved before anything moves the banner. StartLevel restores this pose, and its z also serves
    // as the banner's distance from the head.
    bannerPosition_ = m->object().localPosition();
    bannerRotation_ = m->object().localRotation();
  }
  // The player sits inside the game body and cannot name the rig's pointer itself.
  if (GTwoPlayerController* pc = player(); pc && !pc->UiPointer) pc->UiPointer = UiPointer;
}

void GTwoGameController::Start() {
  // Must be read before GMC::Start, which goes on to StartLevel and so uses Level.
  Level = app().prefs().getInt(LEVEL_KEY);
  Bricks.clear();
  GMC::Start();  // reads the wallet, then StartLevel
}

void GTwoGameController::StartLevel() {
  setShown(Hands.get(), true);
  if (GTwoPlayerController* pc = player()) pc->ResetPlayer();
  GMC::StartLevel(Level);  // hides the game-over panel, clears the counters, starts the countdown
  // Every level starts where the scene put the banner, in front of the start.
  if (TextMesh* m = MessageViewer.get()) {
    m->object().setLocalPosition(bannerPosition_);
    m->object().setLocalRotation(bannerRotation_);
  }
  GemPointer = draw(5, MaxBrickCount);
  DesignLevel(Level);
}

void GTwoGameController::Update() {
  const bool loadingPass = IsLoading;
  GMC::Update();
  // The scene's first countdown runs twice: the second time with the tutorial.
  if (loadingPass && !IsLoading) setShown(Tutorial.get(), true);
  // This game's banner sets its first digit off by a blank ("\n 5"); the game master writes
  // each digit once, so the blank goes in once per countdown.
  if (ShowStartTimer && StartTimer > 4)
    if (TextMesh* m = MessageViewer.get()) {
      std::string& t = m->text;
      if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\n5") == 0) t.insert(t.size() - 1, " ");
    }
  if (_isGameOver) keepPanelInSight();
}

void GTwoGameController::keepPanelInSight() {
  Object* panel = GameOverUI.get();
  const Camera* cam = Camera::main(app());
  if (!panel || !cam || !panel->activeInHierarchy()) return;
  // The panel opens where the head faced in the fall; a player who turns back to the path (or
  // anywhere else) by more than kPanelSlack finds it there again. Within the slack it stays put,
  // so looking down at its controls does not move them.
  const Object& head = cam->object();
  Vec3 to = panel->position() - head.position();
  Vec3 look = head.forward();
  to.y = 0;
  look.y = 0;
  if (sqrLength(to) < 1e-6f || sqrLength(look) < 1e-6f) return;
  if (dot(normalize(to), normalize(look)) < std::cos(kPanelSlack * kDeg2Rad))
    faceThePlayer(*panel, PanelDistance);
}

void GTwoGameController::StartGame() {
  if (GTwoPlayerController* pc = player()) pc->StartPlayer();
  setShown(Tutorial.get(), false);
}

void GTwoGameController::GameOver() {
  _isGameOver = true;
  setShown(Hands.get(), false);
  if (Object* panel = GameOverUI.get()) {
    // Placed before it is shown, so the panel does not appear at its old place first.
    faceThePlayer(*panel, PanelDistance);
    setShown(panel, true);
  }
}

// Only the heading of the gaze counts, so the panel stands upright at head height even when the
// player looks down. With the head at (0, 1.7, 0) facing +z and a distance of 3, it lands at (0,
// 1.7, 3). Without a main camera the panel stays where it is.
void GTwoGameController::faceThePlayer(Object& panel, float distance) {
  const Camera* cam = Camera::main(app());
  if (!cam) return;
  const Object& head = cam->object();
  Vec3 ahead = head.forward();
  ahead.y = 0;
  ahead = normalizeSafe(ahead);
  // Looking straight up or down leaves no heading once y is removed, so the world's forward stands
  // in.
  if (ahead == Vec3(0)) ahead = kForward;
  panel.setPosition(head.position() + ahead * distance);
  panel.setRotation(lookRotation(ahead, kUp));
}

void GTwoGameController::UpdateGem() {
  GMC::UpdateGem();
  const int n = int(LevelDesign.size());
  // Draws only while the whole range fits in the design. With 40 entries and MaxBrickCount 9, a
  // DesignPointer of 30 allows 31 to 39; at 31 the old GemPointer stays.
  if (MaxBrickCount < n - DesignPointer)
    GemPointer = draw(DesignPointer + 1, DesignPointer + MaxBrickCount);
}

void GTwoGameController::CutGems(int gems) {
  CutGem(gems);
}

namespace {
/// Type size of the banner's completion line, percent of the banner's own.
constexpr int kCompleteSize = 60;
}  // namespace

void GTwoGameController::EndPointReached() {
  setShown(Hands.get(), false);
  if (TextMesh* m = MessageViewer.get()) {
    faceThePlayer(m->object(), bannerPosition_.z);
    setShown(&m->object(), true);
    const AllMaster* master = AllMaster::master(app());
    const std::string& done = master ? master->GetText(CompleteText) : std::string();
    // The second line in a smaller size: at the banner's own size it filled the lens of the
    // headset, and longer languages were cut at its edges.
    m->text = levelWord() + std::to_string(Level) + "\n<size=" + std::to_string(kCompleteSize) +
              "%>" + (done.empty() ? "LEVEL COMPLETES" : done) + "</size>";
  }
  invoke("StartNextLevel", 6);
}

void GTwoGameController::StartNextLevel() {
  Level += 1;
  // Stored before the new level starts, so quitting during it keeps the progress.
  app().prefs().setInt(LEVEL_KEY, Level);
  app().prefs().flush();
  StartLevel();
}

// Continues on the same path: DesignLevel is not called, since respawnPoint reads the current
// LevelDesign and CloseCounter. With fewer than 5 gems nothing changes.
void GTwoGameController::ResumeLevel() {
  if (GetGem() < kContinuePrice) return;
  CutGems(kContinuePrice);
  setShown(UiPointer.get(), false);
  ResumeRequest = true;
  GTwoPlayerController* pc = player();
  if (pc) pc->object().setPosition(respawnPoint());
  setShown(Hands.get(), true);
  setShown(GameOverUI.get(), false);
  _isGameOver = false;
  if (pc) pc->StopPlayer();
  SetLoad();  // one countdown with the banner
  if (TextMesh* m = MessageViewer.get()) {
    // The player may have turned along the path, so the banner goes ahead of the head and not to
    // its scene pose.
    faceThePlayer(m->object(), bannerPosition_.z);
    m->text = levelWord() + std::to_string(Level) + "\n5";
  }
  if (pc) pc->ResumePlayer();
}

// Level is unchanged, so the same level number is played again from its start. StartGame hides the
// tutorial shown here.
void GTwoGameController::RestartLevel() {
  setShown(Tutorial.get(), true);
  setShown(UiPointer.get(), false);
  StartLevel();
}

void GTwoGameController::StopTutorial() {
  setShown(Tutorial.get(), false);
}

GZ_REFLECT_DEFINE(GTwoGameController, Tutorial, Hands, UiPointer, CompleteText, PanelDistance,
                  MinLengthInLevel, MinJumpRoadStartLevel, MaxBrickCount, BrickTemplates,
                  BrickParent, LookAhead, Bricks, LevelDesign, Knife, GemPointer, DesignPointer,
                  LastPosition, ZeroRotation, GameOver, UpdateGem, CutGems, EndPointReached,
                  StartNextLevel, ResumeLevel, RestartLevel, StopTutorial)

}  // namespace gz
