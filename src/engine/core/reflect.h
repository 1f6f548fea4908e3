// Reflection of component classes: their fields by name and kind (so scene files can set them
// and dumps can show them) and their public operations by name (so controls, animation events
// and delayed calls can call them).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace gz {

class Component;
class Object;
struct ClassInfo;

enum class FieldKind {
  Int, Float, Bool, String, Vec2, Vec3, Vec4, Quat, Color, Enum,
  ObjectRef, ComponentRef,
  IntList, FloatList, BoolList, StringList, Vec3List, ObjectRefList, ComponentRefList,
  Event,
};

/// The argument of an operation called by name: none, or one int/float/bool/string.
struct Arg {
  enum class Kind { None, Int, Float, Bool, String };
  Kind kind = Kind::None;
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  static Arg none() { return {}; }
  static Arg ofInt(int v) { Arg a; a.kind = Kind::Int; a.i = v; return a; }
  static Arg ofFloat(float v) { Arg a; a.kind = Kind::Float; a.f = v; return a; }
  static Arg ofBool(bool v) { Arg a; a.kind = Kind::Bool; a.b = v; return a; }
  static Arg ofString(std::string v) { Arg a; a.kind = Kind::String; a.s = std::move(v); return a; }
};
const char* argKindName(Arg::Kind k);

/// A public operation of a component class, callable by name.
struct OpInfo {
  std::string name;
  Arg::Kind arg = Arg::Kind::None;
  std::function<void(Component&, const Arg&)> call;
};

/// One binding of an event: call target's operation with a fixed argument.
struct EventBinding {
  Ref<Component> target;
  const OpInfo* op = nullptr;
  Arg arg;
  bool dynamic = false;  ///< pass the value the event was invoked with instead of arg
};

/// An event a scene binds to operations (a button's click, a gaze control's success, an
/// animation event). Code can add listeners too.
class Event {
 public:
  std::vector<EventBinding> bindings;
  /// Runs every binding whose target still exists, then the code listeners, in order.
  void invoke() const { invoke(Arg::none()); }
  /// Same, handing value to the bindings marked dynamic (a toggle's new state, a slider's value).
  void invoke(const Arg& value) const;
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

/// One reflected field.
struct FieldInfo {
  std::string name;
  FieldKind kind;
  const ClassInfo* refClass = nullptr;              ///< ComponentRef(List): the target's class
  std::type_index refType = typeid(void);           ///< ComponentRef(List): resolved lazily
  std::vector<std::string> enumNames;               ///< Enum: value i is enumNames[i]
  std::function<void*(Component&)> addr;            ///< where the value lives
  std::function<void*(Component&)> castTarget;      ///< ComponentRef: Component* -> T* (null if not a T)
  std::function<Component*(void*)> backToComponent; ///< ComponentRef: T* -> Component*
};

/// Everything known about one component class.
struct ClassInfo {
  std::string name;
  const ClassInfo* base = nullptr;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;  ///< own fields only; see allFields()
  std::vector<OpInfo> ops;        ///< own operations only

