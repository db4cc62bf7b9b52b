/*
 * Flattens a scene's object trees into one list with a path lookup, then answers lane questions by
 * reading link fields from it. The constructor does the walk once; queries go from path to entry
 * to component, so a path that names nothing gives a null, false or empty answer. Links are path
 * text in both directions: a junction lists lane end nodes, and a lane's end nodes name their
 * junctions. unreachable() joins exits() and farJunction() into a directed graph of junctions and
 * checks each linked group of them.
 */
#include "tools/level/LaneGraph.hpp"

#include <algorithm>
#include <glm/gtx/euler_angles.hpp>
#include <set>

#include "platform/physics/LayerTable.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {

using T = TreeEdit;

// Entries point into the caller's trees and roots_ is a reference, so the vector must outlive this
// graph and its objects must not move while it is in use.
LaneGraph::LaneGraph(const std::vector<ObjectData>& roots) : roots_(roots) {
    for (const auto& r : roots) index(r, "/" + r.name, nullptr, glm::mat4(1.0f));
}

void LaneGraph::index(const ObjectData& o, const std::string& path, const ObjectData* parent,
                      const glm::mat4& parentWorld) {
    // Roll (z), then pitch (x), then yaw (y), as the engine turns an object.
    const glm::vec3 r = glm::radians(o.rotation);
    // With the parent's matrix on the left, a parent's turn and scale also act on where its
    // children stand.
    const glm::mat4 world = parentWorld * glm::translate(glm::mat4(1.0f), o.position) *
                            glm::eulerAngleYXZ(r.y, r.x, r.z) * glm::scale(glm::mat4(1.0f), o.scale);
    byPath_.emplace(path, objects_.size());  // the first of equal names, as an unindexed path finds it
    objects_.push_back({path, &o, parent, world});
    for (const auto& c : o.children) index(c, path + "/" + c.name, &o, world);
}

const LaneGraph::Entry* LaneGraph::entry(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &objects_[it->second];
}

const ObjectData* LaneGraph::find(const std::string& path) const {
    const Entry* e = entry(path);
    return e ? e->data : nullptr;
}

bool LaneGraph::isNode(const std::string& path) const {
    const ObjectData* o = find(path);
    return o && T::component(*o, "VehicleWay");
}

bool LaneGraph::isJunction(const std::string& path) const {
    const ObjectData* o = find(path);
    return o && T::component(*o, "VehicleWays");
}

// Compares addresses, not names, so siblings with equal names stay apart. A lane with a single
// node has it as both ends.
bool LaneGraph::isLaneEnd(const std::string& path) const {
    const Entry* e = entry(path);
    if (!e || !e->parent || !T::component(*e->parent, "VehiclePath") || !T::component(*e->data, "VehicleWay")) return false;
    const auto& kids = e->parent->children;
    return &kids.front() == e->data || &kids.back() == e->data;
}

// Each end is tested with its outward link only: way_before on the first child, way_next on the
// last. A middle node gives false whatever it links to.
bool LaneGraph::leadsTo(const std::string& node, const std::string& junction) const {
    const Entry* e = entry(node);
    if (!e || !e->parent) return false;
    const ComponentData* way = T::component(*e->data, "VehicleWay");
    if (!way) return false;
    const auto& kids = e->parent->children;
    return (&kids.front() == e->data && reference(T::field(*way, "way_before")) == junction) ||
           (&kids.back() == e->data && reference(T::field(*way, "way_next")) == junction);
}

std::vector<std::string> LaneGraph::exits(const std::string& junction) const {
    std::vector<std::string> out;
    const ObjectData* o = find(junction);
    const ComponentData* j = o ? T::component(*o, "VehicleWays") : nullptr;
    if (!j) return out;
    const int ways = waysOf(*j);
    // Fields count from way1. Unset ones are skipped, so the list can be shorter than `ways`.
    for (int k = 1; k <= ways; ++k) {
        const std::string to = reference(T::field(*j, "way" + std::to_string(k)));
        if (!to.empty()) out.push_back(to);
    }
    return out;
}

