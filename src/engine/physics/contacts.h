// Contact bookkeeping of the physics world (engine internal): which collider pairs touch, and
// the enter and exit callbacks that follow from each step and from colliders leaving.
//
// Pairs are keyed by the two colliders' registration serials, so every run delivers the same
// callbacks in the same order. Callbacks may disable, destroy or create colliders; every
// delivery is checked against the state left by the ones before it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace gz {

class Collider;

/// Two colliders in touch, as the backend found them. Side a has the lower serial.
struct ContactPair {
  uint64_t key = 0;  // (serial of a << 32) | serial of b
  int a = -1, b = -1;
  uint32_t genA = 0, genB = 0;
  bool trigger = false;
  uint8_t told = 0;  // sides told of the enter (1: a, 2: b); exits go to those only
  Vec3 point{0};
  Vec3 normal{0};       // towards a
  Vec3 relVelocity{0};  // a's velocity minus b's
};

class ContactTracker {
 public:
  /// What the tracker needs to know of the backend's collider slots.
  class Slots {
   public:
    virtual ~Slots() = default;
    /// The collider in slot i while it is still generation gen, else null.
    virtual Collider* colliderAt(int i, uint32_t gen) const = 0;
    /// Whether slots a and b may touch under the current rules.
    virtual bool wanted(int a, int b) const = 0;
  };

  explicit ContactTracker(const Slots& slots);

  /// A step's touching pairs: beginStep, found for each (any order, repeats allowed), then
  /// finishStep delivers the step's exits and then its enters, each in key order.
  void beginStep() { current_.clear(); }
  void found(const ContactPair& p) { current_.push_back(p); }
  void finishStep();
  /// Every touching pair of slot i ends now (its collider leaves the world).
  void leave(int i);
  int touching() const { return int(pairs_.size()); }

 private:
  bool alive(const ContactPair& p) const;
  bool isTouching(uint64_t key) const;
  void markTold(uint64_t key, uint8_t side);
  void deliver(const ContactPair& p, bool enter);

  struct Event {
    ContactPair pair;
    bool enter = false;
  };
  const Slots& slots_;
  std::vector<ContactPair> pairs_;    // touching now (entered, not exited), sorted by key
  std::vector<ContactPair> current_;  // found by this step
  std::vector<Event> events_;
  std::vector<ContactPair> leaving_;  // scratch for leave, used as a stack by nested calls
};

}  // namespace gz
