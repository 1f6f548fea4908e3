// Reflection of component classes: their fields by name and type (so scene files can set them
// and dumps can show them) and their public operations by name (so controls, animation events
// and delayed calls can call them). Plain structs can be reflected too, to serve as a field's
// value (a wave of enemies, a colour stop), and any supported type can be listed.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
struct StructInfo;

/// A fault in a reflection declaration: a class name or type registered twice, a base class
/// that is not registered yet, a field or operation listed twice. These are programming errors
/// found while the app starts, so registration throws and start-up stops with the message.
class RegistrationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

enum class FieldKind {
  Int,
  Float,
  Bool,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  Enum,
  ObjectRef,
  ComponentRef,
  Asset,
  Struct,
  List,
  Event
};

/// What an asset reference names; see AssetRef.
enum class AssetKind { Model, Clip, Scene };

/// A field naming an asset. Scene files give the name as a string (null or "" for none); a name
/// that does not exist is a load error. The name is kept as written.
struct AssetName {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const AssetName&) const = default;
};
template <AssetKind K>
struct AssetRef : AssetName {};
/// A glTF model file under <assets>/models/ ("ship.glb").
using ModelRef = AssetRef<AssetKind::Model>;
/// An audio clip: a file under <assets>/audio/ ("jump.wav"); a name without an extension is a
/// clip the audio module synthesises and is not looked for on disk.
using ClipRef = AssetRef<AssetKind::Clip>;
/// A scene by name (<assets>/scenes/NAME.json).
using SceneRef = AssetRef<AssetKind::Scene>;

/// Access to a std::vector<T> value without knowing T.
struct ListOps {
  size_t (*size)(const void* list) = nullptr;
  void (*clear)(void* list) = nullptr;
  /// Appends a default-made item.
  void (*append)(void* list) = nullptr;
  /// Calls fn with the address of item i (of a copy for std::vector<bool>, written back after).
  void (*visit)(void* list, size_t i, const std::function<void(void*)>& fn) = nullptr;
};

/// The type of a reflected value: its kind and what a composite kind is made of. Scene data
/// reads it, the dump writes it and messages describe it through one codec per kind.
struct FieldType {
  FieldKind kind = FieldKind::Int;
  /// Enum: value i is named enumNames[i] (empty: plain integers), and the value as an int.
  std::vector<std::string> enumNames;
  int (*getEnum)(const void* value) = nullptr;
  void (*setEnum)(void* value, int i) = nullptr;
  /// ComponentRef: the target's C++ type, whether a component is one, and the typed
  /// Ref<T> stored at a field's address read and written through Component*.
  std::type_index refType = typeid(void);
  bool (*accepts)(Component& c) = nullptr;
  void (*setComponent)(void* ref, Component* c) = nullptr;
  Component* (*getComponent)(const void* ref) = nullptr;
  /// Asset: what the name refers to.
  AssetKind asset = AssetKind::Model;
  /// Struct: its fields.
  const StructInfo* structInfo = nullptr;
  /// List: the item type and access to the vector.
  std::shared_ptr<const FieldType> item;
  ListOps list;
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
  static Arg ofInt(int v) {
    Arg a;
    a.kind = Kind::Int;
    a.i = v;
    return a;
  }
  static Arg ofFloat(float v) {
    Arg a;
    a.kind = Kind::Float;
    a.f = v;
    return a;
  }
  static Arg ofBool(bool v) {
    Arg a;
    a.kind = Kind::Bool;
    a.b = v;
    return a;
  }
  static Arg ofString(std::string v) {
    Arg a;
    a.kind = Kind::String;
    a.s = std::move(v);
    return a;
  }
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

/// One reflected field of a component class or a reflected struct.
struct FieldInfo {
  std::string name;
  FieldType type;
  /// Where the value lives inside its owner: a Component* for a class's field, the address of
  /// the struct value for a struct's field.
  std::function<void*(void* owner)> addr;

  FieldKind kind() const { return type.kind; }
  void* in(Component& c) const { return addr(static_cast<void*>(&c)); }
};

/// The fields of a reflected plain struct (declared with GZ_REFLECT_STRUCT).
struct StructInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* field(std::string_view n) const;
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

/// Specialise for a reflected enum to give the scene names of its values 0, 1, 2, ...:
///   template <> struct EnumNames<Games> { static std::vector<std::string> names() {...} };
template <class E>
struct EnumNames;
template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names())>> : std::true_type {};

namespace reflect_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsRef : std::false_type {
  using Target = void;
};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
  using Target = U;
};

