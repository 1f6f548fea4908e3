// The real scenes "10" (stereo) and "10.1" (flat) played through headless, looking as a person
// would: the countdown, flying, shooting bees, a loss, a continue for five gems, a second loss
// and home; the shipped demo scripts replayed through the binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "bee_bot.h"
#include "bee_fixture.h"
#include "engine/scene/scene_manager.h"
#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

using nlohmann::json;

class BeeScene : public ::testing::TestWithParam<const char*> {
 protected:
  void open(const std::string& scene, int storedGems = 0) {
    AppOptions o = dir.appOptionsWithShippedAssets();
    o.seed = 3;
    app = makeApp(o);
    if (storedGems) {
      app->prefs().setInt("G_2_GMS", storedGems);
      app->prefs().flush();
    }
    ASSERT_EQ(app->scenes().loadNow(scene), "");
    app->frame(kDt);
    gc = find("Bees")->get<GTenGameController>();
    pc = find("Bees/Player")->get<GTenPlayerController>();
    ASSERT_TRUE(gc && pc);
  }
  Object* find(const std::string& path) {
    Object* o = app->world().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool shown(const std::string& path) { return find(path)->activeInHierarchy(); }
  bool over() { return shown("Bees/GameOverMenu"); }
  Object* head() { return &Camera::main(*app)->object(); }
  void lookAt(const Vec3& p) { app->input().lookOverride = lookRotation(p - head()->position()); }
  /// The bee nearest the player.
  Object* nearestBee() {
    Object* best = nullptr;
    float d = 1e9f;
    for (Object* b : find("Bees/Swarm")->children())
      if (float l = length(b->position() - pc->object().position()); l < d) d = l, best = b;
    return best;
  }
  /// Runs frames for seconds of game time, calling each before every frame; stops early when
  /// until returns true (and then says so).
  bool runFor(double seconds, const std::function<void()>& each = {},
              const std::function<bool()>& until = {}) {
    const double end = app->time().time + seconds;
    while (app->time().time < end) {
      if (each) each();
      app->frame(kDt);
      if (until && until()) return true;
    }
    return false;
  }
  /// Looks straight up: the flyer almost hangs in the air and the near bees come to it.
  bool waitForABee() {
    return runFor(
        90, [&] { lookAt(pc->object().position() + Vec3(0, 100, 0.5f)); }, [&] { return over(); });
  }
  bool gazeAt(const std::string& path, const std::function<bool()>& done) {
    return runFor(
        4, [&] { lookAt(find(path)->position()); }, done);
  }

  static constexpr float kDt = 1.0f / 60;
  TempDir dir;
  std::unique_ptr<App> app;
  GTenGameController* gc = nullptr;
  GTenPlayerController* pc = nullptr;
};

TEST_P(BeeScene, CountdownFlyShootLoseContinueLoseAndGoHome) {
  open(GetParam(), 420 + 5);
  const Vec3 start = pc->object().position();
  Object* bee = find("Bees/Swarm/Bee0");
  const Vec3 beeAt = bee->position();
  // The countdown: nothing moves, nothing falls.
  runFor(5.0, [&] { lookAt(find("Bees/Player/Ahead")->position()); });
  EXPECT_EQ(pc->object().position(), start);
  EXPECT_EQ(bee->position(), beeAt);
  EXPECT_FALSE(pc->AllowMove);
  runFor(0.5);
  ASSERT_TRUE(pc->AllowMove) << "play starts straight after the countdown, with no menu";
  EXPECT_TRUE(GTenBee::AllowMove(*app));
  EXPECT_FALSE(shown("Bees/Countdown/Overlay/WaitingScreen"));

  // Fly ahead and a little up: forward, and down by less than the fall.
  const Vec3 before = pc->object().position();
  runFor(2, [&] { app->input().lookOverride = euler(-20, 0, 0); });
  const Vec3 flown = pc->object().position() - before;
  EXPECT_GT(flown.z, 2 * 12 * 0.9f * 0.9f);
  EXPECT_LT(flown.y, 0);
  EXPECT_GT(flown.y, -2 * 9.81f);

  // Hunt: the gun fires at the bee in view; hits score and throw the bee back.
  const bool scored = runFor(
      25, [&] { lookAt(nearestBee()->position()); }, [&] { return pc->Score >= 3; });
  ASSERT_TRUE(scored) << "score " << pc->Score;
  EXPECT_EQ(find("Bees/Player/GunMount/ScoreBoard/Score")->get<TextMesh>()->text,
            std::to_string(pc->Score));
  EXPECT_FALSE(over()) << "a first run that hunts lasts";

  ASSERT_TRUE(waitForABee());
  const int score = pc->Score;
  EXPECT_FALSE(GTenBee::AllowMove(*app));
  EXPECT_EQ(pc->object().position(), find("Bees/GameOverLocation")->position());
  EXPECT_EQ(find("Bees/GameOverMenu/Score")->get<TextMesh>()->text, std::to_string(score));
  EXPECT_EQ(app->prefs().getInt("G_10_High_Score"), score);
  EXPECT_TRUE(pc->UiPointer->activeInHierarchy());

  ASSERT_TRUE(gazeAt("Bees/GameOverMenu/Continue", [&] { return !over(); }));
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420) << "five gems paid";
  EXPECT_EQ(find("Bees/Countdown/Overlay/Hud/GemViewer")->get<Text>()->text, "0");
  EXPECT_EQ(pc->Score, score) << "the score carries on";
  EXPECT_EQ(pc->object().position(), start);
  EXPECT_TRUE(GTenBee::AllowMove(*app));

