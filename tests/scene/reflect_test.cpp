// Declaring components once: registration refuses faulty declarations, and every field type
// (nested structs, lists of anything, enums by name, asset references) reads from scene data,
// reports bad values with their place and shows up in the dump.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/app.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {

enum class Mood { Calm, Angry };
// The names follow the enumerators' order, because a number in scene data also picks by position:
// "mood": 1 reads as Angry, while 2 has no name and is refused.
template <>
struct EnumNames<Mood> {
  static std::vector<std::string> names() { return {"Calm", "Angry"}; }
};

namespace {

class Base : public Component {
 public:
  int a = 0;
  GZ_REFLECT(Base, Component, a)
};
// GZ_REFLECT names Base as the parent, so registration depends on Base being in the registry
// already.
class Derived : public Base {
 public:
  int b = 0;
  GZ_REFLECT(Derived, Base, b)
};
// Listing a field twice compiles without trouble, so the repeated name can only be caught when the
// class is registered.
class FieldTwice : public Component {
 public:
  int a = 0;
  GZ_REFLECT(FieldTwice, Component, a, a)
};
class OpTwice : public Component {
 public:
  void Go() {}
  GZ_REFLECT(OpTwice, Component, Go, Go)
};
struct BadStruct {
  int x = 0;
  GZ_REFLECT_STRUCT(BadStruct, x, x)
};
// BadStruct is never registered by itself. Its faulty field list is reached through the field s
// when this component is added, so the error must name the struct and not the component.
class HoldsBadStruct : public Component {
 public:
  BadStruct s;
  GZ_REFLECT(HoldsBadStruct, Component, s)
};
// Without GZ_REFLECT the class carries no name or parent, so add is given both. That lets it ask
// for the name "Base" while having no other fault.
class Impostor : public Component {
 public:
  static void reflect(ClassBuilder<Impostor>&) {}
};

TEST(Registration, RefusesFaultyDeclarationsAndKeepsTheRegistryAsItWas) {
  struct Case {
    const char* what;
    // Where two adds are joined by a comma, the first is valid and only the second is meant to
    // throw.
    std::function<void(Registry&)> registerIt;
    std::vector<std::string> mentions;
  } cases[] = {
      {"derived before base",
       [](Registry& r) { r.add<Derived>(); },
       {"Derived", "before its base"}},
      {"name twice", [](Registry& r) { r.add<Base>(), r.add<Base>(); }, {"\"Base\"", "twice"}},
      {"another class under a taken name",
       [](Registry& r) { r.add<Base>(), r.add<Impostor, Component>("Base"); },
       {"\"Base\"", "twice"}},
      {"one class under two names",
       [](Registry& r) { r.add<Base>(), r.add<Base, Component>("Other"); },
       {"\"Other\"", "already registered as \"Base\""}},
      {"field listed twice",
       [](Registry& r) { r.add<FieldTwice>(); },
       {"FieldTwice", "field \"a\"", "twice"}},
      {"operation listed twice",
       [](Registry& r) { r.add<OpTwice>(); },
       {"OpTwice", "operation \"Go\"", "twice"}},
      {"struct field listed twice",
       [](Registry& r) { r.add<HoldsBadStruct>(); },
       {"BadStruct", "field \"x\"", "twice"}},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps a class left by one case from changing the outcome of the
    // next.
    Registry r;
    try {
      c.registerIt(r);
      // Reached only if nothing was thrown. An exception of a type other than RegistrationError is
      // not caught here and fails the test too.
      ADD_FAILURE() << c.what << ": registered without complaint";
    } catch (const RegistrationError& e) {
      for (const std::string& m : c.mentions)
        EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << c.what << ": " << e.what();
    }
    // Cases that add Base first end with one class, and the others end with none. Any entry other
    // than Base would be the refused class left behind.
    EXPECT_LE(r.classes().size(), 1u) << c.what << ": the refused class was kept";
    for (auto& info : r.classes()) EXPECT_EQ(info->name, "Base") << c.what;
  }
  // The counterpart to the first case: the same Derived is accepted once Base is there, so the
  // refusal is about order.
  Registry r;
  r.add<Base>();
  const ClassInfo& d = r.add<Derived>();
  // Inherited fields come before the class's own, so index 0 is Base's a and index 1 is b.
  ASSERT_EQ(d.allFields().size(), 2u) << "registered in order, the base's fields are inherited";
  EXPECT_EQ(d.allFields()[0]->name, "a");
}

// The defaults 3 and 1 differ from zero, so a test can tell a member that kept its default from
// one that was merely zeroed.
struct Wave {
  int Count = 3;
  float Delay = 1;
  Mood mood = Mood::Calm;
  std::vector<Vec3> Spots;
  Ref<Object> Spawn;
  GZ_REFLECT_STRUCT(Wave, Count, Delay, mood, Spots, Spawn)
};

class Loadout : public Component {
 public:
  Mood mood = Mood::Calm;
  Wave First;
  // Three defaults against the two entries in the test: a size of 2 proves replacement, where
  // appending would give 5 and writing over the first entries would leave 3.
  std::vector<Wave> Waves{Wave{}, Wave{}, Wave{}};  // scene data replaces these defaults
  std::vector<Color> Palette;
  std::vector<Mood> Moods;
  // Scene data names an object here, and that object must hold a Loadout or the reference is
  // refused.
  std::vector<Ref<Loadout>> Peers;
  std::vector<bool> Flags;
  std::vector<std::vector<int>> Grid;
  ModelRef Model;
  ClipRef Hit;
  ClipRef Beep;
  SceneRef Next;
  GZ_REFLECT(Loadout, Component, mood, First, Waves, Palette, Moods, Peers, Flags, Grid, Model, Hit,
             Beep, Next)
};

class FieldTypes : public ::testing::Test {
 protected:
  // The asset files hold only a few letters, as the tests need the names to exist rather than
  // usable content. Loadout has to be registered before load uses it as a component type.
  FieldTypes() {
    dir.write("models/ship.glb", "glTF");
    dir.write("audio/hit.wav", "RIFF");
    dir.write("scenes/Other.json", R"({"objects": [{"name": "Solo"}]})");
    app = std::make_unique<App>(dir.appOptions());
    app->registry().add<Loadout>();
  }
  /// Loads a scene of one object "X" with one Loadout set to fields; returns the error.
  std::string load(const std::string& fields) {
    // The fields text is pasted after a comma, so it must not be empty or the JSON breaks. The
    // object "Spawn" serves as a valid object reference and, having no Loadout, as a bad target
    // for Peers.
    dir.write("scenes/T.json", R"({"objects": [{"name": "Spawn"}, {"name": "X", "components": [
      {"type": "Loadout", )" + fields +
                                   "}]}]}");
    return app->scenes().loadNow("T");
  }
  // Nothing is checked for null here, so call it only after load has returned an empty string.
  Loadout& loadout() { return *app->world().find("X")->get<Loadout>(); }

