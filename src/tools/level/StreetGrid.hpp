#pragma once
// The street layout of a map: straight two-way streets on a rectangular grid, local to the map's
// root. Avenues run north-south (along +Z), streets east-west (along +X); they meet at junctions,
// and every street ends at a junction, so a lane network laid along the centrelines has no dead
// ends. The space between streets is cut into blocks: pavement with a kerb all round, buildings
// inside. Edge blocks lie outside the outer streets on the sides that have them. docs/maps.md
// draws it.
#include <glm/glm.hpp>
#include <vector>

namespace rideout {

class StreetGrid {
public:
    struct Settings {
        int avenues = 5;              ///< streets running north-south, west to east
        int streets = 4;              ///< streets running east-west, south to north
        float pitch = 90.0f;          ///< metres between neighbouring centrelines
        float roadWidth = 14.0f;      ///< metres kerb to kerb; traffic keeps right of the centreline
        float pavementWidth = 4.0f;   ///< metres from the kerb to the building line
        float kerbHeight = 0.15f;     ///< metres the pavement stands above the road
        float edgeDepth = 40.0f;      ///< metres from an outer kerb to the outer side of an edge block
        bool edgeNorth = true, edgeSouth = true, edgeEast = true, edgeWest = true;
    };

    /// Axis-aligned rectangle on the ground, local metres.
    struct Rect {
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        float width() const { return maxX - minX; }
        float depth() const { return maxZ - minZ; }
        glm::vec2 centre() const { return {(minX + maxX) * 0.5f, (minZ + maxZ) * 0.5f}; }
        bool contains(glm::vec2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minZ && p.y <= maxZ; }
    };

    /// One straight piece of street between two neighbouring junctions.
    struct Segment {
        int fromAvenue, fromStreet;  ///< junction at the west or south end
        int toAvenue, toStreet;      ///< junction at the east or north end
        bool northSouth;             ///< along an avenue
        glm::vec3 from, to;          ///< centreline end points at the junction centres, y = 0
    };

    struct Block {
        int column, row;  ///< −1 and avenues−1 / streets−1 are edge blocks
        Rect kerb;        ///< the pavement's outline: its kerb faces the road on the street sides
        Rect lot;         ///< where buildings may stand
        bool edge;
    };

    explicit StreetGrid(const Settings& settings);

    const Settings& settings() const { return settings_; }
    float avenueX(int avenue) const;
    float streetZ(int street) const;
    glm::vec3 junction(int avenue, int street) const;
    /// Kerb to kerb over the whole grid (the outer kerbs of the outer streets).
    Rect roadExtent() const;
    /// The grid with its edge blocks.
    Rect extent() const;

    /// Avenue pieces first (west to east, each south to north), then street pieces (south to
    /// north, each west to east).
    std::vector<Segment> segments() const;
    /// Row by row from the south, each west to east.
    std::vector<Block> blocks() const;
    /// Number of streets meeting at a junction: 2 at the corners, 3 on the sides, 4 inside.
    int junctionDegree(int avenue, int street) const;

private:
    Settings settings_;
};

}  // namespace rideout
