#pragma once
// The engine's components as the map generator writes them: the one place that knows their type
// and field names, so the builders speak of boxes, roads, posts, bodies and trigger volumes.
// Meshes are made to size by name ("mesh:box 4x1x2") and objects keep a scale of 1, so colliders
// and children are in plain metres.
#include <glm/glm.hpp>
#include <string>

#include "tools/level/TreeEdit.hpp"

namespace rideout {

class ScenePieces {
public:
    /// The physics layer table's number for a layer name ("Water"); 0 for an unknown name.
    static int layer(const std::string& name);
    /// "box 12.2x2.6x2.45": a procedural mesh name with its size in metres.
    static std::string meshName(const std::string& shape, const glm::vec3& size);

    /// A box of `size` metres centred on `centre`, drawn with `material`; `solid` gives it a
    /// static collider of the same size.
    static ObjectData box(const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                           const std::string& material, bool solid);
    /// A box whose walls repeat the windows texture at its true scale, standing on `base`, on the
    /// layer "Buildings".
    static ObjectData building(const std::string& name, const glm::vec3& base, const glm::vec3& size,
                                const std::string& material);
    /// A flat road surface `width` across and `length` along its forward axis, its top at the
    /// object's origin, on a half-metre deep collider.
    static ObjectData road(const std::string& name, const glm::vec3& centre, float yaw, float width, float length,
                            const std::string& material);
    /// An upright cylinder standing on `base`, `diameter` across and `height` tall; its collider
    /// is the box round it.
    static ObjectData post(const std::string& name, const glm::vec3& base, float diameter, float height,
                            const std::string& material, bool solid);
    /// An invisible trigger volume centred on `centre`.
    static ObjectData volume(const std::string& name, const glm::vec3& centre, const glm::vec3& size);
    /// An invisible static wall on the layer "Buildings".
    static ObjectData wall(const std::string& name, const glm::vec3& centre, const glm::vec3& size);
    /// Makes `o` a dynamic rigid body of `mass` kilograms.
    static void body(ObjectData& o, float mass);
};

}  // namespace rideout
