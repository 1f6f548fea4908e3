// Files that are malformed, deep or explosive get a clear error naming the file and the place,
// never a crash, an abort, a hang, a silent wrap or unbounded memory.
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "hub/hub_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

// Gives the bad numbers somewhere to land: an int, a float, and an event whose bindings pass an
// int to Hit or text to Say. Say keeps its argument so a test can read back what an invoked
// binding delivered.
class Probe : public Component {
 public:
  int count = 0;
  float speed = 0;
  std::string said;
  void Hit(int) {}
  void Say(const std::string& s) { said = s; }
  Event onDone;
  GZ_REFLECT(Probe, Component, count, speed, onDone, Hit, Say)
};

/// Makes Copies of the template Template as it wakes (or starts): a template that names itself
/// grows without end unless instantiation is capped.
class Spawner : public Component {
 public:
  std::string Template;
  int Copies = 1;
  bool InStart = false;
  void Awake() override {
    if (!InStart) spawn();
  }
  void Start() override {
    if (InStart) spawn();
  }
  GZ_REFLECT(Spawner, Component, Template, Copies, InStart)

 private:
  // The result of instantiate is ignored, so a refused copy does not end the loop. When called
  // from Awake, the copies wake inside the instantiate call and the calls nest; when called from
  // Start, they do not have to.
  void spawn() {
    for (int i = 0; i < Copies; ++i) app().scenes().instantiate(Template);
  }
};

class SceneLimitsTest : public ::testing::Test {
 protected:
  // Other.json is written and loaded here so that each test begins with a running scene, which
  // loadBad then expects to find untouched.
  SceneLimitsTest() {
    dir.write("scenes/Other.json", R"({"objects": [{"name": "Solo"}]})");
    app = std::make_unique<App>(dir.appOptions());
    app->registry().add<Probe>();
    app->registry().add<Spawner>();
    EXPECT_EQ(app->scenes().loadNow("Other"), "");
  }
  /// Loads text as scene Bad; expects a refusal that leaves the running scene alone.
  std::string loadBad(const std::string& text) {
    // Every call overwrites the same Bad.json, so a test can run many cases in a row, with Other
    // still active between them.
    dir.write("scenes/Bad.json", text);
    const std::string err = app->scenes().loadNow("Bad");
    // EXPECT rather than ASSERT, because the fatal macros only compile in functions that return
    // void, and the caller wants the error text back.
    EXPECT_FALSE(err.empty()) << "loaded";
    EXPECT_EQ(app->scenes().activeSceneName(), "Other");
    EXPECT_NE(app->world().find("Solo"), nullptr);
    return err;
  }
  // Reserves the full size first, so even the text with a million brackets is built without
  // regrowing.
  static std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  }
  // Splices fields in unchecked, after a comma, so it must hold at least one member. The object is
  // named X, which is the name that event bindings in these tests target.
  static std::string withProbe(const std::string& fields) {
    return R"({"objects": [{"name": "X", "components": [{"type": "Probe", )" + fields + "}]}]}";
  }

  // Declared before app so that it is destroyed after it: the directory outlives the App that was
  // given its paths.
  test::TempDir dir;
  std::unique_ptr<App> app;
};

// One refused scene: what labels a failure, text is the whole file, and each entry of mentions
// must occur somewhere in the error, in no particular order.
struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> mentions;
};

// Checks every mention without stopping at the first one lacking, so one run shows all that an
// error leaves out.
void expectMentions(const Case& c, const std::string& err) {
  for (const std::string& m : c.mentions)
    EXPECT_NE(err.find(m), std::string::npos) << c.what << ":\n" << err << "\nlacks: " << m;
}

