/*
 * Registers the platform modules' component types from one place. It also joins physics to
 * rendering: the wheel collider learns a mesh's size through a callback installed here, which
 * looks up the object's MeshRenderer.
 */
#include "platform/runtime/PlatformTypes.hpp"

#include "platform/ads/AdsTypes.hpp"
#include "platform/anim/AnimTypes.hpp"
#include "platform/audio/AudioTypes.hpp"
#include "platform/fx/FxTypes.hpp"
#include "platform/gui/GuiSkin.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderTypes.hpp"
#include "platform/ui/UiTypes.hpp"

namespace rideout {

void installMeshExtentSource() {
    WheelCollider::setMeshExtentSource([](const SceneObject& object) -> std::optional<glm::vec3> {
        const MeshRenderer* renderer = object.get<MeshRenderer>();
        // Without a renderer, a mesh or any bounds the answer is no extent, which the caller can
        // tell from a size of zero.
        if (!renderer || !renderer->mesh || renderer->mesh->bounds().empty()) return std::nullopt;
        // The full size in the mesh's own space, without the object's transform: a half size of
        // 0.3 gives 0.6.
        return renderer->mesh->bounds().halfSize() * 2.0f;
    });
}

void registerPlatformTypes(TypeRegistry& types) {
    registerPhysicsTypes(types);
    installMeshExtentSource();
    registerRenderTypes(types);
    registerUiTypes(types);
    GuiSkin::install();
    registerAudioTypes(types);
    registerAnimTypes(types);
    registerFxTypes(types);
    registerAdsTypes(types);
}

}  // namespace rideout