template <class T>
struct IsAsset : std::false_type {};
template <AssetKind K>
struct IsAsset<AssetRef<K>> : std::true_type {
  static constexpr AssetKind kind = K;
};

template <class T, class = void>
struct IsStruct : std::false_type {};
template <class T>
struct IsStruct<T, std::void_t<decltype(T::kStructName)>> : std::true_type {};

template <class T>
inline constexpr bool kAlwaysFalse = false;

/// Throws RegistrationError when name is already among the names of list (of FieldInfo/OpInfo).
template <class List>
void refuseTwice(const List& list, const std::string& name, const char* owner, const char* what) {
  for (const auto& e : list)
    if (e.name == name)
      throw RegistrationError(std::string(owner) + ": " + what + " \"" + name +
                              "\" is declared twice");
}

template <class S>
const StructInfo& structInfoOf();

/// The reflected type of the C++ type F.
template <class F>
FieldType typeOf() {
  FieldType t;
  if constexpr (std::is_same_v<F, int>) {
    t.kind = FieldKind::Int;
  } else if constexpr (std::is_same_v<F, float>) {
    t.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<F, bool>) {
    t.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<F, std::string>) {
    t.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<F, Vec2>) {
    t.kind = FieldKind::Vec2;
  } else if constexpr (std::is_same_v<F, Vec3>) {
    t.kind = FieldKind::Vec3;
  } else if constexpr (std::is_same_v<F, Vec4>) {
    t.kind = FieldKind::Vec4;
  } else if constexpr (std::is_same_v<F, Quat>) {
    t.kind = FieldKind::Quat;
  } else if constexpr (std::is_same_v<F, Color>) {
    t.kind = FieldKind::Color;
  } else if constexpr (std::is_same_v<F, Event>) {
    t.kind = FieldKind::Event;
  } else if constexpr (std::is_enum_v<F>) {
    t.kind = FieldKind::Enum;
    t.getEnum = [](const void* v) { return int(*static_cast<const F*>(v)); };
    t.setEnum = [](void* v, int i) { *static_cast<F*>(v) = F(i); };
    if constexpr (HasEnumNames<F>::value) t.enumNames = EnumNames<F>::names();
  } else if constexpr (IsRef<F>::value && std::is_same_v<typename IsRef<F>::Target, Object>) {
    t.kind = FieldKind::ObjectRef;
  } else if constexpr (IsRef<F>::value) {
    using U = typename IsRef<F>::Target;
    t.kind = FieldKind::ComponentRef;
    t.refType = typeid(U);
    t.accepts = [](Component& c) { return dynamic_cast<U*>(&c) != nullptr; };
    t.setComponent = [](void* ref, Component* c) {
      *static_cast<Ref<U>*>(ref) = Ref<U>(c ? dynamic_cast<U*>(c) : nullptr);
    };
    t.getComponent = [](const void* ref) -> Component* {
      return static_cast<const Ref<U>*>(ref)->get();
    };
  } else if constexpr (IsAsset<F>::value) {
    t.kind = FieldKind::Asset;
    t.asset = IsAsset<F>::kind;
  } else if constexpr (IsStruct<F>::value) {
    t.kind = FieldKind::Struct;
    t.structInfo = &structInfoOf<F>();
  } else if constexpr (IsVector<F>::value) {
    using Item = typename F::value_type;
    t.kind = FieldKind::List;
    t.item = std::make_shared<const FieldType>(typeOf<Item>());
    t.list.size = [](const void* l) { return static_cast<const F*>(l)->size(); };
    t.list.clear = [](void* l) { static_cast<F*>(l)->clear(); };
    t.list.append = [](void* l) { static_cast<F*>(l)->emplace_back(); };
    t.list.visit = [](void* l, size_t i, const std::function<void(void*)>& fn) {
      F& v = *static_cast<F*>(l);
      if constexpr (std::is_same_v<Item, bool>) {
        bool b = v[i];
        fn(&b);
        v[i] = b;
      } else {
        fn(&v[i]);
      }
    };
  } else {
    static_assert(kAlwaysFalse<F>, "this C++ type cannot be a reflected field");
  }
  return t;
}

/// Makes the FieldInfo of member m of Owner (a component class or a reflected struct).
template <class Owner, class F>
FieldInfo makeField(const char* name, F Owner::*m) {
  FieldInfo f{name, typeOf<F>(), nullptr};
  if constexpr (std::is_base_of_v<Component, Owner>)
    f.addr = [m](void* o) -> void* {
      return &(static_cast<Owner*>(static_cast<Component*>(o))->*m);
    };
  else
    f.addr = [m](void* o) -> void* { return &(static_cast<Owner*>(o)->*m); };
  return f;
}

