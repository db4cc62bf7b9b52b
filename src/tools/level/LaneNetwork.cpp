/*
 * Lays a lane network over a city's street grid and returns it as an object tree. Each grid
 * segment becomes one lane of evenly spaced nodes, and each grid junction an object listing the
 * lane ends that meet there; some junctions also get traffic lights, and parked spots are set
 * along the pavements. The parts refer to each other by absolute path, so the path helpers and the
 * names given in build() must agree. Positions are local to the map, whose origin the returned
 * group carries. laneEnd() decides where lanes stop, and nodeCount() and build() both rely on it.
 */
#include "tools/level/LaneNetwork.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/level/ScenePieces.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;

// For a flat direction: north (0, 0, 1) gives east (1, 0, 0). The length is kept, so a unit vector
// stays one.
glm::vec3 rightOf(const glm::vec3& forward) { return {forward.z, 0.0f, -forward.x}; }
// The arguments are x then z, so that +Z is 0 degrees and +X is 90, as for the city's spawn
// points.
float yawOf(const glm::vec3& forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

// Lane colours for the debug lines and the level tool's pictures: avenues warm, streets cool.
const std::array<glm::vec4, 3> kAvenueColours{{{1.0f, 0.5f, 0.0f, 1.0f}, {0.9f, 0.2f, 0.3f, 1.0f}, {0.8f, 0.7f, 0.1f, 1.0f}}};
const std::array<glm::vec4, 3> kStreetColours{{{0.1f, 0.6f, 1.0f, 1.0f}, {0.5f, 0.3f, 0.9f, 1.0f}, {0.1f, 0.8f, 0.7f, 1.0f}}};

// Used for lane nodes and parked spots alike, so both sit on the same layer with the same radius.
void trigger(ObjectData& o) {
    o.layer = ScenePieces::layer("Waypoints");
    T::add(o, "SphereCollider", {{"trigger", T::flag(true)}, {"radius", T::number(LaneNetwork::kNodeRadius)}});
}

// The segment's end at a junction, and the way into the junction from it.
struct Approach {
    std::size_t segment;
    bool atFrom;          // the junction is the segment's west or south end (its node "1")
    glm::vec3 inward;     // unit, along the lane towards the junction
    bool northSouth;
};

}  // namespace

LaneNetwork::LaneNetwork(const CityBuilder& city) : city_(city) {}

// The links resolve only when the group build() returns hangs under a root of this exact name,
// spelling included.
std::string LaneNetwork::groupPath() const { return "/AIContoller/" + city_.settings().rootName; }

// Segments count from 0, path names from 1: segment 0 is Path-1.
std::string LaneNetwork::lanePath(std::size_t segment) const {
    return groupPath() + "/Paths/Path-" + std::to_string(segment + 1);
}

std::string LaneNetwork::nodePath(std::size_t segment, int node) const {
    return lanePath(segment) + "/" + std::to_string(node);
}

// Numbers run along a street, then on to the next one. With 4 avenues, avenue 1 on street 2 is 2 *
// 4 + 1 + 1 = Way-10. build() names its junctions by the same sum, so change both together.
std::string LaneNetwork::junctionPath(int avenue, int street) const {
    return groupPath() + "/Ways/Way-" + std::to_string(street * city_.grid().settings().avenues + avenue + 1);
}

// `segment` must be a valid index into the grid's segments, as it is not checked here. The result
// depends on the junction's degree, so the two ends of one lane can be set back by different
// distances.
glm::vec3 LaneNetwork::laneEnd(std::size_t segment, bool atFrom) const {
    const StreetGrid& grid = city_.grid();
    const auto segments = grid.segments();
    const StreetGrid::Segment& s = segments[segment];
    const glm::vec3 d = glm::normalize(s.to - s.from);
    const glm::vec3 out = atFrom ? d : -d;  // from the junction along this segment
    const int avenue = atFrom ? s.fromAvenue : s.toAvenue, street = atFrom ? s.fromStreet : s.toStreet;
    const glm::vec3 centre = grid.junction(avenue, street);
    // A corner's one other way is a left turn for one of its two approaches; the follower refuses
    // exits far to its left, so that exit stands in the crossing, within its reach.
    if (grid.junctionDegree(avenue, street) == 2)
        for (std::size_t m = 0; m < segments.size(); ++m) {
            const auto& o = segments[m];
            const bool fromHere = o.fromAvenue == avenue && o.fromStreet == street;
            if (m == segment || (!fromHere && (o.toAvenue != avenue || o.toStreet != street))) continue;
            const glm::vec3 dm = glm::normalize(o.to - o.from);
            const glm::vec3 inward = fromHere ? -dm : dm;  // the other approach, into the corner
            // Take a corner with one segment going north and one going east. Driving in from the
            // north means heading south, whose left is east, so the eastern lane's end moves into
            // the crossing. Driving in from the east means heading west, whose left is south, so
            // the northern lane keeps the normal setback.
            if (glm::dot(out, -rightOf(inward)) > 0.0f) return centre + out * kCornerInset;
        }
    return centre + out * (grid.settings().roadWidth * 0.5f + kEndSetback);
}