TEST_F(SceneLimitsTest, NumbersOutOfRangeAreErrorsNeverWrapsOrAborts) {
  // The values sit just past a type's edge, where a careless cast would give a plausible number.
  // 4294967306 is 2^32 + 10 and would wrap to 10 in a 32-bit int; 18446744073709551615 is 2^64 - 1
  // and would wrap to -1; 9223372036854775808 is 2^63, one more than a signed 64-bit integer
  // holds. 1e39 fits a double but not a float, and 1e309 fits neither.
  const Case cases[] = {
      {"a file that is only a number too big for a double",
       "1e309",
       {"Bad.json, line 1, column", "number overflow parsing '1e309'"}},
      {"a too big number in a field",
       "{\"objects\": [\n  {\"name\": \"X\", \"position\": [0, -1e999, 0]}]}",
       {"Bad.json, line 2, column", "overflow"}},
      {"an unsigned 64-bit integer",
       R"({"objects": [{"name": "Label", "components": [{"type": "Text", "fontSize": 18446744073709551615}]}]})",
       {"object \"Label\"", "Text.fontSize", "18446744073709551615 is out of range"}},
      {"a 64-bit integer", withProbe(R"("count": 4294967306)"), {"Probe.count", "out of range"}},
      {"a float above 2^63 for an integer",
       withProbe(R"("count": 1e19)"),
       {"Probe.count", "out of range"}},
      {"a float beyond float range",
       withProbe(R"("speed": 1e39)"),
       {"Probe.speed", "out of range"}},
      {"an operation argument",
       withProbe(R"("onDone": [{"target": "X", "call": "Probe.Hit", "arg": 9223372036854775808}])"),
       {"Probe.onDone[0]", "out of range"}},
      {"a layer",
       R"({"objects": [{"name": "X", "layer": 18446744073709551615}]})",
       {"\"X\"", "layer"}},
  };
  for (const Case& c : cases) expectMentions(c, loadBad(c.text));

  // A string argument written as a number keeps its digits, however many.
  dir.write(
      "scenes/Say.json",
      withProbe(
          R"("onDone": [{"target": "X", "call": "Probe.Say", "arg": 18446744073709551615}])"));
  // Fatal on failure, since the lines below dereference the object and component this load must
  // have made.
  ASSERT_EQ(app->scenes().loadNow("Say"), "");
  Probe* p = app->world().find("X")->get<Probe>();
  p->onDone.invoke();
  EXPECT_EQ(p->said, "18446744073709551615");

  // The same overflow reached through a template: instantiate has only a null pointer to return,
  // so the place of the error is looked for in the log.
  dir.write("templates/Big.json", "1e309");
  EXPECT_EQ(app->scenes().instantiate("Big"), nullptr);
  EXPECT_TRUE(test::logged(*app, "Big.json, line 1, column"));
}

TEST_F(SceneLimitsTest, DeepNestingIsRefusedWithoutOverflowingTheStack) {
  // Each level opens an object and an array, so it costs two levels of JSON nesting. 20,000 levels
  // pass the JSON limit of 1000 by far, while 250 levels come to about 500 and parse, only to
  // break the separate limit of 200 nested objects.
  const size_t levels = 20000;
  const Case cases[] = {
      {"20,000 levels of children",
       R"({"objects": [)" + repeat(R"({"name": "n", "children": [)", levels) +
           repeat("]}", levels) + "]}",
       {"Bad.json, line 1, column", "nested more than 1000 levels deep"}},
      {"a value nested 1,000,000 arrays deep",
       withProbe("\"count\": " + repeat("[", 1000000) + repeat("]", 1000000)),
       {"Bad.json, line 1, column", "nested more than 1000 levels deep"}},
      {"250 levels of objects (within the JSON limit)",
       R"({"objects": [)" + repeat(R"({"name": "n", "children": [)", 250) + repeat("]}", 250) +
           "]}",
       {"Bad.json", "n/n/n", "objects nested more than 200 levels deep"}},
  };
  for (const Case& c : cases) expectMentions(c, loadBad(c.text));
}

