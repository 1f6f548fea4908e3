// Lifetimes and structural changes: what a destroyed component leaves behind, what an
// OnDestroy may do, and what a hook may ask for while the tree is being walked. Run under the
// sanitizer build these catch uses after free that a plain build lets pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/core/assert.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

/// A target: counts its calls; its destructor clobbers the count so a call on a freed one is
/// also visible without a sanitizer.
class Target : public Component {
 public:
  int pings = 0;
  ~Target() override { pings = -1000; }
  void Ping() { ++pings; }
  GZ_REFLECT(Target, Component, pings, Ping)
};

/// Holds a component reference and an event bound to a Target.
class Holder : public Component {
 public:
  Ref<Target> peer;
  Event onFire;
  GZ_REFLECT(Holder, Component, peer, onFire)
};

/// Runs a callback from one of its hooks.
class Hook : public Component {
 public:
  std::function<void(Hook&)> onUpdate, onDestroy, onAwake;
  int updatesAfterCall = 0;
  void Awake() override {
    if (onAwake) onAwake(*this);
  }
  void Update() override {
    if (!onUpdate) return;
    auto f = onUpdate;
    f(*this);
    ++updatesAfterCall;  // touches the caller after the call: freed memory if it was freed
  }
  void OnDestroy() override {
    if (onDestroy) onDestroy(*this);
  }
  GZ_REFLECT(Hook, Component)
};

/// Counts live instances, to see that what an OnDestroy added goes with its object.
class Counted : public Component {
 public:
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  void Update() override {}
  GZ_REFLECT(Counted, Component)
};

/// Counts its preload, wake and enable calls.
class Preloaded : public Component {
 public:
  int preloads = 0, awakes = 0, enables = 0;
  void Preload() override { ++preloads; }
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  GZ_REFLECT(Preloaded, Component, preloads, awakes, enables)
};

