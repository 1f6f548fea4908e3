/*
 * Exercises a bare World, ticked by hand at 60 frames per second, and then the frame timer and
 * random generator on their own. Probe writes each hook it receives into a log owned by the
 * fixture, so tests can compare exact sequences of lifecycle calls. Other tests cover references,
 * visibility, calls by name, coroutines and transforms. Requested destruction, Start, Update and
 * timed waits happen inside a tick, which is why expectations about them follow a call to frames.
 */
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"

namespace gz {
namespace {

/// Records every lifecycle call as "name:Hook".
class Probe : public Component {
 public:
  // Null means nothing is recorded. Once set, the vector must outlive the component, because
  // OnDisable and OnDestroy write through it too.
  std::vector<std::string>* log = nullptr;
  int updates = 0;
  int flies = 0;
  void Awake() override { note("Awake"); }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"); }
  void Update() override {
    ++updates;
    note("Update");
  }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }
  void Fly() {
    ++flies;
    note("Fly");
  }
  // Binds the text "Fly" to the method, which is how invoke("Fly", ...) finds it.
  static void reflect(ClassBuilder<Probe>& c) { c.op("Fly", &Probe::Fly); }

 private:
  void note(const char* hook) {
    if (log) log->push_back(object().name() + ":" + hook);
  }
};

/// Overrides no per-frame hook.
class Quiet : public Component {
 public:
  static void reflect(ClassBuilder<Quiet>&) {}
};

class WorldTest : public ::testing::Test {
 protected:
  WorldTest() {
    w.registry().add<Probe, Component>("Probe");
    w.registry().add<Quiet, Component>("Quiet");
  }
  // Added inside a batch so the log is in place before Awake.
  Probe* probe(Object* o) {
    w.beginConstruct();
    Probe* p = o->add<Probe>();
    p->log = &log;
    w.endConstruct();
    return p;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.tick(1.0f / 60);
  }
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
};

TEST_F(WorldTest, LifecycleOrder) {
  Object* a = w.create("a");
  Probe* p = probe(a);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  frames(2);
  // Start waits for the first tick and runs once, just before the first Update, so two ticks add
  // one Start and two Updates.
  EXPECT_EQ(log,
            (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update"}));
  log.clear();
  w.destroy(a);
  EXPECT_TRUE(log.empty()) << "destroy waits for the end of the frame";
  frames(1);
  // An object marked for destruction still gets that frame's Update; OnDisable then comes before
  // OnDestroy.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Update", "a:OnDisable", "a:OnDestroy"}));
  (void)p;
}

TEST_F(WorldTest, ConstructionBatchDefersAwakeUntilFieldsAreSet) {
  w.beginConstruct();
  Object* a = w.create("a");
  Object* b = w.create("b", a);
  probe(a);  // nested batch: still deferred
  probe(b);
  EXPECT_TRUE(log.empty());
  w.endConstruct();
  // Only the outermost endConstruct releases the calls. Each component gets Awake and OnEnable as
  // a pair, the parent's before the child's.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
}

TEST_F(WorldTest, DeactivationDisablesSubtreeAndActivationWakesLateComers) {
  Object* root = w.create("root");
  Object* child = w.create("child", root);
  root->setActive(false);
  probe(child);  // added while inactive: no Awake yet
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  root->setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"child:Awake", "child:OnEnable"}));
  frames(1);
  EXPECT_EQ(log.back(), "child:Update");
  log.clear();
  root->setActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"child:OnDisable"}));
  frames(3);
  EXPECT_EQ(log.size(), 1u) << "an inactive object is not updated";
  root->setActive(true);
  frames(1);
  EXPECT_EQ(log.back(), "child:Update");
  // The child's Start came in the first tick after activation, before the log was cleared.
  // Switching the root off and on again must not repeat it.
  EXPECT_EQ(std::count(log.begin(), log.end(), "child:Start"), 0)
      << "Start ran before the clear, and only then";
}

TEST_F(WorldTest, DisabledComponentStartsWhenFirstEnabled) {
  Object* a = w.create("a");
  Probe* p = probe(a);
  // Switched off before any tick, so Start is still owed. Awake and OnEnable have already run,
  // which is why the log below shows OnEnable twice but Start once.
  p->setEnabled(false);
  frames(2);
  EXPECT_EQ(p->updates, 0);
  p->setEnabled(true);
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnEnable",
                                           "a:Start", "a:Update"}));
}

