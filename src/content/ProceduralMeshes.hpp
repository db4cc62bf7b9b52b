#pragma once
// The game's meshes, built in code by name so the game ships no model files. Data files name them
// "mesh:box" or, with sizes in metres, "mesh:box 2x1x4" (x by y by z extents). Shapes sit centred on
// their origin, except the flat ones (plane, road), which lie on y = 0.
//
//   box [XxYxZ]        1 m cube by default; each face its own 0..1 texture square
//   cylinder [XxYxZ]   axis along y; diameter 1, height 1 by default
//   wheel [XxYxZ]      a cylinder whose axis is x (the axle): x wide, y by z across; 0.25 x 0.66 x 0.66
//                      by default
//   sphere [XxYxZ]     diameter 1 by default (an ellipsoid when the extents differ)
//   capsule [XxYxZ]    axis along y; radius half the smaller of x and z, 0.5 x 2 x 0.5 by default
//   plane [XxZ]        facing up, 1 x 1 by default, one texture square over it all
//   road [XxZ]         facing up, 8 m wide and 100 m long by default; the texture across the width,
//                      repeated along the length every width's worth
//   building [XxYxZ]   a box whose walls repeat the "windows" texture every 16 m across and 14 m up,
//                      20 x 30 x 20 by default
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.hpp"

namespace rideout {

class ProceduralMeshes {
public:
    /// The shape names make() knows, in a fixed order.
    static const std::vector<std::string>& names();
    /// The mesh of that name, made on first request and shared afterwards; null for an unknown
    /// shape or a malformed size.
    static std::shared_ptr<Mesh> make(const std::string& name);
    /// Lets data files say "mesh:NAME" (AssetLibrary's "mesh" provider).
    static void install();
    /// Forgets the made meshes (tests); meshes already handed out stay valid.
    static void clearCache();

    static Mesh box(const glm::vec3& size);
    static Mesh cylinder(const glm::vec3& size, int segments = 24);
    static Mesh wheel(const glm::vec3& size, int segments = 24);
    static Mesh sphere(const glm::vec3& size, int segments = 24, int rings = 12);
    static Mesh capsule(const glm::vec3& size, int segments = 20, int capRings = 6);
    static Mesh plane(const glm::vec2& size);
    static Mesh road(const glm::vec2& size);
    static Mesh building(const glm::vec3& size);
};

}  // namespace rideout
