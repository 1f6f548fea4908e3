// Scene tests of the hub: the real Home scene, templates and text table copied into a scratch
// asset folder together with small stand-in game scenes, and a store file that outlives the
// App so that a new App is a new start of the app on the same phone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "hub/home_controller.h"
#include "hub/home_settings.h"
#include "shared/all_master.h"
#include "support/assets.h"
#include "support/temp_dir.h"

namespace gz::test {

inline Date day(int y, int m, int d) {
  return Date{y, m, d};
}
/// The date n days after d.
inline Date addDays(const Date& d, int n) {
  long z = daysFromCivil(d) + n - 719162 + 719468;  // back to days since 0000-03-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int dd = int(doy - (153 * mp + 2) / 5 + 1);
  const int mm = int(mp < 10 ? mp + 3 : mp - 9);
  const int yy = int(long(yoe) + era * 400 + (mm <= 2));
  return Date{yy, mm, dd};
}

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path assets = shippedAssets();
    const fs::path out = dir.path();
    fs::create_directories(out / "scenes");
    fs::copy_file(assets / "scenes" / "Home.json", out / "scenes" / "Home.json");
    fs::copy(assets / "templates", out / "templates", fs::copy_options::recursive);
    fs::copy(assets / "text", out / "text", fs::copy_options::recursive);
    const fs::path standIns = fs::path(GAZEHUB_TEST_DATA) / "hub" / "scenes";
    for (const auto& e : fs::directory_iterator(standIns))
      fs::copy_file(e.path(), out / "scenes" / e.path().filename());
  }

  /// A new start of the app (a new process) on date today, in the hub.
  App& launch(const Date& today, bool loadHome = true) {
    app.reset();
    AppOptions o = dir.appOptions();
    o.today = today;
    app = makeApp(o);
    if (loadHome) openHub();  // Start runs on the first frame
    return *app;
  }

  /// Loads the hub in the running app and runs its first frame.
  void openHub() {
    ASSERT_EQ(app->scenes().loadNow("Home"), "");
    frames(1);
  }

  /// Back to the hub from a game in the same process: the way every game scene returns.
  void returnToHub() {
    ASSERT_EQ(app->scenes().loadNow("3"), "");
    frames(2);
    openHub();
  }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  /// Runs frames until the game clock has advanced by seconds.
  void runFor(double seconds, float dt = 1.0f / 60) {
    const double end = app->time().time + seconds - 1e-6;
    while (app->time().time < end) app->frame(dt);
  }

  Object* find(const std::string& path) {
    Object* o = app->world().find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  bool shown(const std::string& path) {
    Object* o = find(path);
    return o && o->activeInHierarchy();
  }
  /// Taps the control on the object at path, as a finger would; false when it does not react.
  bool tap(const std::string& path) {
    Object* o = find(path);
    if (!o) return false;
    for (auto& c : o->components())
      if (auto* t = dynamic_cast<Tappable*>(c.get())) return t->OnTap();
    ADD_FAILURE() << path << " has no control";
    return false;
  }
  std::string text(const std::string& path) {
    Object* o = find(path);
    Text* t = o ? o->get<Text>() : nullptr;
    EXPECT_NE(t, nullptr) << path << " has no Text";
    return t ? t->text : "";
  }

  HomeController& home() {
    Object* o = app->world().find("Canvas/Home");
    HomeController* h = o ? o->get<HomeController>() : nullptr;
    if (!h) throw std::runtime_error("the hub has no HomeController");
    return *h;
  }
  AllMaster* master() { return AllMaster::master(*app); }
  Prefs& prefs() { return app->prefs(); }
  /// Marks the store as that of a phone on which the hub first started on date first.
  void seedFirstStart(const Date& first) {
    prefs().setInt("First_Open", 420);
    prefs().setString("wesdfrD$43", formatDate(first));
    prefs().setInt("G_2_GMS", 420);
    prefs().flush();
  }
  /// A phone that first ran the hub days ago, now back in the hub from a game.
  void homeFromGame(const Date& today) {
    launch(today, false);
    seedFirstStart(addDays(today, -3));
    openHub();
    returnToHub();
    // Keep the rate prompt from covering what the tests look at.
    find("Canvas/RateDialog")->setActive(false);
  }
  /// True when some log line contains part.
  bool logged(const std::string& part) const { return test::logged(*app, part); }

  TempDir dir;
  std::unique_ptr<App> app;

  static constexpr const char* kHome = "Canvas/HomePage";
  static constexpr const char* kStart = "Canvas/StartPage";
  static constexpr const char* kBonus = "Canvas/DailyBonusDialog";
  static constexpr const char* kOpenWith = "Canvas/OpenWithDialog";
};

}  // namespace gz::test