TEST_F(WorldTest, RefsReadNullOnceTheTargetIsGone) {
  Object* a = w.create("a");
  Probe* p = probe(a);
  Ref<Object> ro(a);
  Ref<Probe> rp(p);
  w.destroy(a);
  EXPECT_EQ(ro.get(), a) << "still there until the end of the frame";
  frames(1);
  EXPECT_EQ(ro.get(), nullptr);
  EXPECT_EQ(rp.get(), nullptr);
  // The slot is reused by the next object; the old ref must still read null.
  Object* b = w.create("b");
  EXPECT_EQ(ro.get(), nullptr);
  // Checks that the null reads above come from the old reference being stale, since a fresh one to
  // the new object works.
  EXPECT_NE(Ref<Object>(b).get(), nullptr);
}

TEST_F(WorldTest, SetShownActsThroughObjectAndComponentRefsAndSkipsEmptyOnes) {
  Object* parent = w.create("parent");
  Object* child = w.create("child");
  child->setParent(parent, false);
  Probe* p = probe(child);
  const Ref<Object> object(child);
  const Ref<Probe> component(p);

  // Through a component reference it is the owning object that is switched, as activeSelf shows,
  // not just the component.
  setShown(component, false);
  EXPECT_FALSE(child->activeSelf());
  EXPECT_FALSE(shown(object));
  setShown(object, true);
  EXPECT_TRUE(shown(component));
  // Shown means on screen: a hidden parent hides a child that is switched on itself.
  setShown(parent, false);
  EXPECT_FALSE(shown(object));
  EXPECT_FALSE(shown(component));
  EXPECT_TRUE(child->activeSelf());

  setShown(Ref<Object>(), true);  // nothing to show: no crash, no effect
  setShown(static_cast<Object*>(nullptr), true);
  EXPECT_FALSE(shown(Ref<Probe>()));
  w.destroy(child);
  frames(1);
  setShown(object, true);  // a dead reference is skipped as well
  EXPECT_FALSE(shown(object));
  EXPECT_FALSE(shown(component));
}

TEST_F(WorldTest, DelayedCallsByNameRepeatAndAreDroppedWithTheirObject) {
  Object* a = w.create("a");
  Probe* p = probe(a);
  p->invoke("Fly", 0.5f);
  // Both calls stay pending under the same name. After 75 frames the single one has run once and
  // the repeating one twice, giving three flies.
  p->invoke("Fly", 1.0f, 0.25f);
  EXPECT_TRUE(p->isInvoking("Fly"));
  frames(29);  // 0.483 s
  EXPECT_EQ(p->flies, 0);
  frames(1);  // 0.5 s
  EXPECT_EQ(p->flies, 1);
  frames(45);  // 1.25 s: the repeating one ran at 1.0 and 1.25
  EXPECT_EQ(p->flies, 3);
  // The repeating call is still pending here, so the following second of ticks would reach a
  // destroyed component if it were not dropped.
  w.destroy(a);
  frames(60);
  EXPECT_EQ(w.objectCount(), 0u);
  // Unknown names are reported, not crashes.
  Object* b = w.create("b");
  std::string err;
  w.setLogSink([&](const std::string& m) { err = m; });
  probe(b)->invoke("NoSuchOperation", 0.1f);
  EXPECT_NE(err.find("NoSuchOperation"), std::string::npos);
}

// The coroutine holds references across its waits, so the probe, vector and world must outlive it.
// It records the clock at each resumption and flies only after the second.
Task flyTwice(Probe& p, std::vector<double>& at, World& w) {
  co_await WaitSeconds{0.5f};
  at.push_back(w.time().time);
  co_await NextFrame{};
  at.push_back(w.time().time);
  p.Fly();
}

