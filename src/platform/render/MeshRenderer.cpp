#include "platform/render/MeshRenderer.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

RIDEOUT_COMPONENT(MeshRenderer, {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("materials", &MeshRenderer::materials);
    t.field("castShadows", &MeshRenderer::castShadows);
})

const Material* MeshRenderer::material(std::size_t index) const {
    if (index < instances_.size() && instances_[index]) return instances_[index].get();
    return index < materials.size() ? materials[index].get() : nullptr;
}

Material& MeshRenderer::editMaterial(std::size_t index) {
    if (materials.size() <= index) materials.resize(index + 1);
    if (instances_.size() < materials.size()) instances_.resize(materials.size());
    auto& instance = instances_[index];
    if (!instance)
        instance = materials[index] ? materials[index]->makeInstance() : std::make_shared<Material>("default (instance)");
    return *instance;
}

bool MeshRenderer::hasInstance(std::size_t index) const { return index < instances_.size() && instances_[index]; }

glm::vec4 MeshRenderer::colour() const {
    const Material* m = material(0);
    return m ? m->colour : glm::vec4(1.0f);
}

void MeshRenderer::setColour(const glm::vec4& c) { editMaterial(0).colour = c; }

std::shared_ptr<Texture> MeshRenderer::mainTexture() const {
    const Material* m = material(0);
    return m ? m->mainTexture : nullptr;
}

void MeshRenderer::setMainTexture(std::shared_ptr<Texture> texture) { editMaterial(0).mainTexture = std::move(texture); }

std::uint64_t MeshRenderer::poseKey() const {
    // The world revision changes with any write here or above (or a new parent).
    auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ull; };
    std::uint64_t h = mix(0xcbf29ce484222325ull, reinterpret_cast<std::uintptr_t>(mesh.get()));
    h = mix(h, mesh ? mesh->revision() : 0);
    h = mix(h, transform().worldRevision());
    return h == 0 ? 1 : h;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return Bounds{};
    const std::uint64_t key = poseKey();
    if (key != boundsKey_) {
        boundsCache_ = mesh->bounds().transformed(transform().localToWorld());
        boundsKey_ = key;
    }
    return boundsCache_;
}

}  // namespace rideout