TEST_F(SceneLimitsTest, TemplateChainsAreCutAtTheirNestingLimit) {
  // T0 holds T1 holds T2 ... T9999: each file is small, the chain is not.
  for (int k = 0; k < 10000; ++k)
    dir.write("templates/T" + std::to_string(k) + ".json",
              R"({"name": "L", "children": [{"template": "T)" + std::to_string(k + 1) + R"("}]})");
  // T0 is the first template and T64 the sixty-fifth, the first one past the limit of 64. The last
  // file names a T10000 that is not written, so an error about a missing template would mean the
  // chain had been followed to its end.
  const Case chain{"a chain of 10,000 templates",
                   R"({"objects": [{"template": "T0"}]})",
                   {"templates nested more than 64 deep", "\"T0\"", "\"T64\""}};
  expectMentions(chain, loadBad(chain.text));

  // Templates within the nesting limit still cannot stack objects past the depth limit.
  dir.write("templates/Tall.json", R"({"name": "t", "children": [)" +
                                       repeat(R"({"name": "t", "children": [)", 149) +
                                       repeat("]}", 149) + "]}");
  // Taller has 60 levels of its own and puts Tall below them, so 60 + 150 = 210 objects would be
  // stacked, over the limit of 200, though neither file breaks it alone.
  dir.write("templates/Taller.json", R"({"name": "u", "children": [)" +
                                         repeat(R"({"name": "u", "children": [)", 59) +
                                         R"({"template": "Tall"})" + repeat("]}", 59) + "]}");
  const Case stacked{
      "templates stacked past the object depth",
      R"({"objects": [{"template": "Taller"}]})",
      {"Taller.json", "field \"template\"", "objects nested more than 200 levels deep"}};
  expectMentions(stacked, loadBad(stacked.text));

  // Each of 60 templates includes the next 190 levels down: each file is within the limits,
  // the nested parses together are not, and must stop before they exhaust the stack.
  for (int k = 0; k < 60; ++k)
    dir.write("templates/D" + std::to_string(k) + ".json",
              R"({"name": "d", "children": [)" + repeat(R"({"name": "d", "children": [)", 188) +
                  R"({"template": "D)" + std::to_string(k + 1) + R"("})" + repeat("]}", 188) +
                  "]}");
  // 60 templates stay under the nesting limit of 64, so the object depth has to be what stops
  // this. Each file has 189 levels of its own; D0 and D1 together make 378, so the error is
  // expected at D1's include of D2, long before the end of the chain.
  const Case deepChain{"deep includes",
                       R"({"objects": [{"template": "D0"}]})",
                       {"D1.json", "objects nested more than 200 levels deep", "\"D2\""}};
  expectMentions(deepChain, loadBad(deepChain.text));
}

TEST_F(SceneLimitsTest, TemplatesThatMultiplyAreCappedBeforeTheyExhaustMemory) {
  // 9 templates of 10 children each would be 10^9 objects.
  dir.write("templates/E0.json", R"({"name": "leaf"})");
  // Each template holds one object plus ten copies of the one before: E1 makes 11 objects, E2 111,
  // E4 11,111 and E5 111,111, which is already past the cap of 100,000. The names c0 to c9 keep
  // the siblings distinct, since two children of one name would be refused for that reason
  // instead.
  for (int k = 1; k <= 9; ++k) {
    std::string kids;
    for (int i = 0; i < 10; ++i)
      kids += std::string(i ? ", " : "") + R"({"template": "E)" + std::to_string(k - 1) +
              R"(", "name": "c)" + std::to_string(i) + "\"}";
    dir.write("templates/E" + std::to_string(k) + ".json",
              R"({"name": "e", "children": [)" + kids + "]}");
  }
  // Only ".json" is asked for, which leaves open the file in which the count crosses the cap.
  const Case c{"9 templates of 10 children",
               R"({"objects": [{"template": "E9"}]})",
               {".json", "more than 100000 objects"}};
  expectMentions(c, loadBad(c.text));
  // Runs after the refusal on purpose: objects counted for the failed load must not be held
  // against this one.
  EXPECT_NE(app->scenes().instantiate("E4"), nullptr) << "11,111 objects are fine";
}

TEST_F(SceneLimitsTest, ManyRootsLoadWithoutAFindPerRootAndKeptOnesAreMadeOnce) {
  // 20,000 roots, every tenth kept across loads: loading it twice makes the kept ones once and
  // asks the world to find nothing, however many roots there are.
  std::string objects;
  // The index makes each name unique. Multiples of ten get a K name and keepOnLoad, which gives
  // 2,000 kept roots and 18,000 plain ones.
  for (int i = 0; i < 20000; ++i) {
    const bool kept = i % 10 == 0;
    const std::string name = (kept ? "K" : "R") + std::to_string(i);
    objects += std::string(i ? ", " : "") + R"({"name": ")" + name + "\"" +
               (kept ? R"(, "keepOnLoad": true)" : "") + "}";
  }
  dir.write("scenes/Wide.json", R"({"objects": [)" + objects + "]}");
  World& w = app->world();
  // The second pass is the one that matters: the kept roots are still there when the file asks for
  // them again, and making them twice would leave 22,000 roots.
  for (int load = 0; load < 2; ++load) {
    // Sampled before the load, so the comparison counts only the finds made during it.
    const uint64_t finds = w.findCalls();
    ASSERT_EQ(app->scenes().loadNow("Wide"), "");
    EXPECT_EQ(w.findCalls(), finds) << "load " << load;
    EXPECT_EQ(w.roots().size(), 20000u) << "load " << load;
  }
  size_t kept = 0;
  for (Object* r : w.roots()) kept += w.keptOnLoad(r);
  EXPECT_EQ(kept, 2000u);
}

