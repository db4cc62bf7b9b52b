/*
 * Turns text paths, field names and operation names into live objects, members and calls at run
 * time. Registration fills the process-wide tables of types, enum names and asset providers, and
 * later lookups read them. Loading then runs in two steps: values are written through the field
 * setters, which queue object references on the LoadContext, and finish() resolves that queue once
 * the objects exist. Failures come back as a false or empty result plus an error text that callers
 * extend with the place it happened.
 */
#include "platform/core/Reflection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Engine.hpp"

namespace rideout {

// ---- LoadContext --------------------------------------------------------------------------------

SceneObject* LoadContext::resolveObject(const std::string& path, std::string& error) const {
    SceneObject* found = nullptr;
    // Both relative forms need a template root: "." is the root itself, while "./Child/Grandchild"
    // drops its first two characters and searches from the root's transform.
    if (path == "." || path.rfind("./", 0) == 0) {
        if (!templateRoot_) {
            error = "relative path \"" + path + "\" outside a template";
            return nullptr;
        }
        found = path == "." ? templateRoot_ : nullptr;
        if (!found) {
            Transform* t = templateRoot_->transform().findChild(path.substr(2));
            found = t ? &t->object() : nullptr;
        }
    } else if (path.rfind('#', 0) == 0) {
        found = engine_->findWithTag(path.substr(1));
    } else if (path.rfind("type:", 0) == 0) {
        Component* c = engine_->findComponentByTypeName(path.substr(5));
        found = c ? &c->object() : nullptr;
    } else {
        found = engine_->findPath(path);
    }
    if (!found) error = "no object at \"" + path + "\"";
    return found;
}

bool LoadContext::templateExists(const std::string& name) const {
    // While the engine has no object builder, every name counts as unknown, so Codec<TemplateRef>
    // refuses it.
    return engine_->objectBuilder() && engine_->objectBuilder()->hasTemplate(name);
}

// The fixups queued by Codec<Ref<T>> hold a raw pointer to the field they fill, so that field must
// stay at its address until finish() has run.
void LoadContext::defer(std::string where, std::function<bool(std::string&)> fixup) {
    fixups_.emplace_back(std::move(where), std::move(fixup));
}

bool LoadContext::finish(std::string& error) {
    // The queue is emptied before anything runs, so a fixup that defers another appends to the
    // fresh list without disturbing this loop; the new one waits for the next finish(). After a
    // failure the remaining fixups are dropped, not retried.
    auto fixups = std::move(fixups_);
    fixups_.clear();
    for (auto& [where, fixup] : fixups) {
        std::string why;
        if (!fixup(why)) {
            error = where.empty() ? why : where + ": " + why;
            return false;
        }
    }
    return true;
}

// ---- types ----------------------------------------------------------------------------------------

const TypeInfo::Field* TypeInfo::field(const std::string& n) const {
    // TypeBuilder appends without checking for duplicates, so the first field registered under a
    // name is the one found.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const TypeInfo::Operation* TypeInfo::operation(const std::string& n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(TypeInfo info) {
    if (const auto known = byType_.find(info.type); known != byType_.end()) return *known->second;
    // Each entry has its own heap allocation, so the pointers in both maps, and the reference a
    // TypeBuilder holds, survive growth of the vector.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* t = types_.back().get();
    byName_[t->name] = t;
    byType_[t->type] = t;
    return *t;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::componentNames() const {
    std::vector<std::string> out;
    // Records have no factory and are left out, as they cannot be created as components.
    for (const auto& t : types_)
        if (t->create) out.push_back(t->name);
    std::sort(out.begin(), out.end());
    return out;
}

// Walks one name per pass. For "bikeSetting.maxWheelie" the first pass finds the dot at 11 and
// steps into the record; the second starts at 12, finds no dot and returns maxWheelie with the
// record, not the component, as its instance.
FieldHandle findField(const TypeInfo& type, void* instance, const std::string& dottedPath, std::string& error) {
    const TypeInfo* current = &type;
    void* object = instance;
    std::size_t start = 0;
    while (true) {
        const auto dot = dottedPath.find('.', start);
        const std::string name = dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TypeInfo::Field* f = current->field(name);
        if (!f) {
            error = current->name + " has no field \"" + name + "\"";
            return {};
        }
        if (dot == std::string::npos) return {f, object};
        // Properties stop here too: their isRecord stays false, and their address function yields
        // null, which must not become the next object.
        if (!f->isRecord) {
            error = current->name + "." + name + " has no sub-fields";
            return {};
        }
        const TypeInfo* record = TypeRegistry::instance().find(f->type);
        if (!record) {
            error = "record type of " + current->name + "." + name + " is not registered";
            return {};
        }
        object = f->address(object);
        current = record;
        start = dot + 1;
    }
}

bool invokeOperation(Component& component, const std::string& name, const Value& arg, Value& result,
                     std::string& error) {
    const TypeInfo* t = component.typeInfo();
    // A component without type information is reported the same way as an unknown operation.
    const TypeInfo::Operation* op = t ? t->operation(name) : nullptr;
    if (!op) {
        error = component.typeName() + " has no operation \"" + name + "\"";
        return false;
    }
    using K = Value::Kind;
    // The argument is checked here because the stored invoke function converts it without looking
    // at its kind.
    switch (op->arg) {
        case TypeInfo::ArgKind::None: break;
        case TypeInfo::ArgKind::Int:
            // The range test is negated so that NaN, which fails both comparisons, is refused as
            // well; 2.5 passes the range but differs from its truncation, 2.
            if (arg.kind != K::Number || !(arg.number >= INT32_MIN && arg.number <= INT32_MAX) ||
                arg.number != std::trunc(arg.number)) {
                error = component.typeName() + "." + name + " takes a whole number, not " + arg.format();
                return false;
            }
            break;
        case TypeInfo::ArgKind::Float:
            if (arg.kind != K::Number) {
                error = component.typeName() + "." + name + " takes a number, not " + arg.format();
                return false;
            }
            break;
        case TypeInfo::ArgKind::Bool:
            // Stricter than Codec<bool>: the numbers 0 and 1 are not accepted here.
            if (arg.kind != K::Bool) {
                error = component.typeName() + "." + name + " takes true or false, not " + arg.format();
                return false;
            }
            break;
        case TypeInfo::ArgKind::String:
            if (arg.kind != K::String) {
                error = component.typeName() + "." + name + " takes a string, not " + arg.format();
                return false;
            }
            break;
    }
    result = op->invoke(&component, arg);
    return true;
}

std::string pathOf(const SceneObject& object) {
    std::vector<std::string> parts;
    // Climbs from the object to its root, so the parts are gathered leaf first and joined in
    // reverse below.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const SceneObject& o = t->object();
        std::size_t index = 0;
        if (const Transform* p = t->parent()) {
            for (const Transform* s : p->children()) {
                if (s == t) break;
                // Counts only same-named siblings that come earlier. With children B, C, B the
                // first B gets index 0 and prints plain, the last prints as "B[1]".
                if (s->object().name() == o.name() && s->object().alive()) ++index;
            }
        } else {
            for (const SceneObject* r : o.engine().roots()) {
                if (r == &o) break;
                if (r->name() == o.name()) ++index;
            }
        }
        parts.push_back(index ? o.name() + "[" + std::to_string(index) + "]" : o.name());
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += "/" + *it;
    return out;
}

// ---- enums and assets ------------------------------------------------------------------------------

namespace {
std::map<std::type_index, std::vector<std::pair<std::string, int>>>& enumTable() {
    // Built on first use, so registration works however early it is called.
    static std::map<std::type_index, std::vector<std::pair<std::string, int>>> table;
    return table;
}
std::map<std::string, AssetLibrary::Provider>& providers() {
    static std::map<std::string, AssetLibrary::Provider> table;
    return table;
}
}  // namespace

void EnumNames::add(std::type_index type, std::vector<std::pair<std::string, int>> names) {
    // Unlike TypeRegistry::add, a repeated call replaces the earlier names.
    enumTable()[type] = std::move(names);
}

const std::vector<std::pair<std::string, int>>* EnumNames::find(std::type_index type) {
    auto it = enumTable().find(type);
    return it == enumTable().end() ? nullptr : &it->second;
}

void AssetLibrary::setProvider(const std::string& kind, Provider provider) { providers()[kind] = std::move(provider); }

std::shared_ptr<void> AssetLibrary::get(const std::string& kind, const std::string& name) {
    auto it = providers().find(kind);
    // The asset is untyped, and Codec casts it to the field's type unchecked, so a provider must
    // return the type its kind stands for. An unknown kind gives null, just like a name the
    // provider does not know.
    return it == providers().end() ? nullptr : it->second(name);
}

// ---- codecs -----------------------------------------------------------------------------------------

bool codecError(std::string& error, const std::string& expected, const Value& v) {
    // The constant false lets a codec report and fail in a single return statement.
    error = "expected " + expected + ", found " + v.kindName();
    return false;
}

Value recordGet(const TypeInfo& info, const void* instance) {
    Value v;
    v.kind = Value::Kind::Record;
    // Fields come out in registration order; a nested record recurses through its own getter.
    for (const auto& f : info.fields) v.fields.emplace_back(f.name, f.get(instance));
    return v;
}

bool recordSet(const TypeInfo& info, void* instance, const Value& v, LoadContext& ctx, const std::string& where,
               std::string& e) {
    if (v.kind != Value::Kind::Record) return codecError(e, "a record of " + info.name, v);
    // Only the fields present in the value are written, in its order; others keep what they had.
    // Fields ahead of a failing one have already been set.
    for (const auto& [name, value] : v.fields) {
        const TypeInfo::Field* f = info.field(name);
        if (!f) {
            e = info.name + " has no field \"" + name + "\"";
            return false;
        }
        // The place grows by one name per level, such as "Bike" to "Bike.left", so that finish()
        // can name the field long after this call returned.
        if (!f->set(instance, value, ctx, where + "." + name, e)) {
            // Each level puts its own name in front, giving "outer: inner: reason" for a nested
            // record.
            e = name + ": " + e;
            return false;
        }
    }
    return true;
}

}  // namespace rideout