  ASSERT_TRUE(waitForABee());
  // Too few gems now: the continue does nothing and the menu stays.
  EXPECT_FALSE(gazeAt("Bees/GameOverMenu/Continue", [&] { return !over(); }));
  EXPECT_TRUE(
      gazeAt("Bees/GameOverMenu/Home", [&] { return app->scenes().activeSceneName() == "Home"; }));
  EXPECT_EQ(app->screen().orientation, Orientation::Portrait);
}

INSTANTIATE_TEST_SUITE_P(Variants, BeeScene, ::testing::Values("10", "10.1"));

// The bot plays as a person would, seeded as `gazehub run --seed 1`: its looks are the scene's
// demo script, and GAZEHUB_WRITE_BEE_DEMO=assets/demo writes them there.
class BeeStory : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    app = makeApp(dir.appOptionsWithShippedAssets());
    ASSERT_EQ(app->scenes().loadNow(GetParam()), "");
  }
  GTenPlayerController* player() {
    Object* o = app->world().find("Bees/Player");
    return o ? o->get<GTenPlayerController>() : nullptr;
  }
  /// The fastest bee now.
  float topBeeSpeed() {
    float top = 0;
    for (Object* b : app->world().find("Bees/Swarm")->children())
      top = std::max(top, b->get<GTenBee>()->Speed);
    return top;
  }
  bool flat() const { return std::string(GetParam()) == "10.1"; }
  /// The phone held as a player holds it, the gaze ahead (or straight up), until the flight
  /// starts; the flyer, or null with a test failure.
  GTenPlayerController* countdown(BeeBot& bot, bool up) {
    if (flat()) {
      EXPECT_TRUE(bot.holdPhoneUpright()) << bot.error();
    }
    EXPECT_TRUE(bot.look(up ? "Bees/Player/Up" : "Bees/Player/Ahead"));
    GTenPlayerController* pc = player();
    if (!pc) {
      ADD_FAILURE() << "no flyer";
      return nullptr;
    }
    EXPECT_TRUE(bot.play(8, up, [&] { return pc->AllowMove; })) << "the flight starts";
    return pc;
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_P(BeeStory, APersonHuntsGivesUpContinuesGivesUpAgainAndGoesHome) {
  BeeBot bot(*app, 0.5, 0.3f);
  if (flat()) {
    ASSERT_TRUE(bot.holdPhoneUpright()) << bot.error();
  }
  ASSERT_TRUE(bot.look("Bees/Player/Ahead"));
  for (int i = 0; i < 60; ++i) bot.frame();
  ASSERT_TRUE(bot.addGems(5)) << bot.error();
  GTenPlayerController* pc = player();
  ASSERT_NE(pc, nullptr);
  auto over = [&] { return bot.over(); };
  EXPECT_FALSE(bot.play(25, false, over)) << "lost while hunting, at " << app->time().time;
  EXPECT_GE(pc->Score, 3) << "the hunt hits bees";
  ASSERT_TRUE(bot.play(150, true, over)) << "bees reach a flyer that hangs in the air";
  const int score = pc->Score;
  EXPECT_EQ(app->prefs().getInt("G_10_High_Score"), score);
  ASSERT_TRUE(bot.select("Bees/GameOverMenu/Continue", [&] { return !bot.over(); }));
  EXPECT_EQ(app->prefs().getInt("G_2_GMS"), 420);
  EXPECT_FALSE(bot.play(5, false, over));
  EXPECT_GE(pc->Score, score);
  ASSERT_TRUE(bot.play(150, true, over));
  ASSERT_TRUE(bot.select("Bees/GameOverMenu/Home",
                         [&] { return app->scenes().activeSceneName() == "Home"; }));
  if (const char* out = std::getenv("GAZEHUB_WRITE_BEE_DEMO"))
    std::ofstream(std::string(out) + "/" + GetParam() + ".json") << bot.script();
  std::vector<std::string> events;
  for (const auto& e : app->analytics().events()) events.push_back(e.name + ":" + e.value);
  EXPECT_THAT(events, ::testing::IsSupersetOf({"level_start:Lumeth", "level_end:Bees"}));
}

// Slow to choose and seeing only what is in front of it, a newcomer still lasts half a minute;
// every bee it shoots comes back at a speed drawn in the scene's [2, 4], whatever the score.
TEST_P(BeeStory, ASlowFirstTimePlayerSurvivesTheFirstHalfMinuteAndShotBeesKeepTheirPace) {
  BeeBot bot(*app, 1.5, 0.6f);
  GTenPlayerController* pc = nullptr;
  ASSERT_NO_FATAL_FAILURE(pc = countdown(bot, false));
  const double start = app->time().time;
  EXPECT_FALSE(bot.play(30, false, [&] { return bot.over(); }))
      << "caught after " << app->time().time - start << " s";
  float slowest = 1e9f, fastest = 0;
  bot.play(60, false, [&] {
    for (Object* b : app->world().find("Bees/Swarm")->children()) {
      slowest = std::min(slowest, b->get<GTenBee>()->Speed);
      fastest = std::max(fastest, b->get<GTenBee>()->Speed);
    }
    return bot.over();
  });
  EXPECT_GE(pc->Score, 20) << "it shot bees";
  EXPECT_GE(slowest, 2);
  EXPECT_LE(fastest, 4) << "score " << pc->Score;
}

// A newcomer who flies off and stares straight up, pressed against the ceiling anywhere under
// it (the middle, a corner): the swarm still comes and the run ends.
TEST_P(BeeStory, StaringUpUnderTheCeilingAnywhereTheBeesStillCome) {
  // The ceiling's underside is at 170.
  for (const Vec3 at : {Vec3(0, 168, 0), Vec3(43, 168, 43), Vec3(-43, 168, 43), Vec3(43, 168, -43),
                        Vec3(-43, 168, -43)}) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.z);
    app.reset();  // one store user at a time
    app = makeApp(dir.appOptionsWithShippedAssets());
    ASSERT_EQ(app->scenes().loadNow(GetParam()), "");
    BeeBot bot(*app, 1.5, 0.6f);
    GTenPlayerController* pc = nullptr;
    ASSERT_NO_FATAL_FAILURE(pc = countdown(bot, true));
    auto* body = pc->object().get<CharacterController>();
    body->setEnabled(false);
    pc->object().setPosition(at);
    body->setEnabled(true);
    ASSERT_TRUE(bot.play(120, true, [&] { return bot.over(); })) << "no bee came in two minutes";
    EXPECT_GT(pc->object().position().y, 1000) << "parked at the game-over place";
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, BeeStory, ::testing::Values("10", "10.1"));

