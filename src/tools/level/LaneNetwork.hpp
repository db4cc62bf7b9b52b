#pragma once
// One map's lane network, laid on its street grid: a side lane (mode 1) on the centreline of every
// segment with nodes "1" … "N" between points a little behind the kerb lines, a junction at every crossing whose exits
// are the end nodes of its segments, signal groups (north-south, east-west) with a traffic light at
// each stop node on every four-way junction and on the three-way junctions of the outer streets, and
// parked-car spots on the pavements along the kerbs. docs/maps.md draws it.
#include <string>
#include <vector>

#include "content/ObjectData.hpp"
#include "tools/level/CityBuilder.hpp"

namespace rideout {

class LaneNetwork {
public:
    static constexpr float kNodeSpacing = 12.5f;    ///< m, at most, between neighbouring nodes
    static constexpr float kNodeRadius = 0.5f;      ///< m, the nodes' and spots' trigger spheres
    static constexpr float kJunctionRadius = 9.0f;  ///< m, `stopDistance`: beyond the 5 m side offset
    static constexpr float kSignalPhase = 10.0f;    ///< s, `TrafficTime`
    static constexpr float kSpotFromKerb = 2.0f;    ///< m, a parked car's centre behind the kerb line
    /// m a lane's end node stands behind the kerb line: a vehicle spawned there, 5 m to the side,
    /// starts outside the junction's `stopDistance`, so it stops at a red light before crossing.
    static constexpr float kEndSetback = 5.0f;
    /// m from a corner's centre to the lane end a left turn there leads into: a vehicle keeping 5 m
    /// to its side has that exit 7 m to its left, inside the follower's 10 m reach. (Ends behind
    /// the kerb line are 17 m off, and a corner offers no other way than back.)
    static constexpr float kCornerInset = 2.0f;

    explicit LaneNetwork(const CityBuilder& city);

    /// The map's group under "AIContoller" (named after the map's root, at its origin) with its
    /// Paths, Ways, Parked and Lights.
    ObjectData build() const;

    /// Absolute path of the group build() makes.
    std::string groupPath() const;
    /// Whether the junction runs a signal cycle.
    bool signalled(int avenue, int street) const;

private:
    std::string lanePath(std::size_t segment) const;
    std::string nodePath(std::size_t segment, int node) const;
    std::string junctionPath(int avenue, int street) const;
    int nodeCount(std::size_t segment) const;
    /// The lane end of `segment` at its west or south end (`atFrom`) or at its other end.
    glm::vec3 laneEnd(std::size_t segment, bool atFrom) const;

    const CityBuilder& city_;
};

}  // namespace rideout
