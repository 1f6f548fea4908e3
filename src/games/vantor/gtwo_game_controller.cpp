#include "games/vantor/gtwo_game_controller.h"

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "games/vantor/gtwo_player_controller.h"
#include "games/vantor/vantor_brick.h"
#include "games/vantor/vantor_variant.h"
#include "hub/all_master.h"

namespace gz {

using vantor::setShown;

namespace {
bool shownInScene(const Ref<Object>& o) {
  const Object* p = o.get();
  return p && p->activeInHierarchy();
}
}  // namespace

void GTwoGameController::Awake() {
  Bricks.reserve(size_t(MaxBrickCount > 0 ? MaxBrickCount : 0));
}

void GTwoGameController::Start() {
  Level = app().prefs().getInt(LEVEL_KEY);
  Gems = app().prefs().getInt(GEMS);
  if (Gems == 0) {
    app().prefs().setInt(GEMS, saved::kGemOffset);
    app().prefs().flush();
    Gems = saved::kGemOffset;
  }
  showGems();
  Bricks.clear();
  StartLevel();
}

void GTwoGameController::showGems() {
  if (Text* t = GemViewer.get()) t->text = std::to_string(Gems - saved::kGemOffset);
}

void GTwoGameController::showBanner(const char* tail) {
  TextMesh* m = MessageViewer.get();
  if (!m) return;
  setShown(&m->object(), true);
  m->text = "LEVEL " + std::to_string(Level) + tail;
}

void GTwoGameController::StartLevel() {
  setShown(Hands.get(), true);
  setShown(GameOverUI.get(), false);
  if (GTwoPlayerController* pc = PC.get()) pc->ResetPlayer();
  _isGameOver = false;
  CloseCounter = 0;
  GemPointer = draw(5, MaxBrickCount);
  DesignLevel(Level);
  ShowStartTimer = true;
  StartTimer = 5;
  showBanner("\n5");
}

void GTwoGameController::Update() {
  const float dt = world().time().deltaTime;
  ++c;
  f += dt;
  if (f >= 1) {
    if (Text* t = fps.get()) t->text = std::to_string(c);
    c = 0;
    f = 0;
  }
  if (!ShowStartTimer) return;
  StartTimer -= dt;
  const float t = StartTimer;
  const char* digit = nullptr;
  if (t > 4) {
    digit = "5";
  } else if (t > 3) {
    digit = "4";
  } else if (t > 2) {
    digit = "3";
  } else if (t > 1) {
    digit = "2";
  } else if (t > 0) {
    digit = "1";
    setShown(BlackCover.get(), true);
  } else if (t > -0.3f) {
    digit = "0";
    setShown(WaitingScreen.get(), false);
    const bool flat = vantor::flatVariant(app());
    if (flat) setShown(Mask.get(), true);
    ResumeRequest = false;
    if (!flat && !shownInScene(Loader)) setShown(Loader.get(), true);
  } else if (IsLoading) {
    IsLoading = false;
    StartTimer = 5;
    setShown(Tutorial.get(), true);
  } else {
    ShowStartTimer = false;
    if (TextMesh* m = MessageViewer.get()) setShown(&m->object(), false);
    if (GTwoPlayerController* pc = PC.get()) pc->StartPlayer();
    setShown(Tutorial.get(), false);
  }
  if (digit) {
    if (Text* v = StartTimerView.get()) v->text = digit;
    showBanner(t > 4             ? "\n 5"
               : digit[0] == '4' ? "\n4"
               : digit[0] == '3' ? "\n3"
               : digit[0] == '2' ? "\n2"
               : digit[0] == '1' ? "\n1"
                                 : "\n0");
  }
}

void GTwoGameController::GameOver() {
  _isGameOver = true;
  setShown(Hands.get(), false);
  setShown(GameOverUI.get(), true);
}

void GTwoGameController::UpdateGem() {
  Gems += 1;
  app().prefs().setInt(GEMS, Gems);
  const int n = int(LevelDesign.size());
  if (MaxBrickCount < n - DesignPointer)
    GemPointer = draw(DesignPointer + 1, DesignPointer + MaxBrickCount);
  app().prefs().flush();
  showGems();
}

void GTwoGameController::CutGems(int gems) {
  Gems -= gems;
  app().prefs().setInt(GEMS, Gems);
  app().prefs().flush();
  showGems();
}

void GTwoGameController::EndPointReached() {
  setShown(Hands.get(), false);
  showBanner("\n\nLEVEL COMPLETES");
  invoke("StartNextLevel", 6);
}

void GTwoGameController::StartNextLevel() {
  Level += 1;
  app().prefs().setInt(LEVEL_KEY, Level);
  app().prefs().flush();
  StartLevel();
}

void GTwoGameController::ResumeLevel() {
  if (Gems < saved::kGemOffset + kContinuePrice) return;
  CutGems(kContinuePrice);
  setShown(UiPointer.get(), false);
  ResumeRequest = true;
  GTwoPlayerController* pc = PC.get();
  if (pc) pc->object().setPosition(respawnPoint());
  setShown(Hands.get(), true);
  setShown(GameOverUI.get(), false);
  _isGameOver = false;
  if (pc) pc->StopPlayer();
  ShowStartTimer = true;
  StartTimer = 5;
  showBanner("\n5");
  if (pc) pc->ResumePlayer();
}

void GTwoGameController::RestartLevel() {
  setShown(Tutorial.get(), true);
  setShown(UiPointer.get(), false);
  StartLevel();
}

void GTwoGameController::StopTutorial() {
  setShown(Tutorial.get(), false);
}

void GTwoGameController::GoHomeScene() {
  if (!vantor::flatVariant(app()))
    if (Object* l = Loader.get())
      for (auto& comp : l->components())
        if (const OpInfo* op = comp->classInfo().op("StopXR")) {
          op->call(*comp, Arg::none());
          break;
        }
  app().screen().orientation = Orientation::Portrait;
  app().scenes().load("Home");
}

void GTwoGameController::reflect(ClassBuilder<GTwoGameController>& builder) {
  using ReflectSelf = GTwoGameController;
  GZ_FOR_EACH(GZ_REFLECT_MEMBER_, PC, Tutorial, Loader, GameOverUI, Hands, WaitingScreen, Mask,
              BlackCover, MessageViewer, StartTimerView, GemViewer, fps, UiPointer, Level,
              ShowStartTimer, StartTimer, Gems, _isGameOver, IsLoading, ResumeRequest, c, f,
              MinLengthInLevel, MinJumpRoadStartLevel, MaxBrickCount, BrickTemplates, BrickParent,
              LookAhead, Bricks, LevelDesign, Knife, GemPointer, DesignPointer, CloseCounter,
              LastPosition, ZeroRotation, StartLevel, GameOver, UpdateGem, CutGems, EndPointReached,
              StartNextLevel, ResumeLevel, RestartLevel, GoHomeScene, StopTutorial)
}

}  // namespace gz
