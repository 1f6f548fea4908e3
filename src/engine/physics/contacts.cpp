#include "engine/physics/contacts.h"

#include <algorithm>

#include "engine/physics/physics.h"

namespace gz {

namespace {

bool keyLess(const ContactPair& p, uint64_t k) {
  return p.key < k;
}
bool byKey(const ContactPair& x, const ContactPair& y) {
  return x.key < y.key;
}

/// Calls f on every component of o, in order, while keepGoing() holds; stops if the callback
/// destroyed o.
template <class F, class K>
void notify(Object& o, F&& call, K&& keepGoing) {
  const LiveSlot* live = o.liveSlot();
  const uint32_t gen = live->generation;
  for (size_t k = 0; k < o.components().size() && keepGoing(); ++k) {
    call(*o.components()[k]);
    if (live->generation != gen) return;
  }
}

}  // namespace

ContactTracker::ContactTracker(const Slots& slots) : slots_(slots) {
  pairs_.reserve(256);
  current_.reserve(256);
  events_.reserve(256);
  leaving_.reserve(64);
}

void ContactTracker::finishStep() {
  std::sort(current_.begin(), current_.end(), byKey);
  current_.erase(
      std::unique(current_.begin(), current_.end(),
                  [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
      current_.end());
  // Exits first, then enters; pairs that stay take the new contact data.
  events_.clear();
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < current_.size()) {
    if (j == current_.size() || (i < pairs_.size() && pairs_[i].key < current_[j].key)) {
      events_.push_back(Event{pairs_[i++], false});
    } else if (i == pairs_.size() || current_[j].key < pairs_[i].key) {
      ++j;
    } else {
      const uint8_t told = pairs_[i].told;
      pairs_[i] = current_[j++];
      pairs_[i++].told = told;
    }
  }
  for (const ContactPair& p : current_)
    if (!std::binary_search(pairs_.begin(), pairs_.end(), p, byKey))
      events_.push_back(Event{p, true});
  for (size_t e = 0; e < events_.size(); ++e) {
    const ContactPair p = events_[e].pair;
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), p.key, keyLess);
    const bool listed = it != pairs_.end() && it->key == p.key;
    if (!events_[e].enter) {
      if (!listed) continue;  // already ended by a collider leaving meanwhile
      const ContactPair gone = *it;
      pairs_.erase(it);
      deliver(gone, false);
    } else {
      if (listed || !alive(p) || !slots_.wanted(p.a, p.b)) continue;
      pairs_.insert(it, p);
      deliver(p, true);
    }
  }
  events_.clear();
}

void ContactTracker::leave(int i) {
  const size_t mark = leaving_.size();
  for (size_t k = 0; k < pairs_.size();) {
    if (pairs_[k].a == i || pairs_[k].b == i) {
      leaving_.push_back(pairs_[k]);
      pairs_.erase(pairs_.begin() + long(k));
    } else {
      ++k;
    }
  }
  // Callbacks may make further colliders leave: they push above mark and trim back to it.
  for (size_t k = mark; k < leaving_.size(); ++k) {
    const ContactPair p = leaving_[k];
    deliver(p, false);
  }
  leaving_.resize(mark);
}

bool ContactTracker::alive(const ContactPair& p) const {
  return slots_.colliderAt(p.a, p.genA) && slots_.colliderAt(p.b, p.genB);
}

bool ContactTracker::isTouching(uint64_t key) const {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, keyLess);
  return it != pairs_.end() && it->key == key;
}

void ContactTracker::markTold(uint64_t key, uint8_t side) {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, keyLess);
  if (it != pairs_.end() && it->key == key) it->told |= side;
}

void ContactTracker::deliver(const ContactPair& p, bool enter) {
  // An enter goes to a's components, then b's, and stops where a callback already ended the
  // pair (by disabling or destroying a side); an exit goes to the sides told of the enter.
  Collider* ca = slots_.colliderAt(p.a, p.genA);
  Collider* cb = slots_.colliderAt(p.b, p.genB);
  if (!ca || !cb) return;
  Object& oa = ca->object();
  Object& ob = cb->object();
  const LiveSlot* liveB = ob.liveSlot();
  const uint32_t genB = liveB->generation;
  const uint64_t key = p.key;
  auto going = [&] { return !enter || isTouching(key); };
  const bool toldA = enter || (p.told & 1), toldB = enter || (p.told & 2);
  const Collision toA{cb, cb->attachedRigidbody(), &ob, p.point, p.normal, p.relVelocity};
  const Collision toB{ca, ca->attachedRigidbody(), &oa, p.point, -p.normal, -p.relVelocity};
  auto tell = [&](Object& o, Collider& other, const Collision& c) {
    if (p.trigger)
      notify(
          o, [&](Component& k) { enter ? k.OnTriggerEnter(other) : k.OnTriggerExit(other); },
          going);
    else
      notify(
          o, [&](Component& k) { enter ? k.OnCollisionEnter(c) : k.OnCollisionExit(c); }, going);
  };
  if (toldA) {
    if (enter) markTold(key, 1);
    tell(oa, *cb, toA);
  }
  if (!toldB || liveB->generation != genB || !alive(p) || !going()) return;
  if (enter) markTold(key, 2);
  tell(ob, *ca, toB);
}

}  // namespace gz
