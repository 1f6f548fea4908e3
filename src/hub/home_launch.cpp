// Game launch: the play actions of the cards and island entries, the open-with dialog, the
// cover that shows the load progress and the three background scene loaders.
#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "hub/home_controller.h"
#include "hub/hub_util.h"
#include "shared/all_master.h"

namespace gz {

namespace {

/// The first active object at or under o whose Button calls op on target with arg.
Object* findBoundControl(Object& o, const Component& target, const OpInfo* op,
                         const std::string& arg) {
  if (!o.activeInHierarchy()) return nullptr;
  if (const Button* b = o.get<Button>())
    for (const EventBinding& e : b->onClick.bindings)
      if (e.target.get() == &target && e.op == op && e.arg.s == arg) return &o;
  for (Object* c : o.children())
    if (Object* hit = findBoundControl(*c, target, op, arg)) return hit;
  return nullptr;
}

}  // namespace

Object* HomeController::pressedControl(const char* op, const std::string& arg) const {
  const OpInfo* info = classInfo().op(op);
  // The UI's selected control is the pressed one when the UI system records it.
  if (Object* sel = app().shared<UiState>().selected.get())
    if (Object* hit = findBoundControl(*sel, *this, info, arg); hit == sel) return sel;
  // Otherwise the control bound to this very call: for a tap that is the one tapped, since
  // each card's control carries its own index.
  for (Object* root : world().roots())
    if (Object* hit = findBoundControl(*root, *this, info, arg)) return hit;
  return nullptr;
}

bool HomeController::dialogBlocksPlay() const {
  return shown(DailyBonusDialog) || shown(RateDialog) || shown(OpenWithDialog) || shown(ExitDialog);
}

bool HomeController::beginPlay(Object* card) {
  Object* first = card ? card->child(0) : nullptr;
  Cover = first ? first->get<Image>() : nullptr;
  // A scene file cannot set an Image's "type" (the key names the component class), so the
  // cover is made a filled image here; its fill method and origin come from the scene.
  if (Image* c = Cover.get()) c->type = Image::Type::Filled;
  if (IsGameLoading) {
    if (Image* c = Cover.get()) c->setEnabled(false);
    return false;
  }
  return true;
}

void HomeController::PlayFreeButtonAction(const std::string& scene_index) {
  if (dialogBlocksPlay()) return;
  // On a hub list card the pressed control is a child of the card.
  Object* control = pressedControl("PlayFreeButtonAction", scene_index);
  if (!beginPlay(control ? control->parent() : nullptr)) return;
  SceneName = scene_index;
  if (Image* c = Cover.get()) c->setEnabled(true);
  IsGameLoading = true;
  app().prefs().flush();
  // The ride and the walk hand out no gems, so they get no gem hint.
  setShown(GemHint, scene_index != "4" && scene_index != "5");
  setShown(OpenWithDialog, true);
}

void HomeController::PlayFromPopularAction(const std::string& scene_index) {
  if (dialogBlocksPlay()) return;
  // On the popular strip the pressed control is the card itself.
  if (!beginPlay(pressedControl("PlayFromPopularAction", scene_index))) return;
  SceneName = scene_index;
  if (Image* c = Cover.get()) c->setEnabled(true);
  IsGameLoading = true;
  app().prefs().flush();
  setShown(OpenWithDialog, true);
}

void HomeController::OpenWenmoor(const std::string& wenmoor) {
  if (dialogBlocksPlay()) return;
  Object* control = pressedControl("OpenWenmoor", wenmoor);
  Object* entry = nullptr;
  for (const Ref<Object>& e : Wenmoors)
    if (Object* o = e.get(); o && control && (control == o || control->isChildOf(o))) entry = o;
  if (!beginPlay(entry)) return;
  IsGameLoading = true;
  if (Image* c = Cover.get()) c->setEnabled(true);
  SceneName = wenmoor;
  LoadWenmoorScene();
}

void HomeController::CloseOpenWithDialog() {
  setShown(OpenWithDialog, false);
  if (Image* c = Cover.get()) c->setEnabled(false);
  IsGameLoading = false;
}

void HomeController::LoadScene() {
  startLoader(SceneName + ".1", 1);
}
void HomeController::LoadCardboardScene() {
  startLoader(SceneName, 0);
}
void HomeController::LoadWenmoorScene() {
  startLoader(SceneName, 0);
}

void HomeController::startLoader(const std::string& scene, int sdk) {
  // The dialog stays up while its scene loads; a second choice must not start a second load.
  if (loaderRunning_) {
    app().log().info("HomeController: a scene is already loading; \"" + scene + "\" ignored");
    return;
  }
  loaderRunning_ = true;
  startCoroutine(loadSceneTask(scene, sdk));
}

void HomeController::updateCover(float dt) {
  if (Image* c = Cover.get()) c->fillAmount = moveTowards(c->fillAmount, 1 - LoadTarget, 3 * dt);
}

Task HomeController::loadSceneTask(std::string scene, int sdk) {
  if (AllMaster* m = AllMaster::master(app()))
    m->SDK = sdk;
  else
    app().log().error("HomeController: no AllMaster; the game cannot tell its variant");
  std::shared_ptr<AsyncLoad> load = app().scenes().loadAsync(scene);
  if (!load) {
    loaderFailed(scene, "no such scene");
    co_return;
  }
  load->allowSceneActivation = false;
  do {
    co_await WaitSeconds{0.3f};
    if (!load->error.empty()) {
      loaderFailed(scene, load->error);
      co_return;
    }
    LoadTarget = load->progress;
  } while (LoadTarget < 0.9f);
  co_await WaitSeconds{1.0f};
  load->allowSceneActivation = true;
  app().screen().orientation = Orientation::LandscapeLeft;
}

void HomeController::loaderFailed(const std::string& scene, const std::string& why) {
  // Back to idle, so the other cards work again; the hub stays as it was before the press.
  app().log().error("HomeController: cannot load scene \"" + scene + "\": " + why);
  loaderRunning_ = false;
  IsGameLoading = false;
  LoadTarget = 0;
  setShown(OpenWithDialog, false);
  if (Image* c = Cover.get()) c->setEnabled(false);
}

}  // namespace gz
