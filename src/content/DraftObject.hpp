#pragma once
// An object of a scene file being generated: what ObjectTreeReader reads back, held as plain data
// so the map builders can add, find and rearrange before anything is written. Numbers are rounded
// to centimetres and hundredths of a degree on the way out, so a file diff shows real changes only.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace rideout {

class DraftObject {
public:
    using Json = nlohmann::ordered_json;

    struct Part {
        std::string type;
        Json fields = Json::object();
        bool enabled = true;
    };

    explicit DraftObject(std::string name) : name(std::move(name)) {}

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};  ///< local to the parent, metres
    glm::vec3 rotation{0.0f};  ///< local Euler degrees (pitch, yaw, roll)
    glm::vec3 scale{1.0f};
    std::vector<Part> components;
    std::vector<DraftObject> children;

    DraftObject& at(const glm::vec3& p) { position = p; return *this; }
    DraftObject& turned(const glm::vec3& degrees) { rotation = degrees; return *this; }
    DraftObject& scaled(const glm::vec3& s) { scale = s; return *this; }
    DraftObject& tagged(const std::string& t) { tag = t; return *this; }
    DraftObject& onLayer(int l) { layer = l; return *this; }

    /// Adds a component; the returned fields stay valid until the next add.
    Json& add(const std::string& type, Json fields = Json::object());
    Part* component(const std::string& type);
    const Part* component(const std::string& type) const;
    /// Appends a child and returns it (valid until the next child is added here).
    DraftObject& child(std::string childName);
    DraftObject& adopt(DraftObject object);
    /// By a path of names relative to this object ("Streets/Avenue0"); nullptr if absent.
    DraftObject* find(const std::string& relativePath);
    /// This object and every descendant.
    std::size_t count() const;

    Json toJson() const;

    /// A number as written: centimetre (or hundredth) precision, no negative zero.
    static double rounded(double v);
    static Json vector(const glm::vec3& v);
    static Json colour(const glm::vec4& c);
};

}  // namespace rideout
