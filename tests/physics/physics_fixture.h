// Shared pieces of the physics tests: a headless app, object builders and a probe component
// that records the physics callbacks it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/physics/physics.h"
#include "support/temp_dir.h"

namespace gz::test {

/// Records "Enter:<other>", "Exit:<other>", "Hit:<other>", "Unhit:<other>" with the other
/// object's name, and keeps the last collision.
class PhysicsProbe : public Component {
 public:
  std::vector<std::string> events;
  // Overwritten by every OnCollisionEnter and left alone by exits, so it still describes the
  // latest contact start after the two objects have parted.
  Collision lastHit;
  void OnTriggerEnter(Collider& other) override {
    events.push_back("Enter:" + other.object().name());
  }
  void OnTriggerExit(Collider& other) override {
    events.push_back("Exit:" + other.object().name());
  }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("Hit:" + c.object->name());
    lastHit = c;
  }
  void OnCollisionExit(const Collision& c) override {
    events.push_back("Unhit:" + c.object->name());
  }
  static void reflect(ClassBuilder<PhysicsProbe>&) {}
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : app(dir.appOptions()) {
    // Done in the constructor so that the type is registered before a test body calls probe().
    app.registry().add<PhysicsProbe, Component>("PhysicsProbe");
  }

  /// Runs whole frames of 1/60 s for about seconds.
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under an integer
    // does not lose one: 0.5 s gives 30 frames, 0.05 s gives 3.
    const int n = int(seconds * 60 + 0.5f);
    for (int i = 0; i < n; ++i) app.frame(1.0f / 60);
  }
  Object* make(const std::string& name, const Vec3& pos) {
    Object* o = app.world().create(name);
    o->setPosition(pos);
    return o;
  }
  Object* box(const std::string& name, const Vec3& pos, const Vec3& size, bool trigger = false) {
    Object* o = make(name, pos);
    // The fields are filled in while construction is open, so size and trigger flag are already
    // set when endConstruct runs.
    app.world().beginConstruct();
    auto* b = o->add<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    app.world().endConstruct();
    return o;
  }
  Object* sphere(const std::string& name, const Vec3& pos, float radius, bool trigger = false) {
    Object* o = make(name, pos);
    app.world().beginConstruct();
    auto* s = o->add<SphereCollider>();
    s->radius = radius;
    s->isTrigger = trigger;
    app.world().endConstruct();
    return o;
  }
  // Goes on an object that already has its collider from box() or sphere(). Mass and drag keep
  // their defaults; tests change them on the returned component.
  Rigidbody* body(Object* o, bool kinematic = false, bool gravity = true) {
    app.world().beginConstruct();
    auto* rb = o->add<Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    app.world().endConstruct();
    return rb;
  }
  PhysicsProbe* probe(Object* o) { return o->add<PhysicsProbe>(); }
  PhysicsWorld& physics() { return PhysicsWorld::of(app); }
  bool logged(const std::string& part) { return test::logged(app, part); }

  // Must stay declared before app: members are built in this order, and app's options come from
  // dir. Destruction runs in reverse, so app is gone before its directory object.
  TempDir dir;
  App app;
};

}  // namespace gz::test
