/*
 * Builds the rider's visible body once, at start, by hanging primitive meshes under the skeleton's
 * bones. The colliders found below the object decide where suit pieces go and how big they are,
 * while the boots go by bone name. Three materials are shared among the pieces, and a missing mesh
 * or foot bone just leaves its piece out.
 */
#include "bike/RiderLook.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/math/Euler.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void registerRiderLookTypes(TypeRegistry& types) {
    types.component<RiderLook>("RiderLook", [](auto& t) { t.fields(RIDEOUT_FIELDS(suit, helmet, boots)); });
}

namespace {

// The size is part of the asset name, so a boot asks for "box 0.11x0.1x0.26". The cast is
// unchecked and relies on the mesh kind passed to the lookup.
std::shared_ptr<Mesh> shape(const char* kind, glm::vec3 size) {
    char name[96];
    std::snprintf(name, sizeof name, "%s %gx%gx%g", kind, size.x, size.y, size.z);
    return std::static_pointer_cast<Mesh>(AssetLibrary::get(Mesh::kAssetKind, name));
}

void piece(Engine& engine, Transform& bone, const char* name, std::shared_ptr<Mesh> mesh,
           const std::shared_ptr<Material>& material, glm::vec3 at, glm::quat turn = glm::quat(1, 0, 0, 0)) {
    if (!mesh) return;
    SceneObject& o = engine.createObject(name, &bone);
    // Takes the bone's layer so that whatever selects by layer treats the piece like its bone.
    o.setLayer(bone.object().layer());
    o.transform().setLocalPosition(at);
    o.transform().setLocalRotation(turn);
    auto& r = o.add<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.materials = {material};
}

// Searches depth first and returns the first match, or null; the starting transform itself is not
// tested.
Transform* findBone(Transform& from, const std::string& name) {
    for (Transform* c : from.children()) {
        if (c->object().name() == name) return c;
        if (Transform* t = findBone(*c, name)) return t;
    }
    return nullptr;
}

}  // namespace

void RiderLook::start() {
    if (dressed_) return;
    dressed_ = true;
    auto suitPaint = std::make_shared<Material>("rider suit", suit);
    auto helmetPaint = std::make_shared<Material>("rider helmet", helmet);
    auto bootPaint = std::make_shared<Material>("rider boots", boots);
    Engine& e = engine();
    for (CapsuleCollider* c : object().getAllInChildren<CapsuleCollider>(true)) {
        Transform& bone = c->transform();
        if (bone.object().name() == "Head") {
            // The extra 0.04 leaves 0.02 around the head collider: a radius of 0.1 gives d = 0.24.
            const float d = 2.0f * c->radius() + 0.04f;
            piece(e, bone, "Helmet", shape("sphere", {d, d * 1.05f, d * 1.1f}), helmetPaint, c->center());
            piece(e, bone, "Visor", shape("box", {d * 0.7f, d * 0.25f, 0.04f}), bootPaint,
                  c->center() + glm::vec3(0.0f, 0.01f, d * 0.52f));
            continue;
        }
        // The capsule mesh stands along y; the collider may lie along x or z.
        const glm::quat turn = c->direction() == 0   ? math::fromEuler({0.0f, 0.0f, 90.0f})
                               : c->direction() == 2 ? math::fromEuler({90.0f, 0.0f, 0.0f})
                                                   : glm::quat(1, 0, 0, 0);
        const float d = 2.0f * c->radius();
        // A capsule cannot be shorter than its diameter, so radius 0.1 with height 0.15 is drawn
        // 0.2 tall.
        piece(e, bone, "Suit", shape("capsule", {d, std::max(c->height(), d), d}), suitPaint, c->center(), turn);
    }
    for (const char* foot : {"LeftFoot", "RightFoot"})
        if (Transform* t = findBone(transform(), foot))
            piece(e, *t, "Boot", shape("box", {0.11f, 0.1f, 0.26f}), bootPaint, {0.0f, -0.03f, 0.06f});
}

}  // namespace rideout
