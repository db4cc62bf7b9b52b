/*
 * Makes and edits object trees by plain searches through vectors of children, components and
 * fields. Lookups return pointers into the tree itself, so a change through them changes the tree,
 * and adding to or removing from the vector that holds the target can leave them dangling. Where
 * names repeat, the first match wins. Number helpers pass through one rounding function, which
 * keeps written values short and stable.
 */
#include "tools/level/TreeEdit.hpp"

#include <cmath>

namespace rideout {

ObjectData TreeEdit::object(std::string name, const glm::vec3& position) {
    ObjectData o;
    o.name = std::move(name);
    o.position = position;
    return o;
}

ComponentData& TreeEdit::add(ObjectData& o, std::string type, Fields fields) {
    ComponentData c;
    c.type = std::move(type);
    c.fields = std::move(fields);
    o.components.push_back(std::move(c));
    return o.components.back();
}

ComponentData* TreeEdit::component(ObjectData& o, const std::string& type) {
    for (auto& c : o.components)
        if (c.type == type) return &c;
    return nullptr;
}

const ComponentData* TreeEdit::component(const ObjectData& o, const std::string& type) {
    // The cast only lets both versions share one search, which changes nothing; the result is
    // const again for the caller.
    return component(const_cast<ObjectData&>(o), type);
}

// Each call takes the name before the first slash and hands the rest to that child:
// "Streets/Avenue0" looks for "Streets" here, then "Avenue0" below it. Only the first child of
// that name is followed, even if a later namesake holds the rest of the path. An empty path means
// `o` itself.
ObjectData* TreeEdit::find(ObjectData& o, const std::string& relativePath) {
    if (relativePath.empty()) return &o;
    const auto slash = relativePath.find('/');
    const std::string head = relativePath.substr(0, slash);
    for (auto& c : o.children)
        if (c.name == head) return slash == std::string::npos ? &c : find(c, relativePath.substr(slash + 1));
    return nullptr;
}

const ObjectData* TreeEdit::find(const ObjectData& o, const std::string& relativePath) {
    return find(const_cast<ObjectData&>(o), relativePath);
}

ObjectData* TreeEdit::find(std::vector<ObjectData>& roots, const std::string& path) {
    // A path must start with a slash and name at least a root; "/" alone finds nothing.
    if (path.size() < 2 || path[0] != '/') return nullptr;
    const std::string rest = path.substr(1);
    const auto slash = rest.find('/');
    const std::string head = rest.substr(0, slash);
    for (auto& r : roots)
        if (r.name == head) return slash == std::string::npos ? &r : find(r, rest.substr(slash + 1));
    return nullptr;
}

const ObjectData* TreeEdit::find(const std::vector<ObjectData>& roots, const std::string& path) {
    return find(const_cast<std::vector<ObjectData>&>(roots), path);
}

std::size_t TreeEdit::count(const ObjectData& o) {
    std::size_t n = 1;
    for (const auto& c : o.children) n += count(c);
    return n;
}

const Value* TreeEdit::field(const ComponentData& c, const std::string& name) {
    for (const auto& f : c.fields)
        if (f.name == name) return &f.value;
    return nullptr;
}

// A replaced field keeps its place in the order, so the written file changes only in the value.
// Appending can invalidate pointers obtained earlier from field.
void TreeEdit::set(ComponentData& c, const std::string& name, Value value) {
    for (auto& f : c.fields)
        if (f.name == name) {
            f.value = std::move(value);
            return;
        }
    c.fields.push_back({name, std::move(value)});
}

void TreeEdit::roundTransforms(ObjectData& o) {
    for (glm::vec3* v : {&o.position, &o.rotation, &o.scale})
        for (int i = 0; i < 3; ++i) (*v)[i] = static_cast<float>(rounded((*v)[i]));
    for (auto& c : o.children) roundTransforms(c);
}

// Rounding -0.004 gives negative zero, which compares equal to 0.0 and is therefore replaced by
// plain zero; otherwise it could be written with a minus sign.
double TreeEdit::rounded(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r;
}

Value TreeEdit::record(std::vector<std::pair<std::string, Value>> fields) {
    Value v;
    v.kind = Value::Kind::Record;
    v.fields = std::move(fields);
    return v;
}

// Rounding in double also drops the float's stray digits: 0.1f widens to about 0.1000000015 and
// comes back as 0.1.
Value TreeEdit::vector(const glm::vec3& v) {
    return list({number(rounded(v.x)), number(rounded(v.y)), number(rounded(v.z))});
}

Value TreeEdit::colour(const glm::vec4& c) {
    return list({number(rounded(c.r)), number(rounded(c.g)), number(rounded(c.b)), number(rounded(c.a))});
}

}  // namespace rideout
