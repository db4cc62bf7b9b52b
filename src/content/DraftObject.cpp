/*
 * Holds a scene object and its descendants by value, finds them by path and turns them into JSON.
 * Children and components sit in vectors, so adding one may move its neighbours and end references
 * to them. toJson walks the tree depth first and leaves out values at their defaults; fromJson in
 * MapGenerator.cpp fills in the same defaults, so the two must change together.
 */
#include "content/DraftObject.hpp"

#include <cmath>

namespace rideout {

DraftObject::Json& DraftObject::add(const std::string& type, Json fields) {
    components.push_back({type, std::move(fields)});
    return components.back().fields;
}

DraftObject::Part* DraftObject::component(const std::string& type) {
    for (auto& c : components)
        if (c.type == type) return &c;
    return nullptr;
}

const DraftObject::Part* DraftObject::component(const std::string& type) const {
    for (const auto& c : components)
        if (c.type == type) return &c;
    return nullptr;
}

DraftObject& DraftObject::child(std::string childName) {
    children.emplace_back(std::move(childName));
    return children.back();
}

DraftObject& DraftObject::adopt(DraftObject object) {
    children.push_back(std::move(object));
    return children.back();
}

DraftObject* DraftObject::find(const std::string& relativePath) {
    if (relativePath.empty()) return this;
    const auto slash = relativePath.find('/');
    // Without a slash the length is npos and head becomes the whole path.
    const std::string head = relativePath.substr(0, slash);
    for (auto& c : children)
        if (c.name == head) return slash == std::string::npos ? &c : c.find(relativePath.substr(slash + 1));
    return nullptr;
}

std::size_t DraftObject::count() const {
    std::size_t n = 1;
    for (const auto& c : children) n += c.count();
    return n;
}

double DraftObject::rounded(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    // -0.001 rounds to -0.0, which compares equal to 0.0 and is replaced by plain zero.
    return r == 0.0 ? 0.0 : r;
}

DraftObject::Json DraftObject::vector(const glm::vec3& v) {
    return Json::array({rounded(v.x), rounded(v.y), rounded(v.z)});
}

DraftObject::Json DraftObject::colour(const glm::vec4& c) {
    return Json::array({rounded(c.r), rounded(c.g), rounded(c.b), rounded(c.a)});
}

DraftObject::Json DraftObject::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    if (tag != "Untagged") j["tag"] = tag;
    if (layer != 0) j["layer"] = layer;
    if (!active) j["active"] = false;
    // The test uses the unrounded value, so an offset of 0.001 is still written, as zeros.
    if (position != glm::vec3(0.0f)) j["position"] = vector(position);
    if (rotation != glm::vec3(0.0f)) j["rotation"] = vector(rotation);
    if (scale != glm::vec3(1.0f)) j["scale"] = vector(scale);
    if (!components.empty()) {
        Json list = Json::array();
        for (const auto& c : components) {
            Json cj = Json::object();
            cj["type"] = c.type;
            if (!c.enabled) cj["enabled"] = false;
            // Fields go out as they were given; numbers in them are rounded only if the caller
            // used rounded, vector or colour.
            if (!c.fields.empty()) cj["fields"] = c.fields;
            list.push_back(std::move(cj));
        }
        j["components"] = std::move(list);
    }
    if (!children.empty()) {
        Json list = Json::array();
        for (const auto& c : children) list.push_back(c.toJson());
        j["children"] = std::move(list);
    }
    return j;
}

}  // namespace rideout
