/*
 * Runs the start countdown and keeps the gem readout in step with the saved wallet. StartLevel,
 * SetLoad and SkipLoad arm the countdown; Update spends it frame by frame and at its end either
 * begins another pass, if IsLoading is set, or calls StartGame. AddGem, CutGem and UpdateGem all
 * end in writeGems, which saves and then redraws.
 */
#include "framework/gmc.h"

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "framework/countdown.h"
#include "shared/all_master.h"
#include "shared/readouts.h"
#include "shared/wallet.h"
#include "vr/card_board_loader.h"

namespace gz {

namespace {
// The banner's word comes from the text table; this entry's English text is "LEVEL".
constexpr int kLevelWordText = 100;
}  // namespace

bool GMC::flatVariant() {
  return isFlatVariant(app());
}

std::string GMC::levelWord() {
  if (levelWord_.empty()) {
    const AllMaster* m = AllMaster::master(app());
    const std::string& t = m ? m->GetText(kLevelWordText) : std::string();
    levelWord_ = (t.empty() ? std::string("LEVEL") : t) + " ";
  }
  return levelWord_;
}

void GMC::Start() {
  Gems = Wallet::open(app().prefs());
  showGems();
  StartLevel(0);
}

int GMC::GetGem() {
  return Wallet::shown(Gems);
}

void GMC::writeGems() {
  Wallet::save(app().prefs(), Gems);
  showGems();
}

void GMC::showGems() {
  if (Text* t = GemViewer.get()) t->text = std::to_string(Wallet::shown(Gems));
}

void GMC::AddGem(int gem) {
  Gems += gem;
  writeGems();
}

void GMC::CutGem(int cut) {
  Gems -= cut;
  writeGems();
}

void GMC::UpdateGem() {
  Gems += 1;
  writeGems();
}

// Leaves IsLoading as it was, so a derived controller that wants a single pass calls SkipLoad or
// SetLoad afterwards.
void GMC::StartLevel(int) {
  setShown(GameOverUI, false);
  _isGameOver = false;
  CloseCounter = 0;
  ShowStartTimer = true;
  StartTimer = kCountdown;
  shownDigit_ = 0;
  if (TextMesh* m = MessageViewer.get()) {
    m->object().setActive(true);
    m->text = levelWord() + std::to_string(Level) + "\n5";
  }
}

void GMC::StartGame() {}

void GMC::SkipLoad() {
  StartTimer = kCountdown;
  IsLoading = false;
  setShown(MessageViewer, false);
  ShowStartTimer = true;
  shownDigit_ = 0;
}

void GMC::SetLoad() {
  IsLoading = false;
  StartTimer = kCountdown;
  setShown(MessageViewer, true);
  ShowStartTimer = true;
  shownDigit_ = 0;
}

void GMC::setDigit(const char* digit) {
  // Texts change only with the digit, so the countdown allocates nothing per frame.
  if (shownDigit_ == digit[0]) return;
  shownDigit_ = digit[0];
  if (TextMesh* m = MessageViewer.get())
    m->text = levelWord() + std::to_string(Level) + "\n" + digit;
  if (Text* t = StartTimerView.get()) t->text = digit;
}

void GMC::Update() {
  const float dt = world().time().deltaTime;
  showFrameRate(fps, c, f, dt, kFpsUnit);
  if (!ShowStartTimer) return;
  // The cover comes down with the "1"; the "0" lasts until kZeroBandEnd.
  static constexpr Countdown kCount{1, kZeroBandEnd};
  // The bands meet exactly: at 1.0 s left the digit turns to "1" and the phase to Covered, at 0
  // the digit turns to "0" and play view is entered, and at -0.3 the count is over.
  const Countdown::Phase phase = kCount.step(StartTimer, dt);
  if (phase != Countdown::Phase::Over) {
    setDigit(Countdown::digit(StartTimer));
    if (StartTimer <= 0) {
      ResumeRequest = false;
      enterPlayView(app(), WaitingScreen, Mask, nullptr, Loader);  // re-centred in the "1" band
    } else if (phase == Countdown::Phase::Covered) {
      setShown(BlackCover, true);
      if (!ResumeRequest)
        if (GyroController* g = gyroController.get()) g->ResetGyro();
    }
  } else if (IsLoading) {
    // A loading pass ends by starting the five seconds again; with the flag now cleared, the
    // second pass reaches StartGame. Zeroing shownDigit_ makes the texts redraw.
    IsLoading = false;
    StartTimer = kCountdown;
    shownDigit_ = 0;
  } else {
    // Cleared before StartGame, so an override that arms a new countdown there does not have it
    // switched off again.
    ShowStartTimer = false;
    setShown(MessageViewer, false);
    StartGame();
  }
}

void GMC::GoHomeScene() {
  leaveForHub(app(), Loader);
}

}  // namespace gz
