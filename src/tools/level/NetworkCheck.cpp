/*
 * Examines the traffic network of a scene and collects every fault it finds as a line of text, so
 * one run shows all the problems and not just the first. Each call to check() makes a Checker,
 * which indexes the objects in a LaneGraph and runs its passes over them. The first passes look at
 * each object by itself: its links, names, layer and trigger. The later ones measure geometry and
 * read the vehicle templates, because whether a junction works depends on how far to the side and
 * to the front a vehicle reaches. Those passes share the front reach found in the templates, so
 * their order matters. An empty result means that no pass found a fault.
 */
#include "tools/level/NetworkCheck.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>

#include "content/ObjectTreeReader.hpp"
#include "tools/level/LaneGraph.hpp"
#include "tools/level/TreeEdit.hpp"
#include "traffic/VehicleWay.hpp"
#include "traffic/WayFollower.hpp"

namespace rideout {
namespace {

using T = TreeEdit;

// %g drops trailing zeros and keeps six significant digits: 9.0 prints as "9" and 4.5 as "4.5". It
// also prints modes, counts and masks, so a large mask comes out in exponent form.
std::string metres(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The silent lookup: a missing component, a missing field and a value of the wrong kind all give
// the fallback. Checker::number() is the one that reports a wrong kind.
double numberOr(const ComponentData* c, const std::string& name, double fallback) {
    if (!c) return fallback;
    const Value* v = T::field(*c, name);
    return v && v->kind == Value::Kind::Number ? v->number : fallback;
}

// Takes null and returns null, so lookups can be chained without a test at each step. The result
// points into the record and lives no longer than it does.
const Value* recordField(const Value* record, const std::string& name) {
    if (!record || record->kind != Value::Kind::Record) return nullptr;
    for (const auto& [k, v] : record->fields)
        if (k == name) return &v;
    return nullptr;
}

class Checker {
public:
    Checker(const std::string& file, const std::string& contentDir, const std::vector<ObjectData>& roots)
        : file_(file), contentDir_(contentDir), graph_(roots) {}

    // radii() has to run before stopNodeSpawns(), which uses the front reach it gathers. The fault
    // list is moved out at the end, so a Checker is good for one run.
    std::vector<std::string> run() {
        root();
        for (const auto& o : graph_.objects()) object(o);
        radii();
        stopNodeSpawns();
        exitChoices();
        spawners();
        reachability();
        return std::move(faults_);
    }

private:
    void fault(const std::string& path, const std::string& reason) { faults_.push_back(file_ + ": " + path + ": " + reason); }

    void root() {
        const auto& roots = graph_.roots();
        const auto n = std::count_if(roots.begin(), roots.end(), [](const ObjectData& r) { return r.name == "AIContoller"; });
        // Returns here because the lookup below dereferences the root it finds. With several such
        // roots the check goes on with the one that find() gives.
        if (n == 0) return fault("(top level)", "no root object named \"AIContoller\" (the traffic root)");
        if (n > 1) fault("/AIContoller", "there are " + std::to_string(n) + " roots named \"AIContoller\"; vehicles find one");
        const ObjectData* r = graph_.find("/AIContoller");
        if (!T::component(*r, "AIContoller")) fault("/AIContoller", "the traffic root has no AIContoller (the registry)");
    }

    // A number field as it must be: absent (its default) or a number.
    double number(const std::string& path, const ComponentData& c, const std::string& field, double fallback) {
        const Value* v = T::field(c, field);
        if (v && v->kind != Value::Kind::Number) {
            fault(path, c.type + "." + field + " must be a number, not " + v->kindName());
            // The wrong kind is reported once and the default used from there on, so the range
            // checks that follow still have a sensible number.
            return fallback;
        }
        return v ? v->number : fallback;
    }

    // A reference field as it must be: set, and naming an object of the file.
    const LaneGraph::Entry* target(const std::string& path, const ComponentData& c, const std::string& field) {
        // Returns null in both failing cases with the fault already recorded, so callers just skip
        // and do not report it again.
        const std::string to = LaneGraph::reference(T::field(c, field));
        if (to.empty()) {
            fault(path, c.type + "." + field + " is not set");
            return nullptr;
        }
        const LaneGraph::Entry* e = graph_.entry(to);
        if (!e) fault(path, c.type + "." + field + " names " + to + ", which is not in the file");
        return e;
    }

    // The shared rules for whatever a spawner has to find by a sphere search, lane nodes and
    // parked-car spots alike: a place under the traffic root, a small trigger collider and the
    // right layer.
    void trigger(const LaneGraph::Entry& o, const char* what) {
        if (o.path.rfind("/AIContoller/", 0) != 0) fault(o.path, std::string(what) + " is not under the traffic root /AIContoller");
        const ComponentData* sphere = T::component(*o.data, "SphereCollider");
        const ComponentData* box = T::component(*o.data, "BoxCollider");
        const ComponentData* capsule = T::component(*o.data, "CapsuleCollider");
        // One collider is judged: the sphere if there is one, else the box, else the capsule.
        const ComponentData* c = sphere ? sphere : box ? box : capsule;
        if (!c) return fault(o.path, std::string(what) + " has no collider of its own, so the spawner cannot find it");
        const Value* t = T::field(*c, "trigger");
        if (!t || !t->boolean) fault(o.path, "its " + c->type + " is not a trigger, so vehicles would hit it");
        // The size limit applies to spheres only. An unset radius counts as 0.5 m, and exactly 1 m
        // still passes.
        if (sphere && numberOr(sphere, "radius", 0.5) > 1.0)
            fault(o.path, "its trigger sphere of " + metres(numberOr(sphere, "radius", 0.5)) + " m is larger than 1 m");
        // The counterpart of spawners(), which checks that the mask on the motorcycles includes
        // this same layer.
        if (o.data->layer != LaneGraph::waypointsLayer())
            fault(o.path, "is on layer " + std::to_string(o.data->layer) +
                              ", not \"Waypoints\" (the spawner's PointMask)");
    }

    // The tests are independent, so an object that carries several of these components is checked
    // for each of them.
    void object(const LaneGraph::Entry& o) {
        if (const ComponentData* lane = T::component(*o.data, "VehiclePath")) laneObject(o, *lane);
        if (const ComponentData* node = T::component(*o.data, "VehicleWay")) nodeObject(o, *node);
        if (T::component(*o.data, "VehicleParked")) trigger(o, "a parked-car spot");
        if (const ComponentData* j = T::component(*o.data, "VehicleWays")) junctionObject(o, *j);
        if (const ComponentData* light = T::component(*o.data, "TrafficLight")) {
            // target() reports a link that is unset or names nothing; the node test runs only on a
            // link that resolved, so one mistake gives one fault.
            if (const auto* way = target(o.path, *light, "Way"); way && !graph_.isNode(way->path))
                fault(o.path, "TrafficLight.Way names " + way->path + ", which is not a lane node");
        }
    }

    // Checks a lane as a chain, taking its children in file order. In a lane of three, node "2"
    // must have way_before on "1" and way_next on "3", while the outer links of "1" and "3" must
    // lead to junctions.
    void laneObject(const LaneGraph::Entry& o, const ComponentData&) {
        if (o.path.rfind("/AIContoller/", 0) != 0) fault(o.path, "a lane is not under the traffic root /AIContoller");
        const auto& kids = o.data->children;
        if (kids.empty()) return fault(o.path, "the lane has no nodes");
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const std::string path = o.path + "/" + kids[i].name;
            const std::string wanted = std::to_string(i + 1);
            if (kids[i].name != wanted)
                fault(path, "node " + wanted + " of its lane is named \"" + kids[i].name + "\"; it must be \"" + wanted + "\"");
            const ComponentData* node = T::component(kids[i], "VehicleWay");
            if (!node) {
                fault(path, "a child of a lane has no VehicleWay");
                // Without the component there are no links to compare, so only the next child can
                // tell more.
                continue;
            }
            const std::string next = LaneGraph::reference(T::field(*node, "way_next"));
            const std::string before = LaneGraph::reference(T::field(*node, "way_before"));
            // Unset links are passed over here, and so are outer links that name no object,
            // because nodeObject() already reports both through target().
            if (i + 1 < kids.size()) {
                const std::string want = o.path + "/" + kids[i + 1].name;
                if (!next.empty() && next != want) fault(path, "VehicleWay.way_next names " + next + "; it must be the next node " + want);
            } else if (!next.empty() && graph_.entry(next) && !graph_.isJunction(next)) {
                fault(path, "the lane's last node must lead to a junction, but way_next names " + next);
            }
            if (i > 0) {
                const std::string want = o.path + "/" + kids[i - 1].name;
                if (!before.empty() && before != want)
                    fault(path, "VehicleWay.way_before names " + before + "; it must be the node before, " + want);
            } else if (!before.empty() && graph_.entry(before) && !graph_.isJunction(before)) {
                fault(path, "the lane's first node must lead to a junction, but way_before names " + before);
            }
        }
    }

    // Checks a node by itself and against the junctions it leads to. Together with
    // junctionObject(), which looks from the other side, it makes links and exits agree in both
    // directions: a lane end names the junction and the junction names that lane end.
    void nodeObject(const LaneGraph::Entry& o, const ComponentData& node) {
        if (!o.parent || !T::component(*o.parent, "VehiclePath")) fault(o.path, "a lane node must be a child of a lane (VehiclePath)");
        target(o.path, node, "way_next");
        target(o.path, node, "way_before");
        const double mode = number(o.path, node, "mode", 0);
        if (mode != 0 && mode != 1 && mode != 2)
            fault(o.path, "VehicleWay.mode " + metres(mode) + " is not a lane mode (0, 1 or 2)");
        trigger(o, "a lane node");
        passes(o, node);
        // A lane end that leads to a junction is an entry only if that junction lists it.
        for (const char* field : {"way_next", "way_before"}) {
            const std::string to = LaneGraph::reference(T::field(node, field));
            // Links to neighbouring nodes end here; laneObject() checks those.
            if (!graph_.isJunction(to)) continue;
            if (!graph_.listsExit(to, o.path))
                fault(o.path, std::string("leads to junction ") + to +
                                  ", which does not list it among its exits, so no vehicle ever enters here");
        }
    }

    // A vehicle heading for a junction along the lane's last stretch, keeping its side offset, must
    // come within the junction's radius, or it never arrives.
    void passes(const LaneGraph::Entry& o, const ComponentData& node) {
        // A lane of a single node has no last stretch, so there is no direction to measure along.
        if (!o.parent || o.parent->children.size() < 2) return;
        const auto& kids = o.parent->children;
        // The lane's path with its closing slash, so that a node name can be appended:
        // "/AIContoller/A/3" gives "/AIContoller/A/".
        const std::string lane = o.path.substr(0, o.path.rfind('/') + 1);
        // The way into the junction: from node 2 to the first node, from node N-1 to the last.
        for (const auto& [field, end, neighbour] : {std::tuple{"way_before", &kids.front(), &kids[1]},
                                                    std::tuple{"way_next", &kids.back(), &kids[kids.size() - 2]}}) {
            // Compares addresses, not names: the entry points at the very object in its parent's
            // child list. Nodes in the middle of the lane match neither end and are not measured.
            if (end != o.data) continue;
            const std::string to = LaneGraph::reference(T::field(node, field));
            const LaneGraph::Entry* j = graph_.entry(to);
            const LaneGraph::Entry* n = graph_.entry(lane + neighbour->name);
            if (!j || !n || !T::component(*j->data, "VehicleWays")) continue;
            const glm::vec3 along = o.position() - n->position();
            // Two nodes on the same spot give no direction, and normalising a zero vector would
            // spread NaN through the test.
            if (glm::length(along) < 1e-3f) continue;
            const glm::vec3 d = glm::normalize(along), v = j->position() - o.position();
            // Removes from the line to the junction its part along the direction of travel; what
            // is left is how far the lane passes to the side. For travel along +x and a junction
            // at (7, 0, 3) from the node, the part along is 7 and the distance 3 m.
            const float off = glm::length(v - d * glm::dot(v, d));
            const double radius = numberOr(T::component(*j->data, "VehicleWays"), "stopDistance", 4.0);
            // Adds the whole side offset, as if it pointed away from the junction, the worst case.
            // A lane 3 m off with a 5 m offset passes at 8 m, inside a radius of 9 m; one 4 m off
            // only touches the radius, which already counts as a miss.
            if (off + maxSide() >= radius)
                fault(o.path, "a vehicle keeping its side offset passes junction " + to + " " + metres(off + maxSide()) +
                                  " m away, outside its stopDistance " + metres(radius) + " m");
        }
    }

    void junctionObject(const LaneGraph::Entry& o, const ComponentData& j) {
        const double ways = number(o.path, j, "ways", 1);
        // The comparison with the rounded value refuses fractions such as 2.5, which lie within
        // the range.
        if (ways < 1 || ways > 4 || std::floor(ways) != ways)
            fault(o.path, "VehicleWays.ways is " + metres(ways) + "; it must be 1 to 4");
        // All four slots are looked at, whatever `ways` says. With `ways` at 3, way4 may stay
        // empty, but if it is set it has to be as correct as the others.
        for (int k = 1; k <= 4; ++k) {
            const std::string field = "way" + std::to_string(k);
            const std::string to = LaneGraph::reference(T::field(j, field));
            if (to.empty()) {
                if (k <= ways) fault(o.path, "VehicleWays." + field + " is not set, but ways is " + metres(ways));
                continue;
            }
            const auto* e = target(o.path, j, field);
            if (!e) continue;
            if (!graph_.isLaneEnd(to)) {
                fault(o.path, "VehicleWays." + field + " names " + to + ", which is not the first or last node of a lane");
                continue;
            }
            // Being the end of some lane is not enough: the link at that end must name this
            // junction, or vehicles could leave through the exit but never arrive by it.
            if (!graph_.leadsTo(to, o.path))
                fault(o.path, "VehicleWays." + field + " names " + to + ", whose link at that end does not lead back here");
            const double mode = number(o.path, j, field + "Mode", 1);
            if (mode != 1 && mode != 2) fault(o.path, "VehicleWays." + field + "Mode " + metres(mode) + " is not 1 (side) or 2 (centre)");
        }
        for (int g = 1; g <= 3; ++g) {
            const std::string field = "TrafficWays" + std::to_string(g);
            const Value* list = T::field(j, field);
            // Signal groups are optional, so a missing list is no fault. Within a list each entry
            // must name a lane node.
            if (!list || list->kind != Value::Kind::Array) continue;
            for (std::size_t i = 0; i < list->items.size(); ++i) {
                const std::string to = LaneGraph::reference(&list->items[i]);
                if (!graph_.isNode(to))
                    fault(o.path, "VehicleWays." + field + "[" + std::to_string(i) + "] names " + (to.empty() ? "nothing" : to) +
                                      ", which is not a lane node");
            }
        }
        const double radius = number(o.path, j, "stopDistance", 4.0);
        // An unset stopDistance counts as 4 m, which is already less than a 5 m side offset.
        // radii() holds the templates' nextPointDistance to the same margin.
        if (radius <= maxSide() + NetworkCheck::kArrivalMargin)
            fault(o.path, "VehicleWays.stopDistance " + metres(radius) + " m does not exceed the largest side offset " +
                              metres(maxSide()) + " m by " + metres(NetworkCheck::kArrivalMargin) +
                              " m, so a vehicle keeping to its side may never arrive");
    }

    // Read from the registry on the traffic root, so the checks follow the offset the scene really
    // sets. If any step of the lookup fails, 5 m is used.
    double maxSide() const {
        const ObjectData* r = graph_.find("/AIContoller");
        const ComponentData* reg = r ? T::component(*r, "AIContoller") : nullptr;
        const Value* v = recordField(reg ? T::field(*reg, "AIVehicle") : nullptr, "maxSideLength");
        return v && v->kind == Value::Kind::Number ? v->number : 5.0;
    }

    // The templates' node radius: every vehicle that follows lanes keeps its side offset.
    void radii() {
        const ObjectData* r = graph_.find("/AIContoller");
        const ComponentData* reg = r ? T::component(*r, "AIContoller") : nullptr;
        const Value* list = recordField(reg ? T::field(*reg, "AIVehicle") : nullptr, "AIVehicleTemplates");
        // No list means no templates to measure, and the front reach stays 0.
        if (!list || list->kind != Value::Kind::Array) return;
        for (const auto& item : list->items) {
            const std::string ref = LaneGraph::reference(&item);
            if (ref.rfind("template:", 0) != 0) continue;
            // 9 is the length of "template:".
            const std::string name = ref.substr(9);
            // The name becomes part of a file path below, so a separator or a leading dot is
            // refused: "template:a/b" is reported and never read.
            if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
                fault("/AIContoller", "AIContoller.AIVehicle.AIVehicleTemplates: \"" + ref + "\" is not a template name");
                continue;
            }
            std::string error;
            const auto tree = ObjectTreeReader::read(contentDir_ + "/templates/" + name + ".json", error);
            if (!tree) {
                fault("/AIContoller", "AIContoller.AIVehicle.AIVehicleTemplates: " + error);
                continue;
            }
            // Visits the object and then its children, since the driving component may sit below
            // the template's root. It is a std::function because the lambda has to call itself.
            std::function<void(const ObjectData&)> walk = [&](const ObjectData& o) {
                for (const char* owner : {"AIVehicle", "CarController", "BikeController"})
                    if (const ComponentData* c = T::component(o, owner)) {
                        // Keeps the longest reach over all the templates, since the vehicle that
                        // sticks out furthest starts closest to the junction.
                        frontReach_ = std::max(frontReach_, frontSensorReach(o, *c));
                        const double radius = numberOr(c, "nextPointDistance", 5.0);
                        if (radius <= maxSide() + NetworkCheck::kArrivalMargin)
                            fault("/AIContoller", ref + ": " + owner + ".nextPointDistance " + metres(radius) +
                                                      " m does not exceed the largest side offset " + metres(maxSide()) +
                                                      " m by " + metres(NetworkCheck::kArrivalMargin) + " m");
                    }
                for (const auto& c : o.children) walk(c);
            };
            for (const auto& o : *tree) walk(o);
        }
    }

