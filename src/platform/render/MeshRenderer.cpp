/*
 * Resolves which material a renderer uses and keeps two answers that cost work, its world bounds
 * and its visibility. Reads prefer the renderer's own instance to the shared material, and the
 * setters write through editMaterial(), which makes that instance when needed. visible() compares
 * view counts with RenderSystem: a new view makes the stored answer stale, and the next call works
 * it out again through sees() and worldBounds().
 */
#include "platform/render/MeshRenderer.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

void registerMeshRendererTypes(TypeRegistry& types) {
    types.component<MeshRenderer>("MeshRenderer", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(mesh, materials, castShadows));
    });
}

const Material* MeshRenderer::material(std::size_t index) const {
    // Once an instance exists it hides the shared slot, so a later change to materials[index] does
    // not show here.
    if (index < instances_.size() && instances_[index]) return instances_[index].get();
    return index < materials.size() ? materials[index].get() : nullptr;
}

Material& MeshRenderer::editMaterial(std::size_t index) {
    if (materials.size() <= index) materials.resize(index + 1);
    // Both lists grow to reach the index: editing slot 2 of a renderer without materials makes
    // three slots, and material() returns null for 0 and 1.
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

bool MeshRenderer::visible() const {
    const RenderSystem* view = engine().system<RenderSystem>();
    if (!view) return visible_;  // as RenderSystem::computeVisibility left it
    if (answeredView_ != view->views()) {
        // A renderer enabled after view 7 has liveSince_ 7, so it stays invisible until view 8 is
        // taken, even if its bounds already lie in a frustum.
        visible_ = view->views() > liveSince_ && isLive() && view->sees(*this);
        answeredView_ = view->views();
    }
    return visible_;
}

void MeshRenderer::onEnable() {
    const RenderSystem* view = engine().system<RenderSystem>();
    liveSince_ = view ? view->views() : 0;
}

Bounds MeshRenderer::worldBounds() const {
    const Mesh* m = mesh.get();
    if (!m) return Bounds{};
    const Transform& t = transform();
    const std::uint64_t world = t.worldRevision();
    // The mesh pointer is compared as well as its revision, since two different meshes can have
    // the same revision number.
    if (!boundsMade_ || m != boundsMesh_ || m->revision() != boundsMeshRevision_ || world != boundsWorldRevision_) {
        boundsCache_ = m->bounds().transformed(t.localToWorld());
        boundsMade_ = true;
        boundsMesh_ = m;
        boundsMeshRevision_ = m->revision();
        boundsWorldRevision_ = world;
    }
    return boundsCache_;
}

}  // namespace rideout