TEST_F(SceneLimitsTest, ATemplateThatMakesItselfIsStoppedInItsFirstFrame) {
  // atMost is the cap plus two, room for Solo and one more object; logged is the message of the
  // limit expected to stop that case.
  struct SpawnCase {
    const char* what;
    const char* fields;
    size_t atMost;
    const char* logged;
  } cases[] = {
      {"one copy in Awake (recursion)", R"("Copies": 1)", SceneLimits::kMaxNestedInstantiate + 2,
       "nested 32 deep"},
      {"two copies in Awake (a tree)", R"("Copies": 2)", SceneLimits::kMaxInstancesPerFrame + 2,
       "more than 10000 instances"},
      {"one copy in Start", R"("InStart": true)", SceneLimits::kMaxInstancesPerFrame + 2,
       "more than 10000 instances"},
  };
  for (const SpawnCase& c : cases) {
    // A new App for each case, so that objects, log lines and instance counts from the case before
    // cannot satisfy this one's checks.
    app = std::make_unique<App>(dir.appOptions());
    app->registry().add<Spawner>();
    dir.write("templates/Again.json",
              std::string(
                  R"({"name": "Again", "components": [{"type": "Spawner", "Template": "Again", )") +
                  c.fields + "}]}");
    ASSERT_EQ(app->scenes().loadNow("Other"), "");
    // A frame passes before the first copy is made, and the one after it runs the Start of the
    // copies, which the InStart case depends on.
    app->frame(1.0f / 60);
    app->scenes().instantiate("Again");
    app->frame(1.0f / 60);
    const size_t made = app->world().objectCount();
    EXPECT_LE(made, c.atMost) << c.what;
    // Solo and the first Again already make two, so more than two proves that the template did
    // copy itself before being stopped.
    EXPECT_GT(made, 2u) << c.what;
    EXPECT_TRUE(test::logged(*app, c.logged)) << c.what;
    // A new frame must not let the growth resume where the limit cut it off.
    app->frame(1.0f / 60);
    EXPECT_EQ(app->world().objectCount(), made) << c.what << ": no growth in later frames";
  }
}

TEST_F(SceneLimitsTest, TheRunnerReportsAnOverflowingSceneInsteadOfAborting) {
  dir.write("scenes/Big.json", "1e309");
  // Runs the program as a process of its own, so an abort would show up as a wrong exit code
  // instead of ending the tests. The quotes keep paths with spaces whole.
  const test::RunResult r = test::runGazehub("run Big --frames 2 --assets '" + dir.path() +
                                             "' --prefs '" + dir.file("p.sqlite") + "'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("Big.json, line 1, column"), std::string::npos) << r.output;
}

}  // namespace

namespace test {
namespace {

// The hub launching a game whose scene file cannot be read stays usable and says why.
TEST_F(HubTest, AGameSceneWithAnOverflowingNumberFailsToLoadWithItsPlace) {
  // Replaces the scene of the game that is launched below; 1e309 is too big for a double, so the
  // file fails while it is parsed.
  dir.write("scenes/3.1.json",
            "{\"objects\": [{\"name\": \"Game\", \"position\": [1e309, 0, 0]}]}");
  launch(day(2024, 3, 7));
  returnToHub();
  find(kBonus)->setActive(false);
  ASSERT_TRUE(tap("Canvas/HomePage/Panels/Games/List/Card3/Play"));
  ASSERT_TRUE(tap("Canvas/OpenWithDialog/Panel/Phone"));
  // Gives the launch time to reach the load and fail, after which Home must still be the active
  // scene.
  runFor(5.0);
  EXPECT_EQ(app->scenes().activeSceneName(), "Home");
  EXPECT_TRUE(logged("cannot load scene \"3.1\""));
  EXPECT_TRUE(logged("3.1.json, line 1, column")) << "the error names the file and place";
  // A flag left set would mean the hub still took the failed launch for one in progress.
  EXPECT_FALSE(home().IsGameLoading);
}

}  // namespace
}  // namespace test
}  // namespace gz
