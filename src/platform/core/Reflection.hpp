#pragma once
// Reflection of component types: fields by name (nested records by dotted path) and operations by
// name with no argument or one int, float, bool or string. Data files, button bindings, animation
// events, delayed calls, the console and the inspector all go through it.
//
//   void registerCanvasControllerTypes(TypeRegistry& types) {
//       types.component<CanvasController>("CanvasController", [](auto& t) {
//           t.fields(RIDEOUT_FIELDS(moveLeft, moveRight));   // a field named after its member
//           t.field("left", &CanvasController::moveLeft);    // a field named otherwise
//           t.ops(RIDEOUT_OPS(MoveLeftOn, MoveLeftOff));
//           t.property("speed", &CanvasController::speed, &CanvasController::setSpeed);  // kept behind a setter
//       });
//   }
//
// Records (nested plain settings classes) derive from `Record` and register with `types.record`.
// Nothing registers itself: each module has one registration call (`registerPhysicsTypes`, ...)
// that lists the registration functions of its files, and the program and the tests call them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Value.hpp"

namespace rideout {

class Engine;

/// Tag base of nested settings records (`BikeControl::BikeSetting`).
struct Record {};

/// A reference to an object template by name ("template:Motorbike0" in data).
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

/// Where a value is being read: resolves paths, and defers references until every object exists.
class LoadContext {
public:
    explicit LoadContext(Engine& engine, SceneObject* templateRoot = nullptr)
        : engine_(&engine), templateRoot_(templateRoot) {}
    virtual ~LoadContext() = default;

    Engine& engine() const { return *engine_; }
    SceneObject* templateRoot() const { return templateRoot_; }
    void setTemplateRoot(SceneObject* root) { templateRoot_ = root; }
    /// "/A/B[1]", "@12", "#Tag", "type:Name", and inside a template "." or "./Child/Grandchild".
    /// Loaders with stricter rules for their files override it.
    virtual SceneObject* resolveObject(const std::string& path, std::string& error) const;
    bool templateExists(const std::string& name) const;

    /// Runs `fixup` in finish(); it sets `error` and returns false on a dangling reference.
    void defer(std::string where, std::function<bool(std::string& error)> fixup);
    /// Runs the deferred fixups; false with "where: why" for the first that failed.
    bool finish(std::string& error);
    /// How many fixups are deferred; rollback(n) drops those deferred since (a value that failed).
    std::size_t deferredCount() const { return fixups_.size(); }
    void rollback(std::size_t count) {
        if (count < fixups_.size()) fixups_.resize(count);
    }

private:
    Engine* engine_;
    SceneObject* templateRoot_;
    std::vector<std::pair<std::string, std::function<bool(std::string&)>>> fixups_;
};

class TypeInfo {
public:
    struct Field {
        std::string name;
        std::function<Value(const void*)> get;
        std::function<bool(void*, const Value&, LoadContext&, const std::string& where, std::string& error)> set;
        std::function<void*(void*)> address;  ///< the member itself (records); null for a property
        std::type_index type = typeid(void);
        bool isRecord = false;
    };
    enum class ArgKind { None, Int, Float, Bool, String };
    struct Operation {
        std::string name;
        ArgKind arg = ArgKind::None;
        std::function<Value(void*, const Value&)> invoke;
    };

    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  ///< empty for records
    std::uint8_t hooks = HookAll;  ///< the Hook bits the component type declares
    std::uint32_t typeId = 0;      ///< componentTypeId of the component type
    std::vector<Field> fields;
    std::vector<Operation> operations;

    const Field* field(const std::string& name) const;
    const Operation* operation(const std::string& name) const;
};

template <typename C>
class TypeBuilder;

class TypeRegistry {
public:
    static TypeRegistry& instance();
    /// Adds a type; a type already registered keeps its first description (registration calls may
    /// run more than once) and the existing entry is returned.
    TypeInfo& add(TypeInfo info);

