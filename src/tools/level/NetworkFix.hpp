#pragma once
// The lane editing aids as a tool: every child of a lane gets a VehicleWay (and, when it has no
// collider, the nodes' trigger on "Waypoints"), lane nodes are named by
// their place ("1", "2", …) and linked to their neighbours in child order (a lane's first way_before
// and last way_next, its links to junctions, are left alone), and groups of lanes or of junctions are
// named "Path-1", … and "Way-1", …. References to a renamed object follow it.
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class NetworkFix {
public:
    /// Fixes `roots` in place; one line for each change made (empty: nothing to fix).
    static std::vector<std::string> fix(std::vector<ObjectData>& roots);
};

}  // namespace rideout