/// Adds member m to the fields of info (a ClassInfo or StructInfo), refusing a name twice.
template <class Info, class Owner, class F>
void addField(Info& info, const char* name, F Owner::*m) {
  refuseTwice(info.fields, name, info.name.c_str(), "field");
  info.fields.push_back(makeField(name, m));
}

}  // namespace reflect_detail

/// Registration helper of a reflected struct's fields.
template <class S>
class StructBuilder {
 public:
  explicit StructBuilder(StructInfo& info) : info_(info) {}
  template <class F>
  StructBuilder& field(const char* name, F S::*m) {
    reflect_detail::addField(info_, name, m);
    return *this;
  }
  /// What GZ_REFLECT_STRUCT expands to, one call per listed member.
  template <class M>
  StructBuilder& member(const char* name, M S::*m) {
    static_assert(!std::is_member_function_pointer_v<M S::*>,
                  "a reflected struct has fields only; operations belong to components");
    static_assert(!std::is_enum_v<M> || HasEnumNames<M>::value,
                  "a reflected enum needs an EnumNames<> specialisation");
    return field(name, m);
  }

 private:
  StructInfo& info_;
};

template <class S>
const StructInfo& reflect_detail::structInfoOf() {
  // Built on first use; a declaration fault throws here, and again on every later use.
  static const StructInfo info = [] {
    StructInfo s;
    s.name = S::kStructName;
    StructBuilder<S> b(s);
    S::reflect(b);
    return s;
  }();
  return info;
}

