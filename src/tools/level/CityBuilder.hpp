#pragma once
// Builds one map's scenery as a object tree: streets on a StreetGrid, kerbed blocks of
// buildings, a harbour with a quay, a jetty and water on the south side if asked, lamps, knockable
// cones and barrels, invisible walls round it all, and four spawn points on the streets. The same
// seed gives the same tree.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level/TreeEdit.hpp"
#include "tools/level/StreetGrid.hpp"

namespace rideout {

class CityBuilder {
public:
    struct Settings {
        std::string rootName = "FirstMap";
        glm::vec3 origin{0.0f};          ///< world position of the map's root
        StreetGrid::Settings grid;
        bool harbour = true;             ///< on the south side, in place of the southern edge blocks
        float quayDepth = 24.0f;         ///< metres from the southern kerb to the quay's edge
        float harbourLength = 140.0f;    ///< metres of water south of the quay
        float waterDrop = 1.2f;          ///< metres from the road down to the water's surface
        float minHeight = 8.0f;          ///< building heights, metres; the middle of the map is tallest
        float maxHeight = 48.0f;
        int roadworks = 3;               ///< sites of cones and barrels on the streets
        bool active = true;              ///< the root as the scene file starts it
    };

    /// Where a spawn point stands, in world space.
    struct Spawn {
        glm::vec3 position;
        float yaw;  ///< degrees; 0 faces north (+Z), 90 east (+X)
    };

    static constexpr int kSpawnPoints = 4;

    CityBuilder(Settings settings, std::uint32_t seed);

    const StreetGrid& grid() const { return grid_; }
    const Settings& settings() const { return settings_; }

    ObjectData build() const;
    /// Absolute scene paths of the spawn points build() makes.
    std::vector<std::string> spawnPointPaths() const;
    /// World poses of those spawn points.
    std::vector<Spawn> spawns() const;
    /// The quay's deck and the water, local to the root (empty rectangles without a harbour).
    StreetGrid::Rect quay() const;
    StreetGrid::Rect water() const;
    /// Whether a point (local, on the ground) lies on a pavement or the quay.
    bool onLand(glm::vec2 local) const;

private:
    /// Spawn segments and roadworks segments, drawn once so build() and spawns() agree.
    struct Plan {
        std::vector<int> spawnSegments;
        std::vector<bool> spawnForward;
        std::vector<int> roadworkSegments;
    };
    Plan plan() const;

    Settings settings_;
    std::uint32_t seed_;
    StreetGrid grid_;
};

}  // namespace rideout