    /// Registers component type C under `name`; `describe(TypeBuilder<C>&)` lists its fields and
    /// operations.
    template <typename C, typename Describe>
    void component(const char* name, Describe describe);
    /// Registers a nested record type (deriving from Record) under a display name.
    template <typename R, typename Describe>
    void record(const char* name, Describe describe);
    /// Registers names for an enumeration so data may write "touch" as well as 2.
    template <typename E>
    void enumeration(std::vector<std::pair<std::string, int>> names);
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<std::string> componentNames() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, TypeInfo*> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

/// A field found by dotted path: `instance` is the record or component holding `field`.
struct FieldHandle {
    const TypeInfo::Field* field = nullptr;
    void* instance = nullptr;
};
/// Resolves "bikeSetting.maxWheelie" on a component (or record) of type `type`.
FieldHandle findField(const TypeInfo& type, void* instance, const std::string& dottedPath, std::string& error);
/// Calls an operation by name; `arg` is ignored for operations without an argument.
bool invokeOperation(Component& component, const std::string& name, const Value& arg, Value& result,
                     std::string& error);
/// The unique path of an object ("/A/B[1]"), as references and the console print it.
std::string pathOf(const SceneObject& object);

// ---- Enum names -------------------------------------------------------------------------------
class EnumNames {
public:
    static void add(std::type_index type, std::vector<std::pair<std::string, int>> names);
    static const std::vector<std::pair<std::string, int>>* find(std::type_index type);
};

// ---- Assets ---------------------------------------------------------------------------------------
/// Procedural assets by kind and name ("mesh:box"): the content layer installs the providers.
class AssetLibrary {
public:
    using Provider = std::function<std::shared_ptr<void>(const std::string& name)>;
    static void setProvider(const std::string& kind, Provider provider);
    static std::shared_ptr<void> get(const std::string& kind, const std::string& name);
};

template <typename T, typename = void>
struct IsAsset : std::false_type {};
template <typename T>
struct IsAsset<T, std::void_t<decltype(T::kAssetKind)>> : std::true_type {};

// ---- Codecs: a value of C++ type T to and from a Value -----------------------------------------
template <typename T, typename Enable = void>
struct Codec;

bool codecError(std::string& error, const std::string& expected, const Value& v);
/// Finite and within a float's range: converting anything else to float is undefined or infinite.
inline bool fitsFloat(double d) {
    return d >= -static_cast<double>(std::numeric_limits<float>::max()) &&
           d <= static_cast<double>(std::numeric_limits<float>::max());
}
/// Every number fits a float.
inline bool fitFloats(const std::vector<double>& numbers) {
    return std::all_of(numbers.begin(), numbers.end(), fitsFloat);
}

template <>
struct Codec<bool> {
    static Value get(const bool& v) { return Value::fromBool(v); }
    static bool set(bool& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        if (v.kind == Value::Kind::Bool) return out = v.boolean, true;
        if (v.kind == Value::Kind::Number && (v.number == 0 || v.number == 1)) return out = v.number != 0, true;
        return codecError(e, "true or false", v);
    }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Value get(const T& v) { return Value::fromNumber(static_cast<double>(v)); }
    static bool set(T& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        if (v.kind != Value::Kind::Number) return codecError(e, "a number", v);
        if constexpr (std::is_integral_v<T>) {
            // Range first: converting an out-of-range double to an integer is undefined.
            if (!(v.number >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  v.number <= static_cast<double>(std::numeric_limits<T>::max())) ||
                v.number != std::trunc(v.number))
                return codecError(e, "a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                                         " to " + std::to_string(std::numeric_limits<T>::max()), v);
        } else if (!(std::isfinite(v.number) &&
                     std::fabs(v.number) <= static_cast<double>(std::numeric_limits<T>::max()))) {
            e = std::string("expected a finite number") +
                (std::is_same_v<T, float> ? " within a float's range" : "") + ", found " + v.format();
            return false;
        }
        out = static_cast<T>(v.number);
        return true;
    }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Value get(const T& v) { return Value::fromNumber(static_cast<double>(static_cast<int>(v))); }
    static bool set(T& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        if (v.kind == Value::Kind::Number && v.number >= INT32_MIN && v.number <= INT32_MAX &&
            v.number == static_cast<int>(v.number)) {
            out = static_cast<T>(static_cast<int>(v.number));
            return true;
        }
        if (v.kind == Value::Kind::String || v.kind == Value::Kind::Ref) {
            if (const auto* names = EnumNames::find(typeid(T)))
                for (const auto& [name, number] : *names)
                    if (name == v.text) return out = static_cast<T>(number), true;
        }
        return codecError(e, "one of the enumeration's names or numbers", v);
    }
};

template <>
struct Codec<std::string> {
    static Value get(const std::string& v) { return Value::fromString(v); }
    static bool set(std::string& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        if (v.kind != Value::Kind::String) return codecError(e, "a string", v);
        out = v.text;
        return true;
    }
};

template <int N, typename V>
struct VectorCodec {
    static Value get(const V& v) {
        std::vector<double> c;
        for (int i = 0; i < N; ++i) c.push_back(v[i]);
        return Value::fromVector(std::move(c));
    }
    static bool set(V& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        auto nums = v.asNumbers();
        if (!nums || nums->size() != N) return codecError(e, "a vector of " + std::to_string(N) + " numbers", v);
        if (!fitFloats(*nums))
            return e = "expected a vector of " + std::to_string(N) + " finite numbers, found " + v.format(), false;
        for (int i = 0; i < N; ++i) out[i] = static_cast<float>((*nums)[i]);
        return true;
    }
};
template <> struct Codec<glm::vec2> : VectorCodec<2, glm::vec2> {};
template <> struct Codec<glm::vec3> : VectorCodec<3, glm::vec3> {};
template <> struct Codec<glm::vec4> : VectorCodec<4, glm::vec4> {};
/// Quaternions read and print as (x, y, z, w).
template <>
struct Codec<glm::quat> {
    static Value get(const glm::quat& q) { return Value::fromVector({q.x, q.y, q.z, q.w}); }
    static bool set(glm::quat& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        auto nums = v.asNumbers();
        if (!nums || nums->size() != 4 || !fitFloats(*nums)) return codecError(e, "a quaternion (x, y, z, w)", v);
        const glm::quat q(static_cast<float>((*nums)[3]), static_cast<float>((*nums)[0]),
                          static_cast<float>((*nums)[1]), static_cast<float>((*nums)[2]));
        if (!(glm::length(q) > 1e-6f)) return e = "expected a quaternion (x, y, z, w) of non-zero length", false;
        out = glm::normalize(q);
        return true;
    }
};

template <>
struct Codec<TemplateRef> {
    static Value get(const TemplateRef& t) { return t.empty() ? Value::null() : Value::fromRef("template:" + t.name); }
    static bool set(TemplateRef& out, const Value& v, LoadContext& ctx, const std::string&, std::string& e) {
        if (v.kind == Value::Kind::Null) return out = {}, true;
        if ((v.kind != Value::Kind::String && v.kind != Value::Kind::Ref) || v.text.rfind("template:", 0) != 0)
            return codecError(e, "\"template:NAME\"", v);
        out.name = v.text.substr(9);
        if (!ctx.templateExists(out.name)) return e = "no template named \"" + out.name + "\"", false;
        return true;
    }
};

/// References to objects, transforms and components. The field's declared type picks the component.
template <typename T>
struct Codec<Ref<T>> {
    static Value get(const Ref<T>& r) {
        T* t = r.get();
        if (!t) return Value::fromRef("");
        if constexpr (std::is_same_v<T, SceneObject>) return Value::fromRef(pathOf(*t));
        else return Value::fromRef(pathOf(t->object()));
    }
    static bool set(Ref<T>& out, const Value& v, LoadContext& ctx, const std::string& where, std::string& e) {
        if (v.kind == Value::Kind::Null || ((v.kind == Value::Kind::Ref || v.kind == Value::Kind::String) && v.text.empty())) {
            out.reset();
            return true;
        }
        if (v.kind != Value::Kind::Ref && v.kind != Value::Kind::String) return codecError(e, "a path", v);
        const std::string path = v.text;
        Ref<T>* target = &out;
        ctx.defer(where, [target, path, &ctx](std::string& error) {
            SceneObject* o = ctx.resolveObject(path, error);
            if (!o) return false;
            if constexpr (std::is_same_v<T, SceneObject>) {
                target->reset(o);
            } else if constexpr (std::is_same_v<T, Transform>) {
                target->reset(&o->transform());
            } else {
                T* c = o->template get<T>();
                if (!c) {
                    error = "object \"" + path + "\" has no component of the field's type";
                    return false;
                }
                target->reset(c);
            }
            return true;
        });
        return true;
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static Value get(const std::vector<T>& v) {
        std::vector<Value> items;
        for (const auto& i : v) items.push_back(Codec<T>::get(i));
        return Value::array(std::move(items));
    }
    static bool set(std::vector<T>& out, const Value& v, LoadContext& ctx, const std::string& where, std::string& e) {
        if (v.kind != Value::Kind::Array) return codecError(e, "an array", v);
        // Sized first: deferred references point into the elements, which must not move afterwards
        // (moving the whole vector keeps its buffer). A bad element leaves the field as it was.
        std::vector<T> items(v.items.size());
        const std::size_t deferred = ctx.deferredCount();
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            const std::string w = where + "[" + std::to_string(i) + "]";
            if (!Codec<T>::set(items[i], v.items[i], ctx, w, e)) {
                ctx.rollback(deferred);  // they point into `items`, which goes now
                e = "[" + std::to_string(i) + "]: " + e;
                return false;
            }
        }
        out = std::move(items);
        return true;
    }
};

template <typename T>
struct Codec<std::shared_ptr<T>, std::enable_if_t<IsAsset<T>::value>> {
    static Value get(const std::shared_ptr<T>& a) {
        return a ? Value::fromRef(std::string(T::kAssetKind) + ":" + a->assetName()) : Value::null();
    }
    static bool set(std::shared_ptr<T>& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        if (v.kind == Value::Kind::Null) return out.reset(), true;
        const std::string prefix = std::string(T::kAssetKind) + ":";
        if ((v.kind != Value::Kind::String && v.kind != Value::Kind::Ref) || v.text.rfind(prefix, 0) != 0)
            return codecError(e, "\"" + prefix + "NAME\"", v);
        auto asset = AssetLibrary::get(T::kAssetKind, v.text.substr(prefix.size()));
        if (!asset) return e = "no " + std::string(T::kAssetKind) + " named \"" + v.text.substr(prefix.size()) + "\"", false;
        out = std::static_pointer_cast<T>(asset);
        return true;
    }
};

Value recordGet(const TypeInfo& info, const void* instance);
bool recordSet(const TypeInfo& info, void* instance, const Value& v, LoadContext& ctx, const std::string& where,
               std::string& e);

template <typename T>
struct Codec<T, std::enable_if_t<std::is_base_of_v<Record, T>>> {
    static const TypeInfo& info() {
        const TypeInfo* i = TypeRegistry::instance().find(typeid(T));
        if (!i) throw std::logic_error(std::string("record type not registered: ") + typeid(T).name());
        return *i;
    }
    static Value get(const T& v) { return recordGet(info(), &v); }
    static bool set(T& out, const Value& v, LoadContext& ctx, const std::string& where, std::string& e) {
        return recordSet(info(), &out, v, ctx, where, e);
    }
};

// ---- Registration ---------------------------------------------------------------------------------
template <typename C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// Fields from a RIDEOUT_FIELDS list, in its order.
    template <typename List>
    TypeBuilder& fields(List list) {
        std::apply([this](const auto&... entry) { (this->field(entry.first, entry.second), ...); },
                   list(std::type_identity<C>{}));
        return *this;
    }
    /// Operations from a RIDEOUT_OPS list, in its order.
    template <typename List>
    TypeBuilder& ops(List list) {
        std::apply([this](const auto&... entry) { (this->op(entry.first, entry.second), ...); },
                   list(std::type_identity<C>{}));
        return *this;
    }

