// Clip animations (keyframes, events by name, pausing) and the animator's state machine.
#include "engine/anim/anim.h"

#include <gtest/gtest.h>

#include "app/boot.h"
#include "engine/render/render.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

/// Adds up what animation events hand it.
class EventCounter : public Component {
 public:
  int taps = 0;
  void Add(int n) { taps += n; }
  // Clip events name their operation as text ("call": "Add"), so Add has to be listed here to be
  // reached.
  GZ_REFLECT(EventCounter, Component, taps, Add)
};

// Writes clips and a scene into a temporary folder, then loads them into a fresh app for each
// test, so no test sees another's counts or states.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A key is a time followed by its values, and a curve without a path acts on the animated
    // object itself. Glow ends its curve at 0.5 s, half way through the clip.
    dir.write("clips/Door.json", R"({"length": 1, "curves": [
      {"path": "Panel", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]},
      {"property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
      {"path": "Panel", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 1, 0, 0, 1]]},
      {"property": "material:Glow", "keys": [[0, 0, 0, 0, 1], [0.5, 0, 1, 0, 1]]}],
      "events": [{"time": 0.5, "call": "Add", "arg": 1}]})");
    // The events are listed out of time order on purpose of neither value clashing: 10 marks the
    // start of a pass and 1 its middle, so one sum shows both counts.
    dir.write("clips/Spin.json", R"({"length": 1, "loop": true,
      "events": [{"time": 0.5, "call": "Add", "arg": 1}, {"time": 0, "call": "Add", "arg": 10}]})");
    // No curves: this clip serves only as a half-second timer for the Hit state.
    dir.write("clips/Hit.json", R"({"length": 0.5})");
    dir.write("clips/Lap.json", R"({"length": 35.642, "loop": true,
      "events": [{"time": 35.642, "call": "Add", "arg": 1}]})");
    dir.write("clips/Broken.json",
              R"({"length": 1, "curves": [{"property": "wobble", "keys": [[0, 1]]}]})");
    // Door and Racer do not play by themselves, so their tests choose the start; Fan runs from
    // loading on. Guard's empty clip names leave Idle and Walk without a clip.
    dir.write("scenes/Anim.json", R"({"objects": [
      {"name": "Door", "components": [{"type": "EventCounter"}, {"type": "Animation", "clip": "Door", "playAutomatically": false}],
       "children": [{"name": "Panel", "components": [{"type": "MeshRenderer"}]}]},
      {"name": "Fan", "components": [{"type": "EventCounter"}, {"type": "Animation", "clip": "Spin"}]},
      {"name": "Racer", "components": [{"type": "EventCounter"}, {"type": "Animation", "clip": "Lap", "playAutomatically": false}]},
      {"name": "Guard", "components": [{"type": "Animator",
        "parameters": ["trigger damage", "int state", "bool open"],
        "states": ["Idle", "Hit", "Walk"], "clips": ["", "Hit", ""],
        "transitions": ["Any -> Hit: damage", "Hit -> Idle: done", "Idle -> Walk: state == 2 && open",
                        "Walk -> Idle: state != 2"]}]}]})");
    app = makeApp(dir.appOptions());
    // Must come before loadNow, since the scene creates EventCounter by its type name.
    app->registry().add<EventCounter>();
    ASSERT_EQ(app->scenes().loadNow("Anim"), "");
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  }
  template <class T>
  T* get(const char* path) {
    Object* o = app->world().find(path);
    return o ? o->get<T>() : nullptr;
  }

  // Declared before app and therefore destroyed after it, so the folder outlives the app that uses
  // it.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(AnimTest, ClipMovesTurnsAndRecoloursThenHoldsItsEnd) {
  Animation* a = get<Animation>("Door");
  ASSERT_TRUE(a->play("Door"));
  Object* panel = app->world().find("Door/Panel");
  a->advance(0.5f);
  // Half way through: height 0 to 2 gives 1, the turn 0 to 90 gives 45, and green 1 to 0 gives
  // 0.5, while Glow has just reached its last key.
  EXPECT_NEAR(panel->localPosition().y, 1, 1e-4f);
  EXPECT_NEAR(app->world().find("Door")->localEulerAngles().y, 45, 1e-2f);
  EXPECT_NEAR(panel->get<MeshRenderer>()->color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(Materials::of(*app).get("Glow").color.g, 1, 1e-4f);
  // The total is 1.25 s on a 1 s clip that does not loop, so it stops at height 2 instead of
  // running on to 2.5.
  a->advance(0.75f);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_NEAR(panel->localPosition().y, 2, 1e-4f) << "the last key holds";
  EXPECT_EQ(a->playing, "");
}

TEST_F(AnimTest, EventsCallTheirOperationOncePerPass) {
  // The looping fan: Add(1) at 0.5 s and Add(10) at 0 s of each 1 s pass.
  EventCounter* fan = get<EventCounter>("Fan");
  frames(200);  // 3.33 s: passes starting at 0, 1, 2, 3
  // The middles at 0.5, 1.5 and 2.5 s have passed and 3.5 s has not. The extra frame from SetUp
  // adds only 1/60 s and changes neither count.
  EXPECT_EQ(fan->taps, 4 * 10 + 3);
  // The door's clip plays once: its event fires once, however long it runs.
  EventCounter* door = get<EventCounter>("Door");
  get<Animation>("Door")->play();
  frames(180);
  EXPECT_EQ(door->taps, 1);
  // One big step over the event still fires it, once.
  get<Animation>("Door")->play();
  get<Animation>("Door")->advance(2);
  EXPECT_EQ(door->taps, 2);
  // An event at the very end of a long clip, where an added epsilon rounds away: once a pass.
  Animation* lap = get<Animation>("Racer");
  lap->play();
  for (int i = 0; i < 4400; ++i) lap->advance(1.0f / 60);  // 73.3 s: two passes
  // The passes end at 35.642 and 71.284 s; a third would end at 106.926 s, beyond the time played.
  EXPECT_EQ(get<EventCounter>("Racer")->taps, 2);
}