class LifetimeTest : public ::testing::Test {
 protected:
  LifetimeTest() {
    dir.write("scenes/Pair.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "peer": "B#Target",
                                    "onFire": ["B#Target.Ping"]}]},
      {"name": "B", "components": [{"type": "Target"}, {"type": "Hook"}]}]})");
    dir.write("scenes/Other.json", R"({"objects": [{"name": "Solo"}]})");
    dir.write("templates/Piece.json", R"({"name": "Piece", "components": [{"type": "Counted"}]})");
    app = std::make_unique<App>(dir.appOptions());
    Registry& r = app->registry();
    r.add<Target>();
    r.add<Holder>();
    r.add<Hook>();
    r.add<Counted>();
    r.add<Preloaded>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  }
  World& world() { return app->world(); }
  Hook& hookOn(const char* path) { return *world().find(path)->get<Hook>(); }

  test::TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(LifetimeTest, AComponentDestroyedOnItsOwnReadsNullEverywhere) {
  ASSERT_EQ(app->scenes().loadNow("Pair"), "");
  Object* b = world().find("B");
  Holder* h = world().find("A")->get<Holder>();
  Target* t = b->get<Target>();
  ASSERT_EQ(h->peer.get(), t);
  h->onFire.invoke();
  EXPECT_EQ(t->pings, 1);

  world().destroy(t);
  frames(1);
  ASSERT_NE(world().find("B"), nullptr) << "the object lives on";
  EXPECT_EQ(b->get<Target>(), nullptr);
  EXPECT_EQ(h->peer.get(), nullptr);
  EXPECT_FALSE(h->peer);
  h->onFire.invoke();  // the binding's target is gone: nothing is called

  // A new component in the freed place is not the old one.
  Target* again = b->add<Target>();
  EXPECT_EQ(h->peer.get(), nullptr);
  EXPECT_EQ(again->pings, 0);

  const std::string dump = dumpState(*app, -1);
  EXPECT_NE(dump.find(R"("peer":null)"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("onFire":[null])"), std::string::npos) << dump;
}

TEST_F(LifetimeTest, OnDestroyMayAddComponentsAndChildrenToItsOwnObject) {
  Object* o = world().create("Dying");
  Hook* hook = o->add<Hook>();
  hook->onDestroy = [](Hook& self) {
    // Enough to move the component list to new memory under the destroy loop.
    for (int i = 0; i < 16; ++i) self.object().add<Counted>();
    self.world().create("LateChild", &self.object())->add<Counted>();
  };
  Ref<Object> ref(o);
  world().destroy(o);
  frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Counted::alive, 0) << "what OnDestroy added went with the object";
  EXPECT_EQ(world().objectCount(), 0u);
  frames(2);  // the tick lists hold nothing stale
}

TEST_F(LifetimeTest, DestroysInAnyOrderInOneFrame) {
  // A child asked for after its parent, a component after its object, and the reverse.
  Object* p = world().create("P");
  Object* c = world().create("C", p);
  Counted* k = c->add<Counted>();
  Object* q = world().create("Q");
  Object* d = world().create("D", q);
  world().destroy(p);
  world().destroy(c);
  world().destroy(k);
  world().destroy(d);
  world().destroy(q);
  frames(1);
  EXPECT_EQ(world().objectCount(), 0u);
  EXPECT_TRUE(world().roots().empty());
  EXPECT_EQ(Counted::alive, 0);
}

/// A structural change asked for from a component's Update, and what must hold afterwards.
struct WalkCase {
  const char* name;
  std::function<void(Hook&)> change;
  std::function<void(App&)> check;
};

class StructuralChangeDuringUpdate : public LifetimeTest,
                                     public ::testing::WithParamInterface<WalkCase> {};

TEST_P(StructuralChangeDuringUpdate, IsDeferredOrRefusedAndNeverFreesTheCaller) {
  ASSERT_EQ(app->scenes().loadNow("Pair"), "");
  frames(1);
  Hook& h = hookOn("B");
  h.onUpdate = [change = GetParam().change](Hook& self) {
    change(self);
    self.onUpdate = nullptr;  // once
  };
  frames(1);
  GetParam().check(*app);
  frames(3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StructuralChangeDuringUpdate,
    ::testing::Values(WalkCase{"loadNow",
                               [](Hook& self) {
                                 EXPECT_EQ(self.app().scenes().loadNow("Other"), "");
                                 EXPECT_EQ(self.app().scenes().activeSceneName(), "Pair")
                                     << "not yet";
                                 EXPECT_EQ(self.object().name(), "B");
                               },
                               [](App& app) {
                                 EXPECT_EQ(app.scenes().activeSceneName(), "Other");
                                 EXPECT_NE(app.world().find("Solo"), nullptr);
                                 EXPECT_EQ(app.world().find("B"), nullptr);
                               }},
                      WalkCase{"destroySelfAndFlush",
                               [](Hook& self) {
                                 self.world().destroy(&self.object());
                                 self.world().flushDestroys();  // waits for the end of the frame
                                 EXPECT_EQ(self.object().name(), "B");
                               },
                               [](App& app) { EXPECT_EQ(app.world().find("B"), nullptr); }},
                      WalkCase{"unloadAndClear",
                               [](Hook& self) {
                                 EXPECT_FALSE(self.world().unloadScene());
                                 self.world().clear();
                                 EXPECT_EQ(self.object().name(), "B");
                               },
                               [](App& app) {
                                 EXPECT_NE(app.world().find("B"), nullptr);
                                 EXPECT_TRUE(test::logged(app, "refused"));
                               }},
                      WalkCase{"addAndInstantiate",
                               [](Hook& self) {
                                 for (int i = 0; i < 32; ++i) self.object().add<Counted>();
                                 for (int i = 0; i < 32; ++i)
                                   self.app().scenes().instantiate("Piece");
                               },
                               [](App& app) {
                                 EXPECT_EQ(Counted::alive, 64);
                                 EXPECT_EQ(app.world().find("B")->get<Hook>()->updatesAfterCall, 1);
                               }}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

TEST_F(LifetimeTest, LoadNowFromAwakeOrOnDestroyDuringASwitchWaitsForTheNextFrame) {
  ASSERT_EQ(app->scenes().loadNow("Pair"), "");
  // OnDestroy of the unloaded scene asks for another switch while the first one runs.
  hookOn("B").onDestroy = [](Hook& self) { self.app().scenes().loadNow("Pair"); };
  ASSERT_EQ(app->scenes().loadNow("Other"), "");
  EXPECT_EQ(app->scenes().activeSceneName(), "Other");
  EXPECT_NE(world().find("Solo"), nullptr);
  frames(1);
  EXPECT_EQ(app->scenes().activeSceneName(), "Pair");
  EXPECT_EQ(world().find("Solo"), nullptr);
  frames(1);
}

TEST_F(LifetimeTest, UnloadDropsEverythingButKeptObjectsWhichTickOn) {
  Object* kept = world().create("Kept");
  world().keepOnLoad(kept);
  Hook* keptHook = kept->add<Hook>();
  int keptUpdates = 0;
  keptHook->onUpdate = [&keptUpdates](Hook& self) {
    ++keptUpdates;
    self.onUpdate = [&keptUpdates](Hook& s) {
      ++keptUpdates;
      s.onUpdate = nullptr;
    };
  };
  for (int i = 0; i < 300; ++i) {
    Object* o = world().create("N" + std::to_string(i), i % 3 ? nullptr : kept);
    o->add<Counted>();
    world().create("Child", o)->add<Counted>();
  }
  frames(1);
  ASSERT_TRUE(world().unloadScene());
  EXPECT_EQ(world().roots().size(), 1u);
  EXPECT_EQ(Counted::alive, 200) << "children of the kept object stay";
  frames(1);
  EXPECT_EQ(keptUpdates, 2);
  world().clear();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(world().objectCount(), 0u);
}

TEST_F(LifetimeTest, OnlyComponentsMadeSwitchedOffPreloadAndTheyStillWakeWhenShown) {
  dir.write("scenes/Hidden.json", R"({"objects": [
    {"name": "Shown", "components": [{"type": "Preloaded"}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "Label", "components": [{"type": "Preloaded"}]}]}]})");
  ASSERT_EQ(app->scenes().loadNow("Hidden"), "");
  const Preloaded* shown = world().find("Shown")->get<Preloaded>();
  Object* panel = world().find("Panel");
  const Preloaded* label = world().find("Panel/Label")->get<Preloaded>();
  EXPECT_EQ(shown->preloads, 0);
  EXPECT_EQ(shown->awakes, 1);
  EXPECT_EQ(label->preloads, 1);
  EXPECT_EQ(label->awakes, 0);
  panel->setActive(true);
  panel->setActive(false);
  panel->setActive(true);
  EXPECT_EQ(label->preloads, 1) << "once, as it was made";
  EXPECT_EQ(label->awakes, 1);
  EXPECT_EQ(label->enables, 2);
}

TEST(Invariants, AFailedAssertNamesThePlaceAndStops) {
  EXPECT_DEATH(GZ_ASSERT(1 + 1 == 3, "arithmetic"),
               "lifetime_test.cpp:[0-9]+: invariant failed: 1 \\+ 1 == 3 \\(arithmetic\\)");
}

}  // namespace
}  // namespace gz
