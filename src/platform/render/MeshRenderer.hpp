#pragma once
// Draws a mesh at its object's transform with one material a sub-mesh (one in practice). The
// materials are shared assets until the game writes one: the first write through `editMaterial`
// (or a colour or texture setter) gives this renderer its own instance, leaving the shared one,
// and every other renderer using it, untouched. Visibility is computed after lateUpdate from every
// enabled camera (RenderSystem), headless too.
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/render/Bounds.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

namespace rideout {

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;                          ///< nothing drawn without one
    std::vector<std::shared_ptr<Material>> materials;    ///< shared assets as loaded
    bool castShadows = true;                             ///< the desktop's shadow pass draws it

    /// The material in use at `index`: this renderer's instance once made, else the shared one.
    const Material* material(std::size_t index = 0) const;
    /// This renderer's own instance at `index`, made from the shared one on first call (an empty
    /// slot gets a fresh white material). Writes go to this renderer only.
    Material& editMaterial(std::size_t index = 0);
    bool hasInstance(std::size_t index = 0) const;
    std::size_t materialCount() const { return materials.size(); }

    glm::vec4 colour() const;                              ///< of material 0; white without one
    void setColour(const glm::vec4& colour);               ///< on this renderer's instance
    std::shared_ptr<Texture> mainTexture() const;
    void setMainTexture(std::shared_ptr<Texture> texture);  ///< on this renderer's instance

    /// Seen by at least one enabled camera in the last visibility pass.
    bool visible() const { return visible_; }
    /// Mesh bounds carried through the object's transform (kept until the mesh or a transform
    /// above changes, since most of a city never moves).
    Bounds worldBounds() const;

private:
    friend class RenderSystem;
    /// The bounds cache was made from the mesh and pose there are now.
    bool boundsCurrent() const;
    // What boundsCache_ was made from; the world revision changes with any write here or above
    // (or a new parent).
    mutable bool boundsMade_ = false;
    mutable const Mesh* boundsMesh_ = nullptr;
    mutable std::uint64_t boundsMeshRevision_ = 0;
    mutable std::uint64_t boundsWorldRevision_ = 0;
    mutable Bounds boundsCache_;
    std::vector<std::shared_ptr<Material>> instances_;  ///< parallel to materials; null = not made
    bool visible_ = false;
};

}  // namespace rideout
