#pragma once
// Small helpers for making and changing object trees (ObjectData) in the level tool: components and
// fields by name, children by path, and field values made from plain numbers, texts and vectors.
// Vectors and colours made here are rounded to hundredths, so a file diff shows real changes only.
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class TreeEdit {
public:
    using Fields = std::vector<FieldData>;

    static ObjectData object(std::string name, const glm::vec3& position = glm::vec3(0.0f));
    /// Appends a component and returns it (valid until the next add to `o`).
    static ComponentData& add(ObjectData& o, std::string type, Fields fields = {});
    static ComponentData* component(ObjectData& o, const std::string& type);
    static const ComponentData* component(const ObjectData& o, const std::string& type);
    /// By a path of names relative to `o` ("Streets/Avenue0"); nullptr if absent.
    static ObjectData* find(ObjectData& o, const std::string& relativePath);
    static const ObjectData* find(const ObjectData& o, const std::string& relativePath);
    /// By an absolute path ("/FirstMap/Streets"); nullptr if absent.
    static ObjectData* find(std::vector<ObjectData>& roots, const std::string& path);
    static const ObjectData* find(const std::vector<ObjectData>& roots, const std::string& path);
    /// This object and every descendant.
    static std::size_t count(const ObjectData& o);

    static const Value* field(const ComponentData& c, const std::string& name);
    /// Replaces the field's value, or appends the field.
    static void set(ComponentData& c, const std::string& name, Value value);
    /// Rounds positions, rotations and scales to hundredths, all the way down.
    static void roundTransforms(ObjectData& o);

    /// Hundredths, no negative zero.
    static double rounded(double v);
    static Value text(std::string s) { return Value::fromString(std::move(s)); }
    static Value number(double n) { return Value::fromNumber(n); }
    static Value whole(long long n) { return Value::fromWhole(n); }
    static Value flag(bool b) { return Value::fromBool(b); }
    static Value list(std::vector<Value> items) { return Value::array(std::move(items)); }
    static Value record(std::vector<std::pair<std::string, Value>> fields);
    static Value vector(const glm::vec3& v);
    static Value colour(const glm::vec4& c);
};

}  // namespace rideout