  bool isA(const ClassInfo* other) const;
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
  /// Fields of the base classes first, then this class's, in declaration order.
  std::vector<const FieldInfo*> allFields() const;
};

template <class T>
struct FieldKindOf;
template <> struct FieldKindOf<int> { static constexpr FieldKind value = FieldKind::Int; };
template <> struct FieldKindOf<float> { static constexpr FieldKind value = FieldKind::Float; };
template <> struct FieldKindOf<bool> { static constexpr FieldKind value = FieldKind::Bool; };
template <> struct FieldKindOf<std::string> { static constexpr FieldKind value = FieldKind::String; };
template <> struct FieldKindOf<Vec2> { static constexpr FieldKind value = FieldKind::Vec2; };
template <> struct FieldKindOf<Vec3> { static constexpr FieldKind value = FieldKind::Vec3; };
template <> struct FieldKindOf<Vec4> { static constexpr FieldKind value = FieldKind::Vec4; };
template <> struct FieldKindOf<Quat> { static constexpr FieldKind value = FieldKind::Quat; };
template <> struct FieldKindOf<Color> { static constexpr FieldKind value = FieldKind::Color; };
template <> struct FieldKindOf<Ref<Object>> { static constexpr FieldKind value = FieldKind::ObjectRef; };
template <> struct FieldKindOf<std::vector<int>> { static constexpr FieldKind value = FieldKind::IntList; };
template <> struct FieldKindOf<std::vector<float>> { static constexpr FieldKind value = FieldKind::FloatList; };
template <> struct FieldKindOf<std::vector<bool>> { static constexpr FieldKind value = FieldKind::BoolList; };
template <> struct FieldKindOf<std::vector<std::string>> { static constexpr FieldKind value = FieldKind::StringList; };
template <> struct FieldKindOf<std::vector<Vec3>> { static constexpr FieldKind value = FieldKind::Vec3List; };
template <> struct FieldKindOf<std::vector<Ref<Object>>> { static constexpr FieldKind value = FieldKind::ObjectRefList; };
template <> struct FieldKindOf<Event> { static constexpr FieldKind value = FieldKind::Event; };

template <class T>
struct IsComponentRef : std::false_type {
  using Target = void;
};
template <class U>
struct IsComponentRef<Ref<U>> : std::bool_constant<!std::is_same_v<U, Object>> {
  using Target = U;
};
template <class T>
struct IsComponentRefList : std::false_type {
  using Target = void;
};
template <class U>
struct IsComponentRefList<std::vector<Ref<U>>> : std::bool_constant<!std::is_same_v<U, Object>> {
  using Target = U;
};

/// Specialise for a reflected enum to give the scene names of its values 0, 1, 2, ...:
///   template <> struct EnumNames<Games> { static std::vector<std::string> names() {...} };
template <class E>
struct EnumNames;
template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names())>> : std::true_type {};