/// Registration helper handed to T::reflect.
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// Registers the member m under name; its type follows from its C++ type.
  template <class F>
  ClassBuilder& field(const char* name, F T::*m) {
    reflect_detail::addField(info_, name, m);
    return *this;
  }

  /// Registers an enum member with the names of its values 0, 1, 2, ...
  template <class F>
  ClassBuilder& field(const char* name, F T::*m, std::vector<std::string> names) {
    static_assert(std::is_enum_v<F>, "value names are for enum fields");
    field(name, m);
    info_.fields.back().type.enumNames = std::move(names);
    return *this;
  }

  /// Registers a member by its name: a data member as a field, a member function as an
  /// operation. This is what GZ_REFLECT expands to, one call per listed member.
  template <class M>
  ClassBuilder& member(const char* name, M T::*m) {
    if constexpr (std::is_member_function_pointer_v<M T::*>) {
      return op(name, m);
    } else {
      static_assert(!std::is_enum_v<M> || HasEnumNames<M>::value,
                    "a reflected enum needs an EnumNames<> specialisation");
      return field(name, m);
    }
  }

  ClassBuilder& op(const char* name, void (T::*fn)()) {
    return addOp(name, Arg::Kind::None,
                 [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(int)) {
    return addOp(name, Arg::Kind::Int,
                 [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.i); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(float)) {
    return addOp(name, Arg::Kind::Float,
                 [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.f); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(bool)) {
    return addOp(name, Arg::Kind::Bool,
                 [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.b); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(std::string)) {
    return addOp(name, Arg::Kind::String,
                 [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }
  ClassBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
    return addOp(name, Arg::Kind::String,
                 [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(a.s); });
  }

 private:
  ClassBuilder& addOp(const char* name, Arg::Kind k,
                      std::function<void(Component&, const Arg&)> fn) {
    reflect_detail::refuseTwice(info_.ops, name, info_.name.c_str(), "operation");
    info_.ops.push_back(OpInfo{name, k, std::move(fn)});
    return *this;
  }
  ClassInfo& info_;
};

namespace reflect_detail {
/// Calls T::reflectOverloads(b) where the class has one (see GZ_REFLECT_DEFINE).
template <class T>
void reflectOverloads(ClassBuilder<T>& b) {
  if constexpr (requires { T::reflectOverloads(b); }) T::reflectOverloads(b);
}
}  // namespace reflect_detail

/// The component classes known to one app. Registering a class twice (by name or by type), or
/// before its base class, throws RegistrationError and leaves the registry as it was.
class Registry {
 public:
  /// Registers T (default-constructible, with static void reflect(ClassBuilder<T>&)) under
  /// name, deriving from the already registered Base (Component for a root class).
  template <class T, class Base>
  const ClassInfo& add(const char* name) {
    auto info = begin<T, Base>(name);
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    ClassBuilder<T> b(*info);
    T::reflect(b);
    return commit(std::move(info));
  }
  /// Registers a class declared with GZ_REFLECT: its name, base, fields and operations come
  /// from that one declaration. Abstract classes get no factory.
  template <class T>
  const ClassInfo& add() {
    static_assert(std::is_same_v<typename T::ReflectSelf, T>,
                  "the class needs its own GZ_REFLECT (it has only its base's)");
    if constexpr (std::is_abstract_v<T>)
      return addAbstract<T, typename T::ReflectBase>(T::kClassName);
    else
      return add<T, typename T::ReflectBase>(T::kClassName);
  }
  /// Registers an abstract base class (no factory).
  template <class T, class Base>
  const ClassInfo& addAbstract(const char* name) {
    auto info = begin<T, Base>(name);
    ClassBuilder<T> b(*info);
    T::reflect(b);
    return commit(std::move(info));
  }
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index t) const;
  template <class T>
  const ClassInfo* find() const {
    return find(typeid(T));
  }
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }

 private:
  template <class T, class Base>
  std::unique_ptr<ClassInfo> begin(const char* name) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    static_assert(std::is_base_of_v<Base, T>, "the declared base is not a base of the class");
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = typeid(T);
    info->base = checkNew(name, typeid(T), typeid(Base), std::is_same_v<Base, Component>);
    return info;
  }
  /// Refuses a name or type already registered and a base not registered yet; returns the
  /// base's info (null for Component).
  const ClassInfo* checkNew(const std::string& name, std::type_index type, std::type_index base,
                            bool rootClass) const;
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
// operations callable by name; an enum field needs EnumNames<>. Members after the macro are
// public.
#define GZ_REFLECT(Class, Base, ...)                        \
  GZ_REFLECT_HEAD_(Class, Base)                             \
  static void reflect(::gz::ClassBuilder<Class>& builder) { \
    (void)builder;                                          \
    GZ_FOR_EACH(GZ_REFLECT_MEMBER_, __VA_ARGS__)            \
    GZ_REFLECT_OVERLOADS_(Class)                            \
  }

// The same in two halves, for a class whose reflected fields name a class that its header only
// forward-declares (a Ref<T> field needs T complete where the fields are listed): the class
// body declares, a source file that sees every named class defines, at namespace scope.
//
//   class Hive : public Component {               // hive.h
//    public:
//     Ref<Keeper> Owner;                          // Keeper: forward-declared
//     GZ_REFLECT_DECLARE(Hive, Component)
//   };
//   GZ_REFLECT_DEFINE(Hive, Owner)                // hive.cpp, which includes keeper.h
#define GZ_REFLECT_DECLARE(Class, Base) \
  GZ_REFLECT_HEAD_(Class, Base)         \
  static void reflect(::gz::ClassBuilder<Class>& builder);

//
// An operation whose C++ name is overloaded cannot be listed by name; the class binds it to one
// overload in a static reflectOverloads(ClassBuilder<Class>&), which both macros call.
#define GZ_REFLECT_DEFINE(Class, ...)                       \
  void Class::reflect(::gz::ClassBuilder<Class>& builder) { \
    (void)builder;                                          \
    GZ_FOR_EACH(GZ_REFLECT_MEMBER_, __VA_ARGS__)            \
    GZ_REFLECT_OVERLOADS_(Class)                            \
  }

#define GZ_REFLECT_OVERLOADS_(Class) ::gz::reflect_detail::reflectOverloads(builder);

#define GZ_REFLECT_HEAD_(Class, Base) \
 public:                              \
  using ReflectSelf = Class;          \
  using ReflectBase = Base;           \
  [[maybe_unused]] static constexpr const char* kClassName = #Class;

// Declares a plain struct usable as a field value (and in lists), inside the struct body:
//
//   struct Wave {
//     int Count = 3;
//     float Delay = 1;
//     GZ_REFLECT_STRUCT(Wave, Count, Delay)
//   };
//
// Scene files give it as an object of the listed names ({"Count": 5}); names left out keep the
// struct's defaults.
#define GZ_REFLECT_STRUCT(Struct, ...)                        \
  using ReflectSelf = Struct;                                 \
  static constexpr const char* kStructName = #Struct;         \
  static void reflect(::gz::StructBuilder<Struct>& builder) { \
    (void)builder;                                            \
    GZ_FOR_EACH(GZ_REFLECT_MEMBER_, __VA_ARGS__)              \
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
