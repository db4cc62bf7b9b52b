#pragma once
// Draws a mesh at its object's transform with one material a sub-mesh (one in practice). The
// materials are shared assets until the game writes one: the first write through `editMaterial`
// (or a colour or texture setter) gives this renderer its own instance, leaving the shared one,
// and every other renderer using it, untouched. Visibility is against the enabled cameras as they
// stood after the last lateUpdate (RenderSystem), headless too.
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

    /// Live, live since before the last visibility pass, and seen by at least one camera enabled at
    /// that pass. Worked out when first asked after the pass, from the renderer's bounds then (most
    /// of what is drawn is never asked about).
    bool visible() const;
    /// Mesh bounds carried through the object's transform (kept until the mesh or a transform
    /// above changes, since most of a city never moves).
    Bounds worldBounds() const;

    void onEnable() override;

private:
    friend class RenderSystem;
    // What boundsCache_ was made from; the world revision changes with any write here or above
    // (or a new parent).
    mutable bool boundsMade_ = false;
    mutable const Mesh* boundsMesh_ = nullptr;
    mutable std::uint64_t boundsMeshRevision_ = 0;
    mutable std::uint64_t boundsWorldRevision_ = 0;
    mutable Bounds boundsCache_;
    std::vector<std::shared_ptr<Material>> instances_;  ///< parallel to materials; null = not made
    mutable bool visible_ = false;          ///< the answer for view `answeredView_`
    mutable std::uint64_t answeredView_ = 0;
    std::uint64_t liveSince_ = 0;           ///< views taken before it last went live
};

}  // namespace rideout
