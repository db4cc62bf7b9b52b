#include "platform/render/Camera.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerRenderCameraTypes(TypeRegistry& types) {
    types.component<Camera>("Camera", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(fieldOfView, nearClip, farClip, background, depth));
    });
}

Camera* Camera::main(const Engine& engine) {
    for (SceneObject* o : engine.findAllWithTag("MainCamera"))
        if (Camera* c = o->get<Camera>(); c && c->isLive()) return c;
    return nullptr;
}

float Camera::aspect() const {
    const Screen& s = engine().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

glm::mat4 Camera::view() const {
    const Transform& t = transform();
    const glm::vec3 eye = t.position();
    // The game's world is left-handed (+X lies to the right of a viewer facing +Z, and positive yaw
    // turns right); a GL view is right-handed, so x is mirrored to show the world the right way round.
    return glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projection() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

glm::vec3 Camera::worldToScreen(const glm::vec3& world) const {
    const Screen& s = engine().screen();
    const glm::vec4 clip = viewProjection() * glm::vec4(world, 1.0f);
    const float depthAlong = glm::dot(world - transform().position(), transform().forward());
    if (std::abs(clip.w) < 1e-6f) return {0.0f, 0.0f, depthAlong};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * s.width, (0.5f - ndc.y * 0.5f) * s.height, depthAlong};
}

}  // namespace rideout