// Rounding up keeps each gap within kNodeSpacing: a lane 2.5 spacings long gets 3 gaps and so 4
// nodes. Ends that stand apart give at least 2 nodes, which build() needs when it divides by the
// number of gaps.
int LaneNetwork::nodeCount(std::size_t segment) const {
    const float length = glm::distance(laneEnd(segment, true), laneEnd(segment, false));
    return static_cast<int>(std::ceil(length / kNodeSpacing)) + 1;
}

// Crossings of four ways have signals. Of the junctions with three ways, only those on the first
// or last street do.
bool LaneNetwork::signalled(int avenue, int street) const {
    const auto& g = city_.grid().settings();
    const int degree = city_.grid().junctionDegree(avenue, street);
    return degree == 4 || (degree == 3 && (street == 0 || street == g.streets - 1));
}

ObjectData LaneNetwork::build() const {
    const StreetGrid& grid = city_.grid();
    const auto& g = grid.settings();
    const float h = g.roadWidth * 0.5f;
    const auto segments = grid.segments();
    std::vector<int> nodes;
    // Counted before anything is built, because a junction needs the number of a lane's last node
    // to name it as an exit.
    for (std::size_t k = 0; k < segments.size(); ++k) nodes.push_back(nodeCount(k));

    ObjectData group = T::object(city_.settings().rootName, city_.settings().origin);

    ObjectData paths = T::object("Paths");
    int avenueLanes = 0, streetLanes = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto& s = segments[k];
        ObjectData lane = T::object("Path-" + std::to_string(k + 1));
        const glm::vec4 colour = s.northSouth ? kAvenueColours[avenueLanes++ % kAvenueColours.size()]
                                              : kStreetColours[streetLanes++ % kStreetColours.size()];
        T::add(lane, "VehiclePath", {{"pathColor", T::colour(colour)}});
        const glm::vec3 first = laneEnd(k, true), last = laneEnd(k, false);
        const int n = nodes[k];
        for (int i = 1; i <= n; ++i) {
            // Runs from 0 at node 1 to 1 at node n, so both end nodes land on the laneEnd()
            // points. Four nodes stand at 0, 1/3, 2/3 and 1.
            const float t = static_cast<float>(i - 1) / static_cast<float>(n - 1);
            ObjectData node = T::object(std::to_string(i), first + (last - first) * t);
            // The chain closes on junctions at both ends: node 1 looks back to the segment's west
            // or south junction, and node n ahead to the other one.
            const std::string before = i == 1 ? junctionPath(s.fromAvenue, s.fromStreet) : nodePath(k, i - 1);
            const std::string next = i == n ? junctionPath(s.toAvenue, s.toStreet) : nodePath(k, i + 1);
            T::add(node, "VehicleWay",
                   {{"way_next", T::text(next)}, {"way_before", T::text(before)}, {"mode", T::whole(1)}});
            trigger(node);
            lane.children.push_back(std::move(node));
        }
        paths.children.push_back(std::move(lane));
    }

    ObjectData ways = T::object("Ways");
    ObjectData lights = T::object("Lights");
    for (int st = 0; st < g.streets; ++st)
        for (int av = 0; av < g.avenues; ++av) {
            // Exits in the order north, east, south, west.
            std::vector<Approach> around;
            for (std::size_t k = 0; k < segments.size(); ++k) {
                const auto& s = segments[k];
                const glm::vec3 d = glm::normalize(s.to - s.from);
                // The segment runs away from its `from` junction, so the way in is reversed there;
                // at the `to` end it is the segment's own direction.
                if (s.fromAvenue == av && s.fromStreet == st) around.push_back({k, true, -d, s.northSouth});
                else if (s.toAvenue == av && s.toStreet == st) around.push_back({k, false, d, s.northSouth});
            }
            auto rank = [](const Approach& a) {
                // Coming from the north the way in runs south, and so on round.
                if (a.northSouth) return a.atFrom ? 0 : 2;
                return a.atFrom ? 1 : 3;
            };
            // Missing sides leave no gap in the numbering: a corner with ways north and east has
            // them as way1 and way2, and one with east and south has east as way1.
            std::sort(around.begin(), around.end(), [&](const Approach& a, const Approach& b) { return rank(a) < rank(b); });

            const glm::vec3 centre = grid.junction(av, st);
            ObjectData junction = T::object("Way-" + std::to_string(st * g.avenues + av + 1), centre);
            T::Fields f{{"ways", T::whole(static_cast<long long>(around.size()))}};
            const bool signals = signalled(av, st);
            std::vector<Value> northSouth, eastWest;
            for (std::size_t e = 0; e < around.size(); ++e) {
                const Approach& a = around[e];
                // A lane is driven both ways, so this one node is the exit into the lane and also,
                // at signals, the stop node of the traffic coming out of it.
                const std::string end = nodePath(a.segment, a.atFrom ? 1 : nodes[a.segment]);
                f.push_back({"way" + std::to_string(e + 1), T::text(end)});
                f.push_back({"way" + std::to_string(e + 1) + "Mode", T::whole(1)});
                if (!signals) continue;
                (a.northSouth ? northSouth : eastWest).push_back(T::text(end));

                // The light stands on the approaching vehicles' right, a little before the stop node.
                const glm::vec3 r = rightOf(a.inward);
                // With a 10 m road, the approach from the north gets its light 8 m north and 6 m
                // west of the centre, which is 1 m beyond the road's edge.
                const glm::vec3 base = centre - a.inward * (h + 3.0f) + r * (h + 1.0f);
                const std::string name = "Light-" + std::to_string(lights.children.size() + 1);
                ObjectData light = T::object(name, base + glm::vec3(0.0f, g.kerbHeight, 0.0f));
                // Turned against the traffic, so that the light faces the vehicles driving towards
                // it.
                light.rotation = {0.0f, yawOf(-a.inward), 0.0f};
                light.children.push_back(ScenePieces::post("Pole", glm::vec3(0.0f), 0.16f, 3.4f, "iron", true));
                light.children.push_back(ScenePieces::box("Lamp", {0.0f, 3.6f, 0.0f}, {0.35f, 0.5f, 0.3f}, "lamp", false));
                // renderObject is a path, so it must repeat the light's name and the name of its
                // Lamp child above.
                T::add(light, "TrafficLight",
                       {{"Way", T::text(end)},
                        {"renderObject", T::text(groupPath() + "/Lights/" + name + "/Lamp")},
                        {"redLight", T::text("texture:lamp_red")},
                        {"greenLight", T::text("texture:lamp_green")}});
                lights.children.push_back(std::move(light));
            }
            if (signals) {
                // Opposite approaches share a list, north and south in the first, east and west in
                // the second. Junctions without signals get none of these fields.
                f.push_back({"traffic", T::flag(true)});
                f.push_back({"TrafficWays1", T::list(std::move(northSouth))});
                f.push_back({"TrafficWays2", T::list(std::move(eastWest))});
                f.push_back({"TrafficTime", T::number(kSignalPhase)});
            }
            f.push_back({"size", T::number(2.0)});
            f.push_back({"stopDistance", T::number(kJunctionRadius)});
            T::add(junction, "VehicleWays", std::move(f));
            ways.children.push_back(std::move(junction));
        }

    // Two segments in three get a parked car on one pavement, the side and the place along it
    // turning from one segment to the next; each faces the way traffic on its side drives.
    ObjectData parked = T::object("Parked");
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (k % 3 == 2) continue;
        const auto& s = segments[k];
        const glm::vec3 d = glm::normalize(s.to - s.from);
        const glm::vec3 forward = k % 2 == 0 ? d : -d;
        // The shift is taken in float, as the unsigned remainder would wrap below zero. Segment 0
        // gives 0 - 10 = -10 m and segment 1 gives 7 - 10 = -3 m along the segment from its
        // middle.
        const glm::vec3 mid = (s.from + s.to) * 0.5f + d * (static_cast<float>((k * 7) % 21) - 10.0f);
        const glm::vec3 at = mid + rightOf(forward) * (h + kSpotFromKerb);
        // A spot that misses the pavement and the quay is dropped. Names count the spots kept, so
        // their numbers stay without gaps but do not match segment numbers.
        if (!city_.onLand({at.x, at.z})) continue;
        ObjectData spot = T::object("Spot-" + std::to_string(parked.children.size() + 1),
                                    at + glm::vec3(0.0f, g.kerbHeight, 0.0f));
        spot.rotation = {0.0f, yawOf(forward), 0.0f};
        T::add(spot, "VehicleParked");
        trigger(spot);
        parked.children.push_back(std::move(spot));
    }

    group.children.push_back(std::move(paths));
    group.children.push_back(std::move(ways));
    group.children.push_back(std::move(parked));
    group.children.push_back(std::move(lights));
    return group;
}

}  // namespace rideout