TEST_F(WorldTest, CoroutinesWaitOnTheGameClockAndStopWithTheirObject) {
  Object* a = w.create("a");
  Probe* p = probe(a);
  std::vector<double> at;
  p->startCoroutine(flyTwice(*p, at, w));
  frames(40);
  ASSERT_EQ(at.size(), 2u);
  // The wait can end only on a tick, so the first resumption may be up to one frame away from 0.5
  // s.
  EXPECT_NEAR(at[0], 0.5, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(at[1] - at[0], 1.0 / 60, 1e-6);
  EXPECT_EQ(p->flies, 1);

  std::vector<double> at2;
  p->startCoroutine(flyTwice(*p, at2, w));
  a->setActive(false);  // deactivation stops it
  // One second is twice the wait, so an empty at2 means the coroutine was stopped and not merely
  // late.
  frames(60);
  EXPECT_TRUE(at2.empty());
}

TEST_F(WorldTest, HierarchyAndTransforms) {
  Object* root = w.create("root");
  Object* b = w.create("b", root);
  Object* c = w.create("c", root);
  EXPECT_EQ(b->siblingIndex(), 0);
  c->setSiblingIndex(0);
  EXPECT_EQ(root->child(0), c);
  EXPECT_EQ(b->siblingIndex(), 1);
  EXPECT_EQ(w.find("root/b"), b);
  EXPECT_EQ(w.find("root/x"), nullptr);
  EXPECT_EQ(b->path(), "root/b");

  root->setPosition({1, 0, 0});
  root->setRotation(euler(0, 90, 0));
  root->setLocalScale({2, 2, 2});
  b->setLocalPosition({0, 0, 1});
  // Local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the root's (1, 0, 0),
  // giving (3, 0, 0).
  const Vec3 p = b->position();
  EXPECT_NEAR(p.x, 3, 1e-5f);  // forward of a root turned right is +x, scaled by 2
  EXPECT_NEAR(p.z, 0, 1e-5f);
  b->setParent(nullptr, true);  // keeps the world pose
  EXPECT_NEAR(b->position().x, 3, 1e-5f);
  EXPECT_NEAR(b->lossyScale().x, 2, 1e-5f);
  // The target shares b's x and y, so the direction to it is exactly +z.
  b->lookAt(Vec3(3, 0, 10));
  EXPECT_NEAR(b->forward().z, 1, 1e-5f);
}

TEST_F(WorldTest, OnlyComponentsThatOverrideUpdateAreTicked) {
  Object* a = w.create("a");
  a->add<Quiet>();
  Probe* p = probe(a);
  frames(3);
  EXPECT_EQ(p->updates, 3);
}

TEST(FrameTimer, SplitsFrameTimeIntoFixedSteps) {
  FrameTimer t(0.02f);
  int steps = 0;
  // A frame of 1/60 s is shorter than a 0.02 s step, so some frames yield no step and the
  // remainder carries over; 1 / 0.02 gives 50.
  for (int i = 0; i < 60; ++i) steps += t.advance(1.0f / 60);
  EXPECT_EQ(steps, 50);  // one second
  EXPECT_EQ(t.advance(0.0f), 0);
  FrameTimer hitch(0.02f, 8);
  // Five seconds would be 250 steps of 0.02 s; the cap allows 8.
  EXPECT_EQ(hitch.advance(5.0f), 8) << "a long frame runs at most the cap";
  EXPECT_EQ(hitch.advance(0.0f), 0) << "and drops the rest of the backlog";
  FrameTimer half(0.02f);
  half.advance(0.03f);
  // 0.03 s is one step with 0.01 s left over, and alpha is that remainder as a fraction of a step:
  // 0.01 / 0.02 = 0.5.
  EXPECT_NEAR(half.alpha(), 0.5f, 1e-4f);
}

TEST(Random, RangesAndSeeds) {
  Random a(42), b(42), c(43);
  std::vector<int> ra, rb, rc;
  for (int i = 0; i < 50; ++i) {
    ra.push_back(a.range(0, 1000));
    rb.push_back(b.range(0, 1000));
    rc.push_back(c.range(0, 1000));
  }
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
  Random r(7);
  bool sawLow = false, sawHigh = false;
  // The possible values are 2, 3 and 4, so this many draws should meet both ends, and the fixed
  // seed makes the outcome repeatable.
  for (int i = 0; i < 10000; ++i) {
    const int v = r.range(2, 5);
    ASSERT_GE(v, 2);
    ASSERT_LT(v, 5) << "the upper bound is exclusive";
    sawLow |= v == 2;
    sawHigh |= v == 4;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(r.range(3, 3), 3);
  EXPECT_EQ(r.range(5, 1), 5);
  for (int i = 0; i < 1000; ++i) {
    const float f = r.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    // Unlike the integer form, the float range is allowed to return its upper bound.
    ASSERT_LE(f, 1.0f);
  }
}

}  // namespace
}  // namespace gz
