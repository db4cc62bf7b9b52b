/*
 * Turns object trees back into JSON text in the shape ObjectTreeReader parses. One toJson handles
 * objects and the other field values, and each calls itself for what is nested. Properties that
 * equal ObjectData's defaults are left out, since reading the file gives the same defaults back.
 * The ordered JSON type keeps keys in the order they are added here.
 */
#include "content/ObjectTreeWriter.hpp"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace rideout {
namespace {

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float, as a double that prints that way.
double shortest(float f) {
    if (f == 0.0f) return 0.0;  // no negative zero
    char text[32];
    // to_chars writes no terminator, so one byte is held back for it. Widening 0.1f directly would
    // print 0.10000000149011612; going through the text "0.1" prints 0.1.
    const auto end = std::to_chars(text, text + sizeof text - 1, f).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

Json vector(const glm::vec3& v) { return Json::array({shortest(v.x), shortest(v.y), shortest(v.z)}); }

Json toJson(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Bool: return v.boolean;
        case Value::Kind::Number:
            // Written as an integer, so 3 does not come out as 3.0.
            if (v.whole) return static_cast<long long>(v.number);
            return v.number;
        case Value::Kind::String: return v.text;
        // A reference to nothing becomes null, while an empty string above stays "".
        case Value::Kind::Ref: return v.text.empty() ? Json(nullptr) : Json(v.text);
        case Value::Kind::Vector: {
            Json out = Json::array();
            for (double c : v.components) out.push_back(c);
            return out;
        }
        case Value::Kind::Array: {
            Json out = Json::array();
            for (const auto& i : v.items) out.push_back(toJson(i));
            return out;
        }
        case Value::Kind::Record: {
            Json out = Json::object();
            for (const auto& [name, f] : v.fields) out[name] = toJson(f);
            return out;
        }
    }
    return nullptr;
}

Json toJson(const ObjectData& o) {
    Json j = Json::object();
    // Always written, because the reader refuses an object without a name.
    j["name"] = o.name;
    // This and the tests below must match the defaults in ObjectData; if one changes there alone,
    // a left-out property reads back as a different value.
    if (o.tag != "Untagged") j["tag"] = o.tag;
    if (o.layer != 0) j["layer"] = o.layer;
    if (!o.active) j["active"] = false;
    if (o.position != glm::vec3(0.0f)) j["position"] = vector(o.position);
    if (o.rotation != glm::vec3(0.0f)) j["rotation"] = vector(o.rotation);
    if (o.scale != glm::vec3(1.0f)) j["scale"] = vector(o.scale);
    if (!o.components.empty()) {
        Json list = Json::array();
        for (const auto& c : o.components) {
            Json cj = Json::object();
            cj["type"] = c.type;
            if (!c.enabled) cj["enabled"] = false;
            if (!c.fields.empty()) {
                Json fields = Json::object();
                for (const auto& f : c.fields) fields[f.name] = toJson(f.value);
                cj["fields"] = std::move(fields);
            }
            list.push_back(std::move(cj));
        }
        j["components"] = std::move(list);
    }
    if (!o.children.empty()) {
        Json list = Json::array();
        for (const auto& c : o.children) list.push_back(toJson(c));
        j["children"] = std::move(list);
    }
    return j;
}

}  // namespace

std::string ObjectTreeWriter::write(const std::vector<ObjectData>& roots) {
    Json doc = Json::object();
    // Set even when there are no roots, because the reader rejects a file without "objects".
    doc["objects"] = Json::array();
    for (const auto& r : roots) doc["objects"].push_back(toJson(r));
    return doc.dump(1) + "\n";
}

}  // namespace rideout
