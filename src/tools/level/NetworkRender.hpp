#pragma once
// A top view of one map of a scene and its lane network, as a picture: streets, pavements, buildings
// and water from the map's objects; lanes as lines in their `pathColor`; nodes as small squares
// (red when a stop line or missing a link, green next to a junction, yellow otherwise); junctions as
// yellow squares of their `size` inside a pale green ring of their `stopDistance`, their exits
// ringed in blue; parked-car spots in cyan with their
// heading; traffic lights as dots in the colour their node's stop flag shows. North is up.
#include <cstdint>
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
    };

    /// Map `map` (1-based, in the order of GameManager.maps); nothing, with `error`, when there is none.
    static std::optional<Picture> render(const std::vector<ObjectData>& roots, int map, std::string& error);
    static bool writePng(const Picture& picture, const std::string& path, std::string& error);
};

}  // namespace rideout
