#pragma once
// A scene's objects by path, with what the lane network tools ask of them: which objects are lane
// nodes, lane ends and junctions, what a junction lists as its exits, and which junctions a vehicle
// can reach from which.
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class LaneGraph {
public:
    struct Entry {
        std::string path;
        const ObjectData* data;
        const ObjectData* parent;  ///< nullptr for a root
        glm::mat4 world;           ///< the object's pose in the scene, as the transforms compose
        glm::vec3 position() const { return glm::vec3(world[3]); }
    };

    explicit LaneGraph(const std::vector<ObjectData>& roots);

    const std::vector<ObjectData>& roots() const { return roots_; }
    /// Every object, in file order.
    const std::vector<Entry>& objects() const { return objects_; }
    const Entry* entry(const std::string& path) const;
    const ObjectData* find(const std::string& path) const;

    bool isNode(const std::string& path) const;
    bool isJunction(const std::string& path) const;
    /// The first or the last child of a lane.
    bool isLaneEnd(const std::string& path) const;
    /// Whether lane end `node` links to `junction` at its end of the lane.
    bool leadsTo(const std::string& node, const std::string& junction) const;
    /// Whether `junction` lists `node` among its first `ways` exits.
    bool listsExit(const std::string& junction, const std::string& node) const;
    /// The junction a vehicle entering the lane at end node `exit` arrives at; "" when there is none.
    std::string farJunction(const std::string& exit) const;
    /// Junctions some vehicle of their network cannot get to, or cannot leave for the rest of it,
    /// each with the reason.
    std::vector<std::pair<std::string, std::string>> unreachable() const;

    /// The exits a junction uses: its `ways`, held to 0…4.
    static int waysOf(const ComponentData& junction);
    /// The path a reference value holds ("" when unset).
    static std::string reference(const Value* v);
    static int waypointsLayer();

private:
    void index(const ObjectData& o, const std::string& path, const ObjectData* parent, const glm::mat4& parentWorld);
    std::vector<std::string> exits(const std::string& junction) const;

    const std::vector<ObjectData>& roots_;
    std::vector<Entry> objects_;
    std::map<std::string, std::size_t> byPath_;
};

}  // namespace rideout
