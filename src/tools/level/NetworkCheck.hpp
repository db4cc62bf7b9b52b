#pragma once
// Checks a scene's lane network the way the traffic relies on it: the traffic root and its registry,
// every lane's nodes named "1" … "N" and linked in order, both links of every node set and its ends
// at junctions, junction exits that are lane ends leading back to the junction, signal groups and
// traffic lights that name lane nodes, node and spot triggers on the "Waypoints" layer, arrival radii
// (junctions' `stopDistance`, the templates' `nextPointDistance`) beyond the largest side offset, stop
// nodes far enough from their junction that a vehicle spawned there starts outside its radius, an exit
// a vehicle takes from every way into a junction, and every junction reachable from the rest of its
// network. Each fault is one line "FILE: PATH: REASON".
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class NetworkCheck {
public:
    /// Metres an arrival radius must exceed the largest side offset by.
    static constexpr float kArrivalMargin = 1.0f;

    /// `file` labels the faults; the registry's templates are read from `contentDir`/templates.
    NetworkCheck(std::string file, std::string contentDir);

    std::vector<std::string> check(const std::vector<ObjectData>& roots) const;

private:
    std::string file_;
    std::string contentDir_;
};

}  // namespace rideout
