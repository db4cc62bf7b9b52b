#pragma once
// A perspective view from its object's transform, looking along the object's forward (+Z) with its
// up (+Y). The main camera is the live one tagged "MainCamera". The aspect ratio is the screen's.
#include <array>
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/render/Frustum.hpp"

namespace rideout {

class Engine;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;   ///< degrees, vertical
    float nearClip = 0.3f;       ///< metres to the near plane
    float farClip = 1000.0f;     ///< metres to the far plane
    glm::vec4 background{0.45f, 0.62f, 0.85f, 1.0f};  ///< RGBA 0..1 cleared behind the scene
    int depth = 0;               ///< draw order among cameras; higher draws later, over the others

    static Camera* main(const Engine& engine);

    float aspect() const;  ///< screen width / height
    glm::mat4 view() const;
    glm::mat4 projection() const;
    glm::mat4 viewProjection() const { return projection() * view(); }
    Frustum frustum() const { return Frustum(viewProjection()); }
    /// Screen pixels (x right, y down) and depth in metres along the view; z < 0 behind the camera.
    glm::vec3 worldToScreen(const glm::vec3& world) const;
};

}  // namespace rideout