bool LaneGraph::listsExit(const std::string& junction, const std::string& node) const {
    const auto list = exits(junction);
    return std::find(list.begin(), list.end(), node) != list.end();
}

std::string LaneGraph::farJunction(const std::string& exit) const {
    const Entry* e = entry(exit);
    if (!e || !isLaneEnd(exit)) return "";
    const auto& kids = e->parent->children;
    // Entering at node "1" drives along way_next to the last node; entering at the last, back to "1".
    const bool atFirst = e->data->name == "1" || &kids.front() == e->data;
    // For a lane of nodes 1 to 5, entering at 1 reads way_next of 5, and entering at 5 reads
    // way_before of 1. The nodes between are not looked at.
    const ObjectData& far = atFirst ? kids.back() : kids.front();
    const ComponentData* way = T::component(far, "VehicleWay");
    if (!way) return "";
    const std::string to = reference(T::field(*way, atFirst ? "way_next" : "way_before"));
    return isJunction(to) ? to : "";
}

std::vector<std::pair<std::string, std::string>> LaneGraph::unreachable() const {
    std::vector<std::string> junctions;
    for (const auto& o : objects_)
        if (T::component(*o.data, "VehicleWays")) junctions.push_back(o.path);
    std::map<std::string, std::vector<std::string>> ahead, behind;
    for (const auto& j : junctions)
        for (const auto& e : exits(j))
            if (const std::string to = farJunction(e); !to.empty()) {
                ahead[j].push_back(to);
                behind[to].push_back(j);
            }
    // Collects what can be reached from one junction, itself included. The links are taken by
    // non-const reference because links[at] adds an empty list for a junction that has none.
    auto spread = [](const std::string& from, std::map<std::string, std::vector<std::string>>& links) {
        std::set<std::string> seen{from};
        std::vector<std::string> todo{from};
        while (!todo.empty()) {
            const std::string at = todo.back();
            todo.pop_back();
            for (const auto& n : links[at])
                if (seen.insert(n).second) todo.push_back(n);
        }
        return seen;
    };
    // Each network (the junctions linked either way) must be one: from its first junction a vehicle
    // reaches every other, and from every other it gets back.
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> placed;
    std::map<std::string, std::vector<std::string>> either;
    for (const auto& [j, list] : ahead)
        for (const auto& n : list) {
            either[j].push_back(n);
            either[n].push_back(j);
        }
    for (const auto& j : junctions) {
        if (placed.count(j)) continue;
        const auto network = spread(j, either);
        placed.insert(network.begin(), network.end());
        const auto forward = spread(j, ahead), back = spread(j, behind);
        // With links A to B, B to C and C to B, starting at A, B and C are both reported as never
        // getting back to A. A junction failing both tests gets the first reason only, and one
        // without links is a network of its own with nothing to report.
        for (const auto& other : junctions) {
            if (!network.count(other)) continue;
            if (!forward.count(other)) out.emplace_back(other, "no vehicle from " + j + " ever reaches this junction");
            else if (!back.count(other)) out.emplace_back(other, "a vehicle here never gets back to " + j);
        }
    }
    return out;
}

// A missing or non-numeric `ways` counts as 1. Fractions are cut, so 2.7 gives 2 and 0.5 gives 0;
// 9 gives 4, tested before the cast so that a huge number is never converted.
int LaneGraph::waysOf(const ComponentData& junction) {
    const Value* w = T::field(junction, "ways");
    const double n = w && w->kind == Value::Kind::Number ? w->number : 1.0;
    return n >= 4.0 ? 4 : n >= 1.0 ? static_cast<int>(n) : 0;
}

std::string LaneGraph::reference(const Value* v) {
    if (!v || (v->kind != Value::Kind::String && v->kind != Value::Kind::Ref)) return "";
    return v->text;
}

// The table is built on the first call and shared by later ones.
int LaneGraph::waypointsLayer() {
    static const LayerTable table;
    return table.index("Waypoints");
}

}  // namespace rideout