    // How far ahead of the vehicle's origin its front sensor (`hitFront`, "./Child") stands.
    static float frontSensorReach(const ObjectData& owner, const ComponentData& c) {
        // Understands only a reference of the form "./Child" to a direct child, and gives 0 for
        // anything else. The distance is taken on the ground plane: a sensor at (0, 0.6, 2.1)
        // reaches 2.1 m.
        std::string ref = LaneGraph::reference(T::field(c, "hitFront"));
        if (ref.rfind("./", 0) != 0) return 0.0f;
        ref = ref.substr(2);
        for (const auto& child : owner.children)
            if (child.name == ref) return glm::length(glm::vec2(child.position.x, child.position.z));
        return 0.0f;
    }

    // A vehicle spawned at a stop node faces one of its links at random, 5 m to the side of the
    // node. Facing the junction from inside its radius, it has arrived there before the stop test
    // ever sees the node: it crosses on red.
    void stopNodeSpawns() {
        for (const auto& o : graph_.objects()) {
            const ComponentData* j = T::component(*o.data, "VehicleWays");
            if (!j) continue;
            const double radius = numberOr(j, "stopDistance", 4.0);
            for (int g = 1; g <= 3; ++g) {
                const Value* list = T::field(*j, "TrafficWays" + std::to_string(g));
                if (!list || list->kind != Value::Kind::Array) continue;
                for (const auto& item : list->items) {
                    const std::string node = LaneGraph::reference(&item);
                    const LaneGraph::Entry* n = graph_.entry(node);
                    // A node that does not link to this junction cannot send a vehicle facing it,
                    // so it is left out. Links that name nothing are reported elsewhere.
                    if (!n || !graph_.leadsTo(node, o.path)) continue;
                    glm::vec3 facing = o.position() - n->position();
                    facing.y = 0.0f;
                    if (glm::length(facing) < 1e-3f) continue;
                    facing = glm::normalize(facing);
                    // The facing direction turned a quarter to the right on the ground plane:
                    // facing +z (0, 0, 1) gives +x (1, 0, 0).
                    const glm::vec3 right{facing.z, 0.0f, -facing.x};
                    const glm::vec3 front = n->position() + right * VehicleWay::kSideShift + facing * frontReach_;
                    const float start = glm::distance(front, o.position());
                    // With a 5 m side shift and a reach of 2 m, a node 8 m from the junction puts
                    // the sensor 6 m short of it and 5 m aside, about 7.8 m away and inside a 9 m
                    // radius. From 10 m it is about 9.4 m, which passes. The rounding to
                    // centimetres below affects the message only.
                    if (start < radius)
                        fault(node, "a vehicle spawned at this stop node facing junction " + o.path + " starts " +
                                        metres(std::round(start * 100.0f) / 100.0f) + " m from it, within its stopDistance " +
                                        metres(radius) + " m, so it crosses without stopping for a red light");
                }
            }
        }
    }