    template <typename M>
    TypeBuilder& field(const char* name, M C::*member) {
        TypeInfo::Field f;
        f.name = name;
        f.type = typeid(M);
        f.isRecord = std::is_base_of_v<Record, M>;
        f.get = [member](const void* obj) { return Codec<M>::get(static_cast<const C*>(obj)->*member); };
        f.set = [member](void* obj, const Value& v, LoadContext& ctx, const std::string& where, std::string& e) {
            return Codec<M>::set(static_cast<C*>(obj)->*member, v, ctx, where, e);
        };
        f.address = [member](void* obj) -> void* { return &(static_cast<C*>(obj)->*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A field declared in a base class of C.
    template <typename M, typename B, typename = std::enable_if_t<std::is_base_of_v<B, C> && !std::is_same_v<B, C>>>
    TypeBuilder& field(const char* name, M B::*member) {
        return field(name, static_cast<M C::*>(member));
    }

    /// A field kept behind a getter and a setter (member functions of C or a base, or callables
    /// taking the component), so every write from data or the console goes through the setter.
    /// The value read is written back whole: a failed read leaves the component as it was.
    template <typename Get, typename Set>
    TypeBuilder& property(const char* name, Get getter, Set setter) {
        using M = std::decay_t<std::invoke_result_t<Get, const C&>>;
        static_assert(!std::is_base_of_v<Record, M>, "a nested record is a field, not a property");
        TypeInfo::Field f;
        f.name = name;
        f.type = typeid(M);
        f.get = [getter](const void* obj) { return Codec<M>::get(std::invoke(getter, *static_cast<const C*>(obj))); };
        f.set = [getter, setter](void* obj, const Value& v, LoadContext& ctx, const std::string& where, std::string& e) {
            C& c = *static_cast<C*>(obj);
            M value = std::invoke(getter, std::as_const(c));
            if (!Codec<M>::set(value, v, ctx, where, e)) return false;
            std::invoke(setter, c, std::move(value));
            return true;
        };
        f.address = [](void*) -> void* { return nullptr; };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <typename R>
    TypeBuilder& op(const char* name, R (C::*fn)()) {
        return addOp0<R>(name, [fn](C* c) -> R { return (c->*fn)(); });
    }
    template <typename R, typename A>
    TypeBuilder& op(const char* name, R (C::*fn)(A)) {
        return addOp1<R, A>(name, [fn](C* c, std::decay_t<A> a) -> R { return (c->*fn)(a); });
    }
    // Const operations (queries the console calls) and operations declared in a base class of C.
    template <typename R>
    TypeBuilder& op(const char* name, R (C::*fn)() const) {
        return addOp0<R>(name, [fn](C* c) -> R { return (c->*fn)(); });
    }
    template <typename R, typename B, typename = std::enable_if_t<std::is_base_of_v<B, C> && !std::is_same_v<B, C>>>
    TypeBuilder& op(const char* name, R (B::*fn)()) {
        return addOp0<R>(name, [fn](C* c) -> R { return (c->*fn)(); });
    }
    template <typename R, typename A>
    TypeBuilder& op(const char* name, R (C::*fn)(A) const) {
        return addOp1<R, A>(name, [fn](C* c, std::decay_t<A> a) -> R { return (c->*fn)(a); });
    }
    template <typename R, typename A, typename B,
              typename = std::enable_if_t<std::is_base_of_v<B, C> && !std::is_same_v<B, C>>>
    TypeBuilder& op(const char* name, R (B::*fn)(A)) {
        return addOp1<R, A>(name, [fn](C* c, std::decay_t<A> a) -> R { return (c->*fn)(a); });
    }

private:
    template <typename R, typename F>
    TypeBuilder& addOp0(const char* name, F call) {
        TypeInfo::Operation o;
        o.name = name;
        o.invoke = [call](void* obj, const Value&) -> Value {
            C* c = static_cast<C*>(obj);
            if constexpr (std::is_void_v<R>) {
                call(c);
                return Value::null();
            } else {
                return Codec<std::decay_t<R>>::get(call(c));
            }
        };
        info_.operations.push_back(std::move(o));
        return *this;
    }
    template <typename R, typename A, typename F>
    TypeBuilder& addOp1(const char* name, F call) {
        using Arg = std::decay_t<A>;
        TypeInfo::Operation o;
        o.name = name;
        o.arg = argKind<Arg>();
        o.invoke = [call](void* obj, const Value& arg) -> Value {
            C* c = static_cast<C*>(obj);
            Arg a = convertArg<Arg>(arg);
            if constexpr (std::is_void_v<R>) {
                call(c, a);
                return Value::null();
            } else {
                return Codec<std::decay_t<R>>::get(call(c, a));
            }
        };
        info_.operations.push_back(std::move(o));
        return *this;
    }

    template <typename A>
    static TypeInfo::ArgKind argKind() {
        if constexpr (std::is_same_v<A, bool>) return TypeInfo::ArgKind::Bool;
        else if constexpr (std::is_integral_v<A>) return TypeInfo::ArgKind::Int;
        else if constexpr (std::is_floating_point_v<A>) return TypeInfo::ArgKind::Float;
        else {
            static_assert(std::is_same_v<A, std::string>, "operation argument must be int, float, bool or string");
            return TypeInfo::ArgKind::String;
        }
    }
    template <typename A>
    static A convertArg(const Value& v) {
        if constexpr (std::is_same_v<A, bool>) return v.kind == Value::Kind::Bool ? v.boolean : v.number != 0;
        else if constexpr (std::is_arithmetic_v<A>) return static_cast<A>(v.number);
        else return v.text;
    }
    TypeInfo& info_;
};

template <typename C, typename Describe>
void TypeRegistry::component(const char* name, Describe describe) {
    if (find(typeid(C))) return;
    TypeInfo info;
    info.name = name;
    info.type = typeid(C);
    info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    info.hooks = hooksDeclaredBy<C>();
    info.typeId = componentTypeId<C>();
    TypeBuilder<C> builder(add(std::move(info)));
    describe(builder);
}

template <typename R, typename Describe>
void TypeRegistry::record(const char* name, Describe describe) {
    static_assert(std::is_base_of_v<Record, R>, "a record type derives from Record");
    if (find(typeid(R))) return;
    TypeInfo info;
    info.name = name;
    info.type = typeid(R);
    TypeBuilder<R> builder(add(std::move(info)));
    describe(builder);
}

template <typename E>
void TypeRegistry::enumeration(std::vector<std::pair<std::string, int>> names) {
    static_assert(std::is_enum_v<E>, "enumeration names are for enum types");
    EnumNames::add(typeid(E), std::move(names));
}

// ---- Member lists -------------------------------------------------------------------------------
// RIDEOUT_FIELDS(a, b) and RIDEOUT_OPS(A, B) name each member once: the list becomes the pairs
// ("a", &C::a), ("b", &C::b) for the class C of the TypeBuilder it is handed to.
#define RIDEOUT_PARENS ()
#define RIDEOUT_EXPAND(...) RIDEOUT_EXPAND3(RIDEOUT_EXPAND3(RIDEOUT_EXPAND3(RIDEOUT_EXPAND3(__VA_ARGS__))))
#define RIDEOUT_EXPAND3(...) RIDEOUT_EXPAND2(RIDEOUT_EXPAND2(RIDEOUT_EXPAND2(RIDEOUT_EXPAND2(__VA_ARGS__))))
#define RIDEOUT_EXPAND2(...) RIDEOUT_EXPAND1(RIDEOUT_EXPAND1(RIDEOUT_EXPAND1(RIDEOUT_EXPAND1(__VA_ARGS__))))
#define RIDEOUT_EXPAND1(...) __VA_ARGS__
#define RIDEOUT_FOR_EACH(macro, ...) __VA_OPT__(RIDEOUT_EXPAND(RIDEOUT_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define RIDEOUT_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(, RIDEOUT_FOR_EACH_AGAIN RIDEOUT_PARENS(macro, __VA_ARGS__))
#define RIDEOUT_FOR_EACH_AGAIN() RIDEOUT_FOR_EACH_STEP
#define RIDEOUT_MEMBER_ENTRY(member) std::pair{#member, &RideoutOwner::member}
#define RIDEOUT_MEMBERS(...)                                                         \
    [](auto owner) {                                                                 \
        using RideoutOwner = typename decltype(owner)::type;                         \
        return std::make_tuple(RIDEOUT_FOR_EACH(RIDEOUT_MEMBER_ENTRY, __VA_ARGS__)); \
    }
/// Fields named after their members, for TypeBuilder::fields.
#define RIDEOUT_FIELDS(...) RIDEOUT_MEMBERS(__VA_ARGS__)
/// Operations named after their member functions, for TypeBuilder::ops.
#define RIDEOUT_OPS(...) RIDEOUT_MEMBERS(__VA_ARGS__)

}  // namespace rideout
