/*
 * Works in a fixed order: it records the path of every object, renames children by place and adds
 * missing components, records the paths again, rewrites field text that held an old path, and last
 * sets the links between lane nodes. Both path maps are keyed by object address, so nothing
 * between the two recordings may add, remove or move an object. Links come last because they are
 * built from the final names. Renames, added components and new links go into one shared list of
 * changes, while rewritten references are not listed.
 */
#include "tools/level/NetworkFix.hpp"

#include <map>

#include "tools/level/LaneGraph.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;

// A root's parent is the empty string, so paths start with a slash: node "1" under root "A" is
// "/A/1".
void paths(std::vector<ObjectData>& list, const std::string& parent, std::map<const ObjectData*, std::string>& out) {
    for (auto& o : list) {
        const std::string path = parent + "/" + o.name;
        out[&o] = path;
        paths(o.children, path, out);
    }
}

// Replaces text only when the whole of it equals an old path, and looks each value up once, so a
// path just rewritten is not moved again. Arrays and nested fields are followed to any depth.
void retarget(Value& v, const std::map<std::string, std::string>& moved) {
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Ref) {
        if (const auto it = moved.find(v.text); it != moved.end()) v.text = it->second;
    }
    for (auto& i : v.items) retarget(i, moved);
    for (auto& [k, f] : v.fields) retarget(f, moved);
}

void retarget(std::vector<ObjectData>& list, const std::map<std::string, std::string>& moved) {
    for (auto& o : list) {
        for (auto& c : o.components)
            for (auto& f : c.fields) retarget(f.value, moved);
        retarget(o.children, moved);
    }
}

void rename(ObjectData& o, const std::string& name, const std::string& where, std::vector<std::string>& changes) {
    if (o.name == name) return;
    // Logged before the assignment, while the old name is still there to report.
    changes.push_back(where + "/" + o.name + ": renamed \"" + name + "\"");
    o.name = name;
}

// Names the children of groups and lanes, and adds the missing VehicleWays.
void names(std::vector<ObjectData>& list, const std::string& parent, std::vector<std::string>& changes) {
    for (auto& o : list) {
        const std::string path = parent + "/" + o.name;
        const bool lane = T::component(o, "VehiclePath") != nullptr;
        // Both flags start true only if there are children, and one child without the component
        // clears them: three lanes and a lamp post keep their names.
        bool lanes = !o.children.empty(), junctions = !o.children.empty();
        for (const auto& c : o.children) {
            lanes = lanes && T::component(c, "VehiclePath");
            junctions = junctions && T::component(c, "VehicleWays");
        }
        for (std::size_t i = 0; i < o.children.size(); ++i) {
            ObjectData& c = o.children[i];
            const std::string place = std::to_string(i + 1);
            if (lane) {
                if (!T::component(c, "VehicleWay")) {
                    changes.push_back(path + "/" + c.name + ": given a VehicleWay");
                    T::add(c, "VehicleWay");
                    // A bare new node also needs the trigger the spawner finds it by.
                    if (!T::component(c, "SphereCollider") && !T::component(c, "BoxCollider") &&
                        !T::component(c, "CapsuleCollider")) {
                        changes.push_back(path + "/" + c.name + ": given a 0.5 m trigger on layer \"Waypoints\"");
                        T::add(c, "SphereCollider", {{"trigger", T::flag(true)}, {"radius", T::number(0.5)}});
                        c.layer = LaneGraph::waypointsLayer();
                    }
                }
                rename(c, place, path, changes);
            } else if (lanes) {
                rename(c, "Path-" + place, path, changes);
            } else if (junctions) {
                rename(c, "Way-" + place, path, changes);
            }
        }
        // Children are visited after their own rename, so deeper paths in the log already carry
        // the new names of their ancestors.
        names(o.children, path, changes);
    }
}

void links(std::vector<ObjectData>& list, const std::string& parent, std::vector<std::string>& changes) {
    for (auto& o : list) {
        const std::string path = parent + "/" + o.name;
        if (T::component(o, "VehiclePath")) {
            auto& kids = o.children;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                // Not null here, because names() has given every child of a lane a VehicleWay;
                // links() must therefore run after it.
                ComponentData* way = T::component(kids[i], "VehicleWay");
                auto link = [&](const char* field, const ObjectData& to) {
                    const std::string want = path + "/" + to.name;
                    const Value* v = T::field(*way, field);
                    // A link that is already right is left alone, so a second run over the same
                    // scene reports no links.
                    if (v && (v->kind == Value::Kind::String || v->kind == Value::Kind::Ref) && v->text == want) return;
                    changes.push_back(path + "/" + kids[i].name + ": VehicleWay." + field + " := " + want);
                    T::set(*way, field, T::text(want));
                };
                if (i + 1 < kids.size()) link("way_next", kids[i + 1]);
                if (i > 0) link("way_before", kids[i - 1]);
            }
        }
        links(o.children, path, changes);
    }
}

}  // namespace

std::vector<std::string> NetworkFix::fix(std::vector<ObjectData>& roots) {
    std::vector<std::string> changes;
    std::map<const ObjectData*, std::string> before, after;
    paths(roots, "", before);
    names(roots, "", changes);
    paths(roots, "", after);
    // One pass over the old paths, so names that trade places (2 and 1) move correctly.
    std::map<std::string, std::string> moved;
    // Objects below a renamed one are included, since their path changed too: when "/G/B" becomes
    // "/G/Path-2", "/G/B/1" maps to "/G/Path-2/1".
    for (const auto& [o, was] : before)
        if (after[o] != was) moved.emplace(was, after[o]);
    if (!moved.empty()) retarget(roots, moved);
    links(roots, "", changes);
    return changes;
}

}  // namespace rideout
