/*
 * Runs the flight scene around the craft: the countdown, the menus and the three-by-three grid of
 * cells that is reused to make an endless stage. The countdown leads to the menu, whose start
 * hands over to the player component; a crash comes back through GameOver, and the player may then
 * pay to go on, reload the scene or leave. The grid has no position data of its own: a cell's
 * column and its index there decide where it stands, so ReArrangeStage reorders the references
 * first and then moves the cells to match.
 */
#include "games/stage/game.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "framework/countdown.h"
#include "games/stage/player.h"
#include "games/stage/stage.h"
#include "shared/readouts.h"
#include "shared/wallet.h"
#include "vr/card_board_loader.h"
#include "vr/plc.h"

namespace gz {

namespace {

using Column = std::vector<Ref<GameSixCellController>>;

// Row r goes to z = 100 r, so row 2 of the left column stands at (-100, 0, 200). An empty
// reference is skipped and leaves its spot bare.
void place(const Column& col, float x) {
  for (size_t r = 0; r < col.size(); ++r)
    if (GameSixCellController* cell = col[r].get())
      cell->object().setPosition(Vec3(x, 0, GSixGameController::kCellPitch * float(r)));
}

void reset(const Ref<GameSixCellController>& cell) {
  if (GameSixCellController* c = cell.get()) c->ResetCell();
}

}  // namespace

GSixPlayerController* GSixGameController::player() const {
  Object* p = Player.get();
  return p ? p->get<GSixPlayerController>() : nullptr;
}

void GSixGameController::Update() {
  const float dt = world().time().deltaTime;
  showFrameRate(fps, c, f, dt, kFpsUnit);
  if (ShowStartTimer) countdown(dt);
}

void GSixGameController::countdown(float dt) {
  // The cover comes down with the "1"; the count is over at 0.
  static constexpr Countdown kCount{1, 0};
  if (!kCount.show(StartTimer, dt, StartTimerView, BlackCover)) return;
  // However long the last frame was, the countdown ends here.
  if (TextMesh* v = StartTimerView.get()) v->text = "0";
  setShown(Menu, true);
  setShown(Pointer, true);
  ShowStartTimer = false;
  enterPlayView(app(), WaitingScreen, Mask, GYC.get(), Loader);
}

void GSixGameController::StartGame() {
  setShown(Tutorial, true);
  // The method is found by this string, so renaming StopTutorial means changing it here and in the
  // reflection list too.
  invoke("StopTutorial", 2);
  if (GSixPlayerController* pc = player()) pc->StartGame(false);
  setShown(Pointer, false);
  setShown(Menu, false);
  setShown(GameOverMenu, false);
}

void GSixGameController::StopTutorial() {
  setShown(Tutorial, false);
}

void GSixGameController::GameOver() {
  setShown(Pointer, true);
  setShown(GameOverMenu, true);
}

void GSixGameController::ResumeGame() {
  Prefs& prefs = app().prefs();
  // This test and the player test come before any change, so with 4 gems, or with no player
  // component, no flight starts and nothing is charged.
  if (Wallet::shown(prefs.getInt(GEMS)) < kContinuePrice) return;
  GSixPlayerController* pc = player();
  if (!pc) return;
  pc->StartGame(true);
  setShown(Pointer, false);
  setShown(Menu, false);
  setShown(GameOverMenu, false);
  pc->gems -= kContinuePrice;
  Wallet::save(prefs, pc->gems);
  if (TextMesh* t = GemViewer.get()) t->text = std::to_string(Wallet::shown(pc->gems));
}

void GSixGameController::ReLoadGame() {
  app().scenes().reload();
}

void GSixGameController::GoHomeScene() {
  leaveForHub(app(), Loader);
}

// Guards the rotation and the fixed index 2 in ReArrangeStage, which need three entries per
// column. It counts entries only; a reference inside may still be empty, and place and reset allow
// for that.
bool GSixGameController::gridComplete() const {
  return LeftBlocks.size() == 3 && MiddleBlocks.size() == 3 && RightBlocks.size() == 3;
}

void GSixGameController::ReArrangeStage(int i) {
  if (i < -1 || i > 1 || !gridComplete()) return;
  const float x = kCellPitch;
  // Moves only: references are rotated and swapped in place, nothing is allocated.
  if (i == 0) {
    // Rows shift back in every column; the row that fell behind goes ahead, re-laid.
    for (Column* col : {&MiddleBlocks, &LeftBlocks, &RightBlocks})
      std::rotate(col->begin(), col->begin() + 1, col->end());
  } else if (i == 1) {
    std::swap(LeftBlocks, MiddleBlocks);   // left: the old middle
    std::swap(MiddleBlocks, RightBlocks);  // middle: the old right; right: the old left
  } else {
    std::swap(MiddleBlocks, RightBlocks);  // right: the old middle
    std::swap(LeftBlocks, MiddleBlocks);   // left: the old right; middle: the old left
  }
  // Reordering references moves no object, so every cell gets its position written again, before
  // the recycled ones are reset.
  place(MiddleBlocks, 0);
  place(LeftBlocks, -x);
  place(RightBlocks, x);
  if (i == 0) {
    // Rows 0, 1, 2 have become 1, 2, 0, so index 2 now holds the old front row, moved to z = 200.
    for (Column* col : {&MiddleBlocks, &LeftBlocks, &RightBlocks}) reset((*col)[2]);
    return;
  }
  // Only the column that changed sides is laid out anew: for 1 the old left one, now at x = 100;
  // for -1 the old right one, now at x = -100. The other two keep the layout the player has
  // already seen.
  for (const Ref<GameSixCellController>& cell : i == 1 ? RightBlocks : LeftBlocks) reset(cell);
}

void registerStageComponents(Registry& r) {
  r.add<GameSixCellController>();
  r.add<six_worker>();
  r.add<GSixPlayerController>();
  r.add<GSixGameController>();
}

GZ_REFLECT_DEFINE(GSixGameController, LeftBlocks, MiddleBlocks, RightBlocks, GYC, Loader, Tutorial,
                  Player, Pointer, Menu, GameOverMenu, WaitingScreen, Mask, BlackCover,
                  StartTimerView, GemViewer, fps, ShowStartTimer, StartTimer, c, f, StartGame,
                  ResumeGame, ReLoadGame, GoHomeScene, GameOver, StopTutorial, ReArrangeStage)

}  // namespace gz
