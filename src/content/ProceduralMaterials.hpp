#pragma once
// The game's shared materials by name, so data files say "material:road" instead of repeating a
// texture and a colour on every renderer. Each is a procedural texture (or none) times a colour,
// lit or not. Renderers that change colour at run time get their own instance (MeshRenderer).
//
//   road, asphalt, pavement, concrete, ground, grass     riding surfaces and ground covers
//   facade_sand, facade_slate, facade_brick, facade_white, facade_sage, facade_lilac
//                                                        building walls over the windows texture
//   water, seabed, planks, iron, bark, leaves            the harbour, posts and trees
//   cone, barrel, container_red, container_blue, container_green, container_yellow
//   lamp                                                 unlit, for lamp heads
//   white                                                plain lit white
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Material.hpp"

namespace rideout {

class ProceduralMaterials {
public:
    /// Every name make() knows, in a fixed order.
    static const std::vector<std::string>& names();
    /// The material of that name, made on first request and shared afterwards; null for an
    /// unknown name. Textures come from ProceduralTextures.
    static std::shared_ptr<Material> make(const std::string& name);
    /// Lets data files say "material:NAME" (AssetLibrary's "material" provider).
    static void install();
    /// Forgets the made materials (tests); materials already handed out stay valid.
    static void clearCache();
};

}  // namespace rideout