  test::TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(FieldTypes, ReadStructsListsEnumsAndAssetsAndShowThemInTheDump) {
  ASSERT_EQ(load(R"("mood": "Angry",
      "First": {"Count": 5, "mood": 1, "Spots": [[1, 2, 3]], "Spawn": "Spawn"},
      "Waves": [{"Delay": 0.5}, {"Count": 7, "mood": "Angry"}],
      "Palette": ["#ff0000", [0, 1, 0]], "Moods": ["Angry", "Calm"], "Peers": ["X"],
      "Flags": [true, false, true], "Grid": [[1, 2], [], [3]],
      "Model": "ship.glb", "Hit": "hit.wav", "Beep": "beep", "Next": "Other")"),
            "");
  Loadout& l = loadout();
  EXPECT_EQ(l.mood, Mood::Angry);
  EXPECT_EQ(l.First.Count, 5);
  EXPECT_FLOAT_EQ(l.First.Delay, 1) << "a struct member left out keeps its default";
  // First.mood was written as the number 1, while the outer mood was written as a name; both forms
  // give the same value.
  EXPECT_EQ(l.First.mood, Mood::Angry);
  ASSERT_EQ(l.First.Spots.size(), 1u);
  EXPECT_FLOAT_EQ(l.First.Spots[0].z, 3);
  EXPECT_EQ(l.First.Spawn.get(), app->world().find("Spawn")) << "references inside structs resolve";
  ASSERT_EQ(l.Waves.size(), 2u) << "a list from scene data replaces the defaults";
  EXPECT_FLOAT_EQ(l.Waves[0].Delay, 0.5f);
  // The first entry sets only Delay, so its Count of 3 comes from Wave's own default.
  EXPECT_EQ(l.Waves[0].Count, 3);
  EXPECT_EQ(l.Waves[1].Count, 7);
  ASSERT_EQ(l.Palette.size(), 2u);
  EXPECT_FLOAT_EQ(l.Palette[0].r, 1);
  EXPECT_FLOAT_EQ(l.Palette[1].g, 1);
  EXPECT_EQ(l.Moods, (std::vector<Mood>{Mood::Angry, Mood::Calm}));
  ASSERT_EQ(l.Peers.size(), 1u);
  // The path "X" names the object that holds this very component, so a reference may lead back to
  // its owner.
  EXPECT_EQ(l.Peers[0].get(), &l);
  EXPECT_EQ(l.Flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(l.Grid, (std::vector<std::vector<int>>{{1, 2}, {}, {3}}));
  EXPECT_EQ(l.Model.name, "ship.glb");
  EXPECT_EQ(l.Beep.name, "beep") << "a clip name without extension is a synthesised clip";
  EXPECT_EQ(l.Next.name, "Other");

  const nlohmann::json d = nlohmann::json::parse(dumpState(*app, -1));
  nlohmann::json fields;
  // If no object has the path "X", fields stays null and the comparisons below fail.
  for (const auto& o : d["objects"])
    if (o["path"] == "X") fields = o["components"]["Loadout"];
  EXPECT_EQ(fields["mood"], "Angry");
  EXPECT_EQ(fields["First"], nlohmann::json::parse(
                                 R"({"Count": 5, "Delay": 1.0, "mood": "Angry",
                                     "Spots": [[1.0, 2.0, 3.0]], "Spawn": "Spawn"})"));
  EXPECT_EQ(fields["Waves"][1]["Count"], 7);
  // The colour was given as three numbers, but the dump writes four, with alpha filled in as 1.
  EXPECT_EQ(fields["Palette"][1], nlohmann::json::parse("[0.0, 1.0, 0.0, 1.0]"));
  EXPECT_EQ(fields["Moods"], nlohmann::json::parse(R"(["Angry", "Calm"])"));
  EXPECT_EQ(fields["Peers"], nlohmann::json::parse(R"(["X"])"));
  EXPECT_EQ(fields["Flags"], nlohmann::json::parse("[true, false, true]"));
  EXPECT_EQ(fields["Grid"], nlohmann::json::parse("[[1, 2], [], [3]]"));
  EXPECT_EQ(fields["Model"], "ship.glb");
  EXPECT_EQ(fields["Hit"], "hit.wav");
  EXPECT_EQ(fields["Next"], "Other");
}

// Each case pairs the path to the bad value with the reason. List positions count from zero and
// nest, so 2.5 in [[1], [2, 2.5]] is reported at Grid[1][1].
TEST_F(FieldTypes, BadValuesNameTheFileTheObjectAndThePlaceInsideTheField) {
  struct Case {
    const char* fields;
    std::vector<std::string> mentions;
  } cases[] = {
      {R"("Waves": [{}, {"Count": "many"}])", {"Loadout.Waves[1].Count", "expected an integer"}},
      {R"("First": {"Cuont": 1})", {"Loadout.First", "Wave has no field \"Cuont\""}},
      {R"("First": {"Spawn": "Nowhere"})", {"Loadout.First.Spawn", "\"Nowhere\" does not resolve"}},
      {R"("First": 3)",
       {"Loadout.First", "an object with any of Count, Delay, mood, Spots, Spawn"}},
      {R"("Palette": ["#12"])", {"Loadout.Palette[0]", "colour"}},
      {R"("Moods": ["Sad"])", {"Loadout.Moods[0]", "\"Sad\" is not one of: Calm, Angry"}},
      {R"("mood": 2)", {"Loadout.mood", "one of Calm, Angry"}},
      {R"("Peers": ["Spawn"])", {"Loadout.Peers[0]", "has no Loadout"}},
      {R"("Grid": [[1], [2, 2.5]])", {"Loadout.Grid[1][1]", "not 2.5"}},
      {R"("Model": "boat.glb")", {"Loadout.Model", "\"boat.glb\" does not exist"}},
      {R"("Model": "../scenes/T.json")", {"Loadout.Model", "not a file name inside"}},
      {R"("Hit": "miss.wav")", {"Loadout.Hit", "does not exist"}},
      {R"("Next": "Nowhere")", {"Loadout.Next", "scene \"Nowhere\" does not exist"}},
  };
  // The cases share one App, and load rewrites T.json each time, so a refusal must not disturb the
  // next attempt.
  for (const Case& c : cases) {
    const std::string err = load(c.fields);
    EXPECT_NE(err.find("T.json"), std::string::npos) << err;
    EXPECT_NE(err.find("object \"X\""), std::string::npos) << err;
    for (const std::string& m : c.mentions)
      EXPECT_NE(err.find(m), std::string::npos) << c.fields << "\n" << err << "\nlacks: " << m;
  }
}

}  // namespace
}  // namespace gz
