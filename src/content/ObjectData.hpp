#pragma once
// An object tree as a data file describes it, before anything is built. Every part remembers its
// place in the file ("objects[2].components[0].fields.speed") so errors can point at it.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Value.hpp"

namespace rideout {

struct FieldData {
    std::string name;
    Value value;
    std::string place;
};

struct ComponentData {
    std::string type;
    bool enabled = true;
    std::vector<FieldData> fields;
    std::string place;
};

struct ObjectData {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  ///< Euler degrees
    glm::vec3 scale{1.0f};
    std::vector<ComponentData> components;
    std::vector<ObjectData> children;
    std::string place;
};

}  // namespace rideout
