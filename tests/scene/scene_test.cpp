/*
 * Loads small scenes and templates from a temporary directory and checks the world that comes out:
 * field values, references, template overrides, scene switches, async loads and the state dump.
 * SceneTest writes the JSON and registers Fields, which has to happen before a scene naming that
 * component loads. The error cases build on the same fixture: each tries to load a broken scene
 * over a running one, which must survive. One test stands apart and goes through the shipped
 * assets with an app from makeApp.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/boot.h"
#include "engine/app.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

/// A component with a field of every kind scene files can set.
class Fields : public Component {
 public:
  // The order must match the name list given in reflect, which pairs names with values by
  // position: "Jump" is third and so stands for the third enumerator.
  enum class Mode { Idle, Run, Jump };
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec3 offset{0};
  Quat turn = identityQuat();
  Color tint;
  Mode mode = Mode::Idle;
  Ref<Object> target;
  Ref<Fields> peer;
  std::vector<int> numbers;
  std::vector<Ref<Object>> points;
  Event onDone;
  // Records of what the operations did. These three are not registered in reflect, so a scene file
  // cannot set them and a changed value shows that a binding ran.
  int hits = 0;
  int pings = 0;
  std::string lastText;
  void Ping() { ++pings; }
  void Hit(int n) { hits += n; }
  void Say(const std::string& s) { lastText = s; }
  // Lists by hand what scene files may name. A key that is not registered here is refused, as the
  // "field" case below checks with "cnt".
  static void reflect(ClassBuilder<Fields>& c) {
    c.field("count", &Fields::count)
        .field("speed", &Fields::speed)
        .field("flag", &Fields::flag)
        .field("label", &Fields::label)
        .field("offset", &Fields::offset)
        .field("turn", &Fields::turn)
        .field("tint", &Fields::tint)
        .field("mode", &Fields::mode, {"Idle", "Run", "Jump"})
        .field("target", &Fields::target)
        .field("peer", &Fields::peer)
        .field("numbers", &Fields::numbers)
        .field("points", &Fields::points)
        .field("onDone", &Fields::onDone)
        .op("Ping", &Fields::Ping)
        .op("Hit", &Fields::Hit)
        .op("Say", &Fields::Say);
  }
};

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() {
    // The target "Tip" is a path from the template's own root, so each copy must find its own Tip
    // and not that of another copy.
    dir.write("templates/Marker.json", R"({"name": "Marker", "tag": "gem",
      "components": [{"type": "Fields", "count": 7, "target": "Tip"}],
      "children": [{"name": "Tip", "position": [0, 1, 0]}]})");
    // A stands first yet refers to B and B/C, which come later, so references can only be resolved
    // once the objects exist. C puts its values under "fields" instead of beside "type", and M2
    // gives only a count, leaving the target to the template.
    dir.write("scenes/Good.json", R"({"objects": [
      {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": 3, "tag": "Player",
       "components": [{"type": "Fields", "count": 5, "speed": 2.5, "flag": true, "label": "hi",
         "offset": [1, 0, 0], "turn": [0, 0, 0, 1], "tint": "#ff000080", "mode": "Jump",
         "target": "B/C", "peer": "B/C#Fields", "numbers": [1, 2, 3], "points": ["B", "B/C"],
         "onDone": ["B/C#Fields.Ping", {"target": "B/C", "call": "Fields.Hit", "arg": 2},
                    {"target": "B/C", "call": "Fields.Say", "arg": "done"}]}]},
      {"name": "B", "active": false, "children": [{"name": "C", "components": [{"type": "Fields", "fields": {"label": "nested"}}]}]},
      {"template": "Marker", "name": "M1", "position": [5, 0, 0]},
      {"template": "Marker", "name": "M2", "components": [{"type": "Fields", "count": 9}]}
    ]})");
    dir.write("scenes/Other.json", R"({"objects": [{"name": "Solo"}]})");
    // A two-level template for the override tests: Body/Gun is reached by path or by nesting, and
    // Tip carries a tag that shows whether the child was changed or replaced.
    dir.write("templates/Rig.json", R"({"name": "Rig", "children": [
      {"name": "Body", "children": [{"name": "Gun", "components": [{"type": "Fields", "count": 1}]}]},
      {"name": "Tip", "tag": "tip"}]})");
    // Broken on purpose, with two siblings of one name. It does no harm until a scene asks for it,
    // as the "same-names-in-template" case does.
    dir.write("templates/Twins.json",
              R"({"name": "Twins", "children": [{"name": "A"}, {"name": "A"}]})");
    app = std::make_unique<App>(dir.appOptions());
    // The string is the name that scene files give as "type". Without this line every scene here
    // that uses Fields would be refused as naming an unknown component.
    app->registry().add<Fields, Component>("Fields");
  }
  // Outlives app, because members are destroyed in reverse order of declaration.
  test::TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(SceneTest, LoadsEveryKindOfField) {
  ASSERT_EQ(app->scenes().loadNow("Good"), "");
  World& w = app->world();
  Object* a = w.find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->layer(), 3);
  EXPECT_TRUE(a->compareTag("Player"));
  // A rotation of 90 degrees about y turns the forward direction onto +x.
  EXPECT_NEAR(a->forward().x, 1, 1e-5f);
  Fields* f = a->get<Fields>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 5);
  EXPECT_FLOAT_EQ(f->speed, 2.5f);
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->label, "hi");
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, so 128 / 255, about 0.502.
  EXPECT_NEAR(f->tint.a, 128.0f / 255, 1e-4f);
  EXPECT_EQ(f->mode, Fields::Mode::Jump);
  Object* c = w.find("B/C");
  EXPECT_EQ(f->target.get(), c);
  EXPECT_EQ(f->peer.get(), c->get<Fields>());
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));
  // Fatal, because the next line indexes the second element.
  ASSERT_EQ(f->points.size(), 2u);
  EXPECT_EQ(f->points[1].get(), c);
  // Runs the three bindings in A's event, all aimed at C: Ping without an argument, Hit with 2 and
  // Say with "done". C sits under the inactive B, so this also shows that an operation reaches a
  // component that is not active.
  f->onDone.invoke();
  Fields* cf = c->get<Fields>();
  EXPECT_EQ(cf->pings, 1);
  EXPECT_EQ(cf->hits, 2);
  EXPECT_EQ(cf->lastText, "done");
  EXPECT_EQ(cf->label, "nested") << "values can also sit under \"fields\"";
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_FALSE(cf->isActiveAndEnabled());
}

TEST_F(SceneTest, TemplatesResolveInsideThemselvesAndTakeOverrides) {
  ASSERT_EQ(app->scenes().loadNow("Good"), "");
  World& w = app->world();
  Fields* m1 = w.find("M1")->get<Fields>();
  Fields* m2 = w.find("M2")->get<Fields>();
  EXPECT_EQ(m1->count, 7);
  // The entry in M2 changes the component that the template already has: count goes from 7 to 9,
  // while target, which the entry leaves out, still resolves.
  EXPECT_EQ(m2->count, 9);
  EXPECT_EQ(m1->target.get(), w.find("M1/Tip")) << "template paths are relative to the copy";
  EXPECT_EQ(m2->target.get(), w.find("M2/Tip"));
  // Tip has x = 0 relative to its parent and M1 stands at x = 5, so the world position is 5.
  EXPECT_NEAR(w.find("M1/Tip")->position().x, 5, 1e-5f);
  Object* made = app->scenes().instantiate("Marker");
  ASSERT_NE(made, nullptr);
  // Looked up from the copy itself, since the world now holds three objects made from Marker, each
  // with a Tip.
  EXPECT_EQ(made->get<Fields>()->target.get(), made->find("Tip"));
  EXPECT_EQ(app->scenes().instantiate("Nope"), nullptr);
}

TEST_F(SceneTest, AnInstanceOverridesTheTemplatesChildrenByNameAndByPath) {
  // R1 overrides a direct child by name and a deeper one by path, and adds Extra, a plain name the
  // template lacks. R2 reaches the same Gun through nested children, hangs a Scope below it, and
  // puts a whole Marker in place of Tip.
  dir.write("scenes/Rigs.json", R"({"objects": [
    {"template": "Rig", "name": "R1", "children": [
      {"name": "Tip", "position": [0, 2, 0]},
      {"name": "Body/Gun", "components": [{"type": "Fields", "count": 5}]},
      {"name": "Extra"}]},
    {"template": "Rig", "name": "R2", "children": [
      {"name": "Body", "children": [{"name": "Gun", "tag": "big", "children": [{"name": "Scope"}]}]},
      {"template": "Marker", "name": "Tip"}]}]})");
  ASSERT_EQ(app->scenes().loadNow("Rigs"), "");
  World& w = app->world();
  Object* r1 = w.find("R1");
  // Body and Tip from the template plus the new Extra.
  ASSERT_EQ(r1->children().size(), 3u) << "an override adds no second child of that name";
  EXPECT_NEAR(w.find("R1/Tip")->position().y, 2, 1e-5f);
  EXPECT_TRUE(w.find("R1/Tip")->compareTag("tip")) << "what the override leaves out stays";
  Object* gun = w.find("R1/Body/Gun");
  // A component entry of a type the object already has is merged into it; adding a second Fields
  // would give two here.
  EXPECT_EQ(gun->components().size(), 1u);
  EXPECT_EQ(gun->get<Fields>()->count, 5);
  // The instance's name replaces the template's, so no root called Rig may appear.
  EXPECT_EQ(w.find("Rig"), nullptr);
  EXPECT_NE(w.find("R1/Extra"), nullptr);

  EXPECT_TRUE(w.find("R2/Body/Gun")->compareTag("big"));
  EXPECT_NE(w.find("R2/Body/Gun/Scope"), nullptr);
  // The override set a tag and a child but no components, so the template's count of 1 remains.
  EXPECT_EQ(w.find("R2/Body/Gun")->get<Fields>()->count, 1);
  Object* tip = w.find("R2/Tip");
  // Still Body and Tip: the Marker took the place of the old Tip and was not added beside it.
  ASSERT_EQ(w.find("R2")->children().size(), 2u);
  EXPECT_TRUE(tip->compareTag("gem")) << "an instance entry replaces the child of its name";
  // The Marker's "Tip" is resolved from the Marker's root, now R2/Tip, and so means R2/Tip/Tip,
  // not the object itself.
  EXPECT_EQ(tip->get<Fields>()->target.get(), w.find("R2/Tip/Tip"));

  // Inside a template, an override's references resolve from that template's root.
  dir.write("templates/Turret.json", R"({"name": "Turret", "children": [{"template": "Rig",
    "name": "R", "children": [{"name": "Body/Gun", "components": [{"type": "Fields", "target": "R/Tip"}]}]}]})");
  Object* turret = app->scenes().instantiate("Turret");
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->find("R/Body/Gun")->get<Fields>()->target.get(), turret->find("R/Tip"));
}

TEST(ShippedContent, EveryShippedSceneAndTemplateLoadsWithoutAnError) {
  test::TempDir dir;
  AppOptions o = dir.appOptions();
  // Only the asset directory is changed; the remaining options are still those of the temporary
  // directory.
  o.assetDir = std::string(GAZEHUB_TEST_DATA) + "/../../assets";
  // No component type is registered by hand here, so those the shipped files name have to come
  // with makeApp.
  auto app = makeApp(o);
  const std::vector<std::string> scenes = app->scenes().sceneNames();
  EXPECT_FALSE(scenes.empty());
  for (const std::string& s : scenes) EXPECT_EQ(app->scenes().validate(s), "") << s;
  // Takes every entry of the folder for a template and its stem for the name, so a stray file of
  // another kind there would fail the test.
  for (const auto& e : std::filesystem::directory_iterator(o.assetDir + "/templates")) {
    const std::string name = e.path().stem().string();
    EXPECT_NE(app->scenes().instantiate(name), nullptr) << name;
  }
  // rfind with position 0 can only match at the start of the line, so this tests for the prefix.
  // It catches errors that were logged although nothing returned a failure.
  for (const std::string& l : app->log().lines()) EXPECT_NE(l.rfind("error: ", 0), 0u) << l;
}

// One broken scene. The name also becomes part of the test's name, so it has to be unique in the
// list.
struct BadCase {
  const char* name;
  const char* text;
  std::vector<std::string> mentions;  // each must appear in the error
};

// GoogleTest finds this by argument lookup, so it must stay in BadCase's namespace. Without it a
// parameter is printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the templates and the registered Fields from SceneTest and adds only the parameter.
class SceneErrors : public SceneTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneErrors, AreReportedWithPlaceAndLeaveTheRunningSceneAlone) {
  ASSERT_EQ(app->scenes().loadNow("Other"), "");
  const BadCase& bc = GetParam();
  dir.write("scenes/Bad.json", bc.text);
  const std::string err = app->scenes().loadNow("Bad");
  // Stops here if the scene loaded after all, as the checks below would then only repeat that
  // failure.
  ASSERT_FALSE(err.empty());
  for (const std::string& m : bc.mentions)
    EXPECT_NE(err.find(m), std::string::npos) << err << "\nlacks: " << m;
  EXPECT_EQ(app->scenes().activeSceneName(), "Other");
  EXPECT_NE(app->world().find("Solo"), nullptr);
  // The caller learns of the refusal at once from the return value, not at the end of the frame
  // when the switch would happen.
  EXPECT_FALSE(app->scenes().load("Bad")) << "a deferred load is refused up front too";
}

// Each text breaks a single rule, and its mentions pin down the file, the object's path or the
// field at fault. An error inside a template must name that file: Twins.json, not the scene that
// uses it. "override-path" is the counterpart of Extra above: an unmatched plain name adds a
// child, an unmatched path is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneErrors,
    ::testing::Values(
        BadCase{"json", R"({"objects": [)", {"Bad.json", "not valid JSON"}},
        BadCase{"shape", R"([1, 2])", {"Bad.json", "objects"}},
        BadCase{"component",
                R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
                {"Bad.json", "\"X\"", "unknown component \"Nope\""}},
        BadCase{
            "field",
            R"({"objects": [{"name": "P", "children": [{"name": "X", "components": [{"type": "Fields", "cnt": 1}]}]}]})",
            {"Bad.json", "\"P/X\"", "\"cnt\""}},
        BadCase{
            "type",
            R"({"objects": [{"name": "X", "components": [{"type": "Fields", "count": "five"}]}]})",
            {"\"X\"", "Fields.count", "integer"}},
        BadCase{"float-for-int",
                R"({"objects": [{"name": "X", "components": [{"type": "Fields", "count": 1.5}]}]})",
                {"Fields.count"}},
        BadCase{
            "enum",
            R"({"objects": [{"name": "X", "components": [{"type": "Fields", "mode": "Fly"}]}]})",
            {"Fields.mode", "Idle, Run, Jump"}},
        BadCase{
            "reference",
            R"({"objects": [{"name": "X", "components": [{"type": "Fields", "target": "Y/Z"}]}]})",
            {"\"X\"", "Fields.target", "\"Y/Z\" does not resolve"}},
        BadCase{
            "component-ref",
            R"({"objects": [{"name": "Y"}, {"name": "X", "components": [{"type": "Fields", "peer": "Y"}]}]})",
            {"Fields.peer", "has no Fields"}},
        BadCase{
            "operation",
            R"({"objects": [{"name": "X", "components": [{"type": "Fields", "onDone": ["X#Fields.Nope"]}]}]})",
            {"Fields.onDone", "no operation \"Nope\""}},
        BadCase{
            "argument",
            R"({"objects": [{"name": "X", "components": [{"type": "Fields", "onDone": [{"target": "X", "call": "Fields.Hit", "arg": "x"}]}]}]})",
            {"Fields.onDone", "integer argument"}},
        BadCase{"template",
                R"({"objects": [{"template": "Missing"}]})",
                {"template \"Missing\" does not exist"}},
        BadCase{"object-key",
                R"({"objects": [{"name": "X", "postion": [0, 0, 0]}]})",
                {"\"X\"", "postion"}},
        BadCase{"same-root-names",
                R"({"objects": [{"name": "A"}, {"name": "A"}]})",
                {"Bad.json", "two objects named \"A\" in the scene root"}},
        BadCase{"same-child-names",
                R"({"objects": [{"name": "P", "children": [{"name": "C"}, {"name": "C"}]}]})",
                {"Bad.json", "\"P/C\"", "two objects named \"C\" in \"P\""}},
        BadCase{"same-names-in-template",
                R"({"objects": [{"template": "Twins"}]})",
                {"Twins.json", "two objects named \"A\""}},
        BadCase{
            "child-overridden-twice",
            R"({"objects": [{"template": "Rig", "children": [{"name": "Tip"}, {"name": "Tip"}]}]})",
            {"Bad.json", "\"Rig/Tip\"", "two objects named \"Tip\""}},
        BadCase{
            "override-path",
            R"({"objects": [{"template": "Rig", "children": [{"name": "Body/Barrel", "tag": "x"}]}]})",
            {"Bad.json", "no child \"Body/Barrel\" to override"}}),
    [](const ::testing::TestParamInfo<BadCase>& i) {
      // GoogleTest allows only letters, digits and underscores in these names, so "float-for-int"
      // becomes "float_for_int".
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST_F(SceneTest, UnknownScenesAndUnsafeNamesAreRefused) {
  // "../scenes/Good" would lead to a file that exists, so refusing it shows that a name is not
  // simply pasted into a path and opened.
  for (const char* name : {"Nowhere", "../scenes/Good", "", "/etc/passwd"}) {
    const std::string err = app->scenes().loadNow(name);
    EXPECT_NE(err.find("unknown scene"), std::string::npos) << name << ": " << err;
  }
  // An async load has no error text to return; a null operation is the refusal.
  EXPECT_EQ(app->scenes().loadAsync("Nowhere"), nullptr);
}

TEST_F(SceneTest, SwitchesAtTheEndOfTheFrameAndKeepsKeptObjects) {
  ASSERT_EQ(app->scenes().loadNow("Other"), "");
  // Made in code and in no scene file, so it can only be found after the switch if it was carried
  // over.
  Object* keeper = app->world().create("Keeper");
  app->world().keepOnLoad(keeper);
  ASSERT_TRUE(app->scenes().load("Good"));
  EXPECT_NE(app->world().find("Solo"), nullptr)
      << "not yet: the switch happens at the end of the frame";
  app->frame(1.0f / 60);
  EXPECT_EQ(app->scenes().activeSceneName(), "Good");
  EXPECT_EQ(app->world().find("Solo"), nullptr);
  // Compares pointers, so an equally named replacement would not pass.
  EXPECT_EQ(app->world().find("Keeper"), keeper);
  EXPECT_NE(app->world().find("A"), nullptr);
  // A reload keeps the name but is a load all the same (tools tell load frames by the count);
  // a refused load is not.
  const uint64_t loads = app->scenes().loadCount();
  // Deferred like load, so the count is read only after a frame has run.
  app->scenes().reload();
  app->frame(1.0f / 60);
  EXPECT_EQ(app->scenes().activeSceneName(), "Good");
  EXPECT_EQ(app->scenes().loadCount(), loads + 1);
  EXPECT_FALSE(app->scenes().load("Nowhere"));
  // Runs a frame so that a load wrongly queued by the refused call would show in the count.
  app->frame(1.0f / 60);
  EXPECT_EQ(app->scenes().loadCount(), loads + 1);
}

TEST_F(SceneTest, AsyncLoadWaitsAtNinetyPercentUntilAllowed) {
  ASSERT_EQ(app->scenes().loadNow("Other"), "");
  auto op = app->scenes().loadAsync("Good");
  ASSERT_NE(op, nullptr);
  // Has to be set before the first frame, or the load could activate before the test gets to hold
  // it back.
  op->allowSceneActivation = false;
  // Enough frames for the load to get as far as it can; it must then stand at 0.9 with the old
  // scene still active.
  for (int i = 0; i < 10; ++i) app->frame(1.0f / 60);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Other");
  op->allowSceneActivation = true;
  app->frame(1.0f / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Good");

  auto dropped = app->scenes().loadAsync("Other");
  dropped->cancelled = true;
  app->frame(1.0f / 60);
  // Allowing activation after the cancel must not revive the load.
  dropped->allowSceneActivation = true;
  app->frame(1.0f / 60);
  EXPECT_FALSE(dropped->isDone);
  EXPECT_EQ(app->scenes().activeSceneName(), "Good") << "a cancelled load never activates";
}

TEST_F(SceneTest, DumpShowsObjectsFieldsAndReferencesAsPaths) {
  ASSERT_EQ(app->scenes().loadNow("Good"), "");
  // Set before the dump is taken, so that the preferences part has an entry to show.
  app->prefs().setInt("k", 420);
  const std::string d = dumpState(*app, -1);
  // The pieces are matched as compact JSON without spaces, so a change to the dump's layout breaks
  // them even if the data stays the same.
  for (const char* part :
       {"\"scene\":\"Good\"", "\"path\":\"B/C\"", "\"target\":\"B/C\"", "\"mode\":\"Jump\"",
        "\"activeInHierarchy\":false", "\"k\":{\"type\":\"int\",\"value\":420}"})
    EXPECT_NE(d.find(part), std::string::npos) << part;
  // Every binding as the scene gave it: a bare one as its string, one with an argument with it.
  EXPECT_NE(d.find(R"("onDone":["B/C#Fields.Ping",{"arg":2,"call":"Fields.Hit","target":"B/C"},)"
                   R"({"arg":"done","call":"Fields.Say","target":"B/C"}])"),
            std::string::npos)
      << d;
}

}  // namespace
}  // namespace gz
