#pragma once
// How a surface looks: a colour times an optional main texture, lit or not, opaque or blended by
// its vertices' alpha (the skidmarks fade out through their vertex colours).
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/Texture.hpp"

namespace rideout {

class Material {
public:
    static constexpr const char* kAssetKind = "material";

    Material() = default;
    explicit Material(std::string name, glm::vec4 tint = glm::vec4(1.0f)) : colour(tint), name_(std::move(name)) {}

    const std::string& assetName() const { return name_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    glm::vec4 colour{1.0f};                 ///< RGBA 0..1, multiplies the texture
    std::shared_ptr<Texture> mainTexture;   ///< none: the colour alone
    bool vertexAlphaBlend = false;          ///< drawn transparent, alpha = colour.a × vertex alpha
    bool lit = true;                        ///< false: the colour as is, no lighting (lamps, glows)
    glm::vec3 emission{0.0f};               ///< RGB 0..1 added after lighting (a brake light's glow)

    /// A copy under "<name> (instance)": what a renderer edits so the shared one stays as it is.
    std::shared_ptr<Material> makeInstance() const;

private:
    std::string name_;
};

}  // namespace rideout
