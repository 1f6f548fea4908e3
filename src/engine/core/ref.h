// Checked references to objects and components. A Ref reads as null once its target has been
// destroyed (a component destroyed on its own as well as one whose object went), so a field
// that outlives its target never dangles.
#pragma once

#include <cstdint>

namespace gz {

class Object;

/// Liveness slot of one object or component: its generation changes when the target is
/// destroyed. Slots are owned by the World and outlive what they watch.
struct LiveSlot {
  uint32_t generation = 1;
};

/// Type-erased checked pointer; the base of every Ref<T>.
class AnyRef {
 public:
  AnyRef() = default;
  AnyRef(void* ptr, const LiveSlot* slot)
      : ptr_(ptr), slot_(slot), gen_(slot ? slot->generation : 0) {}
  /// The raw pointer, or null when empty or when the target was destroyed.
  void* raw() const { return (slot_ && slot_->generation == gen_) ? ptr_ : nullptr; }
  explicit operator bool() const { return raw() != nullptr; }
  void reset() { *this = AnyRef(); }

 private:
  void* ptr_ = nullptr;
  const LiveSlot* slot_ = nullptr;
  uint32_t gen_ = 0;
};

/// A checked reference to an Object or a Component type T.
template <class T>
class Ref : public AnyRef {
 public:
  Ref() = default;
  Ref(T* p);  // defined in object.h (needs the object's slot)
  T* get() const { return static_cast<T*>(raw()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }
  bool operator==(const T* p) const { return get() == p; }
};

}  // namespace gz
