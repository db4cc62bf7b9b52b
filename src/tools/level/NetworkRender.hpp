#pragma once
// A top view of one map of a scene and its lane network, as a picture: streets, pavements, buildings
// and water from the map's objects; lanes as lines in their `pathColor`; nodes as small squares
// (red when a stop line or missing a link, green next to a junction, yellow otherwise); junctions as
// yellow squares of their `size` inside a pale green ring of their `stopDistance`, their exits
// ringed in blue; parked-car spots in cyan with their
// heading; traffic lights as dots in the colour their node's stop flag shows. North is up.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class NetworkRender {
public:
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        float west = 0, north = 0, scale = 1;  ///< the world x and z of the top left corner; pixels a metre

        /// The pixel a world point falls on (x east, y south).
        glm::ivec2 pixel(const glm::vec3& world) const {
            return {static_cast<int>((world.x - west) * scale), static_cast<int>((north - world.z) * scale)};
        }
        /// Red, green, blue and alpha of a pixel.
        glm::u8vec4 at(glm::ivec2 p) const {
            const std::size_t i = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(p.x)) * 4u;
            return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        }
    };

    /// Map `map` (0 the first, as the "Map" preference and `rideout --map` count, in the order of
    /// GameManager.maps); nothing, with `error`, when there is none.
    static std::optional<Picture> render(const std::vector<ObjectData>& roots, int map, std::string& error);
    static bool writePng(const Picture& picture, const std::string& path, std::string& error);
};

}  // namespace rideout