class BeeDemo : public ::testing::TestWithParam<const char*> {};

// The demo loses twice: once it looks at the continue button, then at the home button.
TEST_P(BeeDemo, TheDemoScriptPlaysLosesContinuesAndGoesHome) {
  TempDir dir;
  json script = readJson(shippedAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  double continueAt = -1, homeAt = -1;
  for (const json& a : script) {
    if (continueAt < 0 && a.value("look", "") == "Bees/GameOverMenu/Continue") continueAt = a["at"];
    if (homeAt < 0 && a.value("look", "") == "Bees/GameOverMenu/Home") homeAt = a["at"];
  }
  ASSERT_GT(continueAt, 20) << "the demo plays a while first";
  ASSERT_GT(homeAt, continueAt);
  script.push_back({{"at", continueAt}, {"dump", dir.file("loss.json")}});
  script.push_back({{"at", homeAt}, {"dump", dir.file("again.json")}});
  std::stable_sort(script.begin(), script.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", script.dump());
  const RunResult r = runGazehub(std::string("run ") + GetParam() + " --quiet --seed 1 --frames " +
                                 std::to_string(int((homeAt + 5) * 60)) + " --prefs " +
                                 dir.file("prefs.sqlite") + " --assets " + shippedAssets() +
                                 " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;
  auto player = [](const json& dump) -> const json& {
    for (const json& o : dump["objects"])
      if (o["path"] == "Bees/Player") return o["components"]["GTenPlayerController"];
    static const json kNone;
    ADD_FAILURE() << "no player in the dump";
    return kNone;
  };
  const json loss = readJson(dir.file("loss.json"));
  const json again = readJson(dir.file("again.json"));
  ASSERT_TRUE(loss.is_object() && again.is_object());
  const int score = player(loss)["Score"];
  EXPECT_GE(score, 3) << "the demo shoots bees";
  EXPECT_EQ(player(loss)["HighScore"], score);
  const int second = player(again)["Score"];
  EXPECT_GE(second, score) << "continued with the score";
  const json end = readJson(dir.file("end.json"));
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["prefs"]["G_10_High_Score"]["value"], second);
  EXPECT_EQ(end["prefs"]["G_2_GMS"]["value"], 420) << "five gems added, five paid";
}

INSTANTIATE_TEST_SUITE_P(Variants, BeeDemo, ::testing::Values("10", "10.1"));

}  // namespace
}  // namespace gz::test