TEST_F(AnimTest, DisablingPausesAndEnablingResumes) {
  Animation* a = get<Animation>("Fan");
  frames(15);
  const float t = a->time;
  a->setEnabled(false);
  frames(30);
  EXPECT_FLOAT_EQ(a->time, t);
  EXPECT_TRUE(a->isPlaying("Spin"));
  a->setEnabled(true);
  frames(6);
  // Six frames are 0.1 s. The clip is then still below 0.4 s, so looping cannot disturb the
  // comparison, and the half second spent disabled must not show up.
  EXPECT_NEAR(a->time, t + 0.1f, 1e-3f);
}

TEST_F(AnimTest, TriggerMovesTheMachineOnce) {
  Animator* g = get<Animator>("Guard");
  ASSERT_TRUE(g->valid()) << g->error();
  EXPECT_EQ(g->state, "Idle");
  g->setTrigger("damage");
  frames(1);
  EXPECT_EQ(g->state, "Hit");
  EXPECT_TRUE(get<Animation>("Guard")->isPlaying("Hit"));
  // 40 frames are about 0.67 s. A trigger still set would take "Any -> Hit" again, and the count
  // below would exceed its two steps, Idle to Hit and back.
  frames(40);  // the 0.5 s clip ends, back to idle; the trigger was used up
  EXPECT_EQ(g->state, "Idle");
  EXPECT_EQ(g->transitionsTaken(), 2);
  // Int and bool conditions together.
  g->setInteger("state", 2);
  frames(2);
  EXPECT_EQ(g->state, "Idle") << "open is still false";
  g->setBool("open", true);
  frames(1);
  EXPECT_EQ(g->state, "Walk");
  // Leaving Walk depends on state alone; open is still true here.
  g->setInteger("state", 0);
  frames(1);
  EXPECT_EQ(g->state, "Idle");
}

TEST_F(AnimTest, DisabledAnimatorHoldsItsStateAndClip) {
  Animator* g = get<Animator>("Guard");
  g->setTrigger("damage");
  frames(1);
  g->setEnabled(false);
  // A full second, twice the length of the clip: had either the clip or the machine kept running,
  // Hit would be over.
  frames(60);
  EXPECT_EQ(g->state, "Hit");
  EXPECT_TRUE(get<Animation>("Guard")->isPlaying("Hit")) << "paused, not ended";
  g->setEnabled(true);
  // Long enough for whatever is left of the 0.5 s clip, so the state can finish normally.
  frames(40);
  EXPECT_EQ(g->state, "Idle");
}

TEST_F(AnimTest, BadDataIsNamed) {
  struct Case {
    std::vector<std::string> params, states, transitions;
    const char* error;
  } cases[] = {
      {{"float speed"}, {"A"}, {}, "is not \"int|bool|trigger NAME\""},
      {{}, {}, {}, "at least one state"},
      {{"bool b"}, {"A"}, {"A -> B: b"}, "no state \"B\""},
      {{"bool b"}, {"A", "B"}, {"A -> B: c"}, "no parameter \"c\""},
      {{"bool b"}, {"A", "B"}, {"A -> B: b == 1"}, "\"b\" is not an int"},
      {{"int n"}, {"A", "B"}, {"A -> B: n"}, "is an int: compare it"},
      {{"int n"}, {"A", "B"}, {"A B n"}, "is not \"From -> To: conditions\""},
  };
  // The fields are filled inside the construct bracket, so each definition is complete before the
  // animator is asked whether it is valid. Errors are matched by a fragment, which leaves the rest
  // of the wording free to change.
  for (const Case& c : cases) {
    Object* o = app->world().create("M");
    app->world().beginConstruct();
    Animator* m = o->add<Animator>();
    m->parameters = c.params;
    m->states = c.states;
    m->transitions = c.transitions;
    app->world().endConstruct();
    EXPECT_FALSE(m->valid());
    EXPECT_NE(m->error().find(c.error), std::string::npos) << m->error();
  }
  Animation* a = get<Animation>("Door");
  // play returns false for a malformed clip and for a missing one alike; only the log tells them
  // apart.
  EXPECT_FALSE(a->play("Broken"));
  EXPECT_FALSE(a->play("Missing"));
  EXPECT_TRUE(logged(*app, "unknown property \"wobble\""));
  EXPECT_TRUE(logged(*app, "animation clip \"Missing\" not found"));
}

TEST_F(AnimTest, AnotherAppTakesTheParsedClipAndAnEditedFileIsReadAgain) {
  // Both apps over the same files: the second takes the process's parse of an unchanged file,
  // and a file edited since (here longer) is parsed again rather than taken from the first.
  auto second = makeApp(dir.appOptions());
  const AnimationClip* hit = ClipLibrary::of(*second).get(*second, "Hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_FLOAT_EQ(hit->length, 0.5f);
  dir.write("clips/Hit.json", R"({"length": 0.75, "loop": true})");
  auto third = makeApp(dir.appOptions());
  const AnimationClip* edited = ClipLibrary::of(*third).get(*third, "Hit");
  ASSERT_NE(edited, nullptr);
  // Both length and loop differ from the first text, so a stale parse would fail here with 0.5 and
  // no loop.
  EXPECT_FLOAT_EQ(edited->length, 0.75f);
  EXPECT_TRUE(edited->loop);
  EXPECT_FLOAT_EQ(ClipLibrary::of(*app).get(*app, "Hit")->length, 0.5f) << "an app keeps its own";
}

}  // namespace
}  // namespace gz::test