    // At a junction of two ways or more a vehicle draws among the exits, refusing the one it came
    // by and those more than the follower's reach to its left; with none left, the last of its draws
    // stands, often the way back. Measured for a vehicle keeping the largest side offset.
    void exitChoices() {
        for (const auto& o : graph_.objects()) {
            const ComponentData* j = T::component(*o.data, "VehicleWays");
            if (!j || LaneGraph::waysOf(*j) < 2) continue;
            // Holds only the exits that resolve to an object; junctionObject() has reported the
            // others.
            std::vector<const LaneGraph::Entry*> exits;
            for (int k = 1; k <= LaneGraph::waysOf(*j); ++k)
                if (const LaneGraph::Entry* e = graph_.entry(LaneGraph::reference(T::field(*j, "way" + std::to_string(k)))))
                    exits.push_back(e);
            for (const LaneGraph::Entry* from : exits) {
                // A vehicle can arrive only by an end that leads here.
                if (!graph_.leadsTo(from->path, o.path)) continue;
                const auto& kids = from->parent->children;
                if (kids.size() < 2) continue;
                // The node next to the end, which gives the direction of arrival: the second node
                // if the vehicle comes out at the lane's first, otherwise the last but one.
                const ObjectData& neighbour = &kids.front() == from->data ? kids[1] : kids[kids.size() - 2];
                const LaneGraph::Entry* n = graph_.entry(from->path.substr(0, from->path.rfind('/') + 1) + neighbour.name);
                if (!n) continue;
                glm::vec3 d = from->position() - n->position();
                d.y = 0.0f;
                if (glm::length(d) < 1e-3f) continue;
                d = glm::normalize(d);
                const glm::vec3 right{d.z, 0.0f, -d.x};
                const glm::vec3 at = from->position() + right * static_cast<float>(maxSide());
                // Negative means that no other exit has been seen. An exit to the right also
                // measures negative, but it sets `taken` as well, so the message that reads this
                // value is then not used.
                float nearest = -1.0f;
                bool taken = false;
                for (const LaneGraph::Entry* to : exits) {
                    if (to == from) continue;
                    // How far the exit lies to the left of the vehicle. Arriving along +z at an
                    // end node at the origin with a 5 m offset, the vehicle is at x = 5: an exit
                    // at x = -2 is 7 m to its left, within the follower's 10 m reach, and one at x
                    // = -12 is 17 m away, beyond it. Exits ahead or to the right measure small or
                    // negative and so pass.
                    const float left = glm::dot(-right, to->position() - at);
                    taken = taken || left < WayFollower::kLeftReach;
                    nearest = nearest < 0.0f ? left : std::min(nearest, left);
                }
                // One exit within reach is enough for this arrival; the fault is raised only when
                // every other exit is too far to the left or there is none.
                if (!taken)
                    fault(o.path, "a vehicle arriving from " + from->path + " takes none of its exits: " +
                                      (nearest < 0.0f ? std::string("there is no other")
                                                      : "the nearest lies " + metres(std::round(nearest * 100.0f) / 100.0f) +
                                                            " m to its left, beyond the " + metres(WayFollower::kLeftReach) +
                                                            " m a vehicle turns") +
                                      ", so it may go back the way it came");
            }
        }
    }