/// Registration helper handed to T::reflect.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// Registers the member m under name; its kind follows from its C++ type.
  template <class F>
  ClassBuilder& field(const char* name, F T::*m) {
    FieldInfo f{name, FieldKind::Int};
    f.addr = [m](Component& c) -> void* { return &(static_cast<T&>(c).*m); };
    if constexpr (IsComponentRef<F>::value || IsComponentRefList<F>::value) {
      using U = std::conditional_t<IsComponentRef<F>::value, typename IsComponentRef<F>::Target,
                                   typename IsComponentRefList<F>::Target>;
      f.kind = IsComponentRef<F>::value ? FieldKind::ComponentRef : FieldKind::ComponentRefList;
      f.refType = typeid(U);
      f.castTarget = [](Component& c) -> void* { return dynamic_cast<U*>(&c); };
      f.backToComponent = [](void* p) -> Component* { return static_cast<U*>(p); };
    } else if constexpr (std::is_enum_v<F>) {
      static_assert(sizeof(F) == sizeof(int), "reflected enums are int-sized");
      f.kind = FieldKind::Enum;
    } else {
      f.kind = FieldKindOf<F>::value;
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// Registers an enum member with the names of its values 0, 1, 2, ...
  template <class F>
  ClassBuilder& field(const char* name, F T::*m, std::vector<std::string> names) {
    field(name, m);
    info_.fields.back().enumNames = std::move(names);
    return *this;
  }

  /// Registers a member by its name: a data member as a field, a member function as an
  /// operation. This is what GZ_REFLECT expands to, one call per listed member.
  template <class M>
  ClassBuilder& member(const char* name, M T::*m) {
    if constexpr (std::is_member_function_pointer_v<M T::*>) {
      return op(name, m);
    } else if constexpr (std::is_enum_v<M> && HasEnumNames<M>::value) {
      return field(name, m, EnumNames<M>::names());
    } else {
      return field(name, m);
    }
  }

  ClassBuilder& op(const char* name, void (T::*fn)()) {
    return addOp(name, Arg::Kind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(int)) {
    return addOp(name, Arg::Kind::Int, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.i); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(float)) {
    return addOp(name, Arg::Kind::Float, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.f); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(bool)) {
    return addOp(name, Arg::Kind::Bool, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.b); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(std::string)) {
    return addOp(name, Arg::Kind::String, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
    return addOp(name, Arg::Kind::String, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }

 private:
  ClassBuilder& addOp(const char* name, Arg::Kind k, std::function<void(Component&, const Arg&)> fn) {
    info_.ops.push_back(OpInfo{name, k, std::move(fn)});
    return *this;
  }
  ClassInfo& info_;
};

/// The component classes known to one app.
class Registry {
 public:
  /// Registers T (default-constructible, with static void reflect(ClassBuilder<T>&)) under
  /// name, deriving from the already registered Base (Component for a root class).
  template <class T, class Base>
  const ClassInfo& add(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = typeid(T);
    info->base = find(typeid(Base));
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    ClassBuilder<T> b(*info);
    T::reflect(b);
    return commit(std::move(info));
  }
  /// Registers a class declared with GZ_REFLECT: its name, base, fields and operations come
  /// from that one declaration. Abstract classes get no factory.
  template <class T>
  const ClassInfo& add() {
    if constexpr (std::is_abstract_v<T>)
      return addAbstract<T, typename T::ReflectBase>(T::kClassName);
    else
      return add<T, typename T::ReflectBase>(T::kClassName);
  }
  /// Registers an abstract base class (no factory).
  template <class T, class Base>
  const ClassInfo& addAbstract(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = typeid(T);
    info->base = find(typeid(Base));
    ClassBuilder<T> b(*info);
    T::reflect(b);
    return commit(std::move(info));
  }
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index t) const;
  template <class T>
  const ClassInfo* find() const { return find(typeid(T)); }
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }

 private:
  const ClassInfo& commit(std::unique_ptr<ClassInfo> info);
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::string, ClassInfo*> byName_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
};

}  // namespace gz

// Declares a component class's reflection once, inside the class body:
//
//   class Spinner : public Component {
//    public:
//     float Speed = 90;          // degrees per second, set from scene data
//     Ref<Object> Target;
//     void Reverse();
//     GZ_REFLECT(Spinner, Component, Speed, Target, Reverse)
//   };
//   ... registry.add<Spinner>();
//
// The scene names are the member names. Data members become fields, member functions become
// operations callable by name. Members after the macro are public.
#define GZ_REFLECT(Class, Base, ...)                         \
 public:                                                     \
  using ReflectSelf = Class;                                 \
  using ReflectBase = Base;                                  \
  static constexpr const char* kClassName = #Class;          \
  static void reflect(::gz::ClassBuilder<Class>& builder) {  \
    (void)builder;                                           \
    GZ_FOR_EACH(GZ_REFLECT_MEMBER_, __VA_ARGS__)             \
  }

#define GZ_REFLECT_MEMBER_(m) builder.member(#m, &ReflectSelf::m);

// GZ_FOR_EACH(f, a, b, c) expands to f(a) f(b) f(c), for up to 256 arguments.
#define GZ_PARENS_ ()
#define GZ_EXPAND_(...) GZ_EXPAND4_(GZ_EXPAND4_(GZ_EXPAND4_(GZ_EXPAND4_(__VA_ARGS__))))
#define GZ_EXPAND4_(...) GZ_EXPAND3_(GZ_EXPAND3_(GZ_EXPAND3_(GZ_EXPAND3_(__VA_ARGS__))))
#define GZ_EXPAND3_(...) GZ_EXPAND2_(GZ_EXPAND2_(GZ_EXPAND2_(GZ_EXPAND2_(__VA_ARGS__))))
#define GZ_EXPAND2_(...) GZ_EXPAND1_(GZ_EXPAND1_(GZ_EXPAND1_(GZ_EXPAND1_(__VA_ARGS__))))
#define GZ_EXPAND1_(...) __VA_ARGS__
#define GZ_FOR_EACH(f, ...) __VA_OPT__(GZ_EXPAND_(GZ_FOR_EACH_STEP_(f, __VA_ARGS__)))
#define GZ_FOR_EACH_STEP_(f, a, ...) f(a) __VA_OPT__(GZ_FOR_EACH_AGAIN_ GZ_PARENS_(f, __VA_ARGS__))
#define GZ_FOR_EACH_AGAIN_() GZ_FOR_EACH_STEP_