    // The spawner rides on the motorcycles: its sphere search must see the nodes' layer.
    void spawners() {
        for (const auto& r : graph_.roots()) {
            const ComponentData* gm = T::component(r, "GameManager");
            const Value* list = gm ? T::field(*gm, "carTemplates") : nullptr;
            if (!list || list->kind != Value::Kind::Array) continue;
            for (const auto& item : list->items) {
                const std::string ref = LaneGraph::reference(&item);
                // Entries that are not plain template names are skipped without a fault, since
                // this pass is only about the spawner's mask.
                if (ref.rfind("template:", 0) != 0 || ref.find_first_of("/\\", 9) != std::string::npos) continue;
                std::string error;
                const auto tree = ObjectTreeReader::read(contentDir_ + "/templates/" + ref.substr(9) + ".json", error);
                if (!tree) continue;  // the loader reports a missing template
                std::function<void(const ObjectData&)> walk = [&](const ObjectData& o) {
                    if (const ComponentData* c = T::component(o, "CreateAIVehicle")) {
                        // An unset mask reads as -1, which stands for all layers.
                        const double mask = numberOr(c, "PointMask", -1.0);
                        // Negative masks are replaced by 32 set bits first, because converting a
                        // negative double to an unsigned type is undefined. The layer is then
                        // tested as a bit number: a mask of 8 has only bit 3 set and sees layer 3
                        // alone.
                        const auto bits = static_cast<unsigned long long>(mask < 0 ? 0xffffffffu : mask);
                        if (!(bits & (1ull << LaneGraph::waypointsLayer())))
                            fault("/" + r.name, ref + ": CreateAIVehicle.PointMask " + metres(mask) +
                                                    " leaves out the layer \"Waypoints\", so its spawner finds no node");
                    }
                    for (const auto& c : o.children) walk(c);
                };
                for (const auto& o : *tree) walk(o);
            }
        }
    }

    void reachability() {
        // LaneGraph does the search and words the reason; each junction it returns becomes one
        // fault line.
        for (const auto& [junction, reason] : graph_.unreachable()) fault(junction, reason);
    }

    // References, not copies: both strings must outlive the Checker. check() keeps to this by
    // passing its own members to a temporary.
    const std::string& file_;
    const std::string& contentDir_;
    LaneGraph graph_;
    std::vector<std::string> faults_;
    // Filled by radii(). While it is 0, stopNodeSpawns() measures from the vehicle's origin.
    float frontReach_ = 0.0f;  ///< m, the registry templates' front sensors ahead of their origins
};

}  // namespace

NetworkCheck::NetworkCheck(std::string file, std::string contentDir)
    : file_(std::move(file)), contentDir_(std::move(contentDir)) {}

// A new Checker for each call, so no faults carry over and the same object can check several
// scenes.
std::vector<std::string> NetworkCheck::check(const std::vector<ObjectData>& roots) const {
    return Checker(file_, contentDir_, roots).run();
}

}  // namespace rideout
