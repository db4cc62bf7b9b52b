#pragma once
// The streets the autopilot rides, as a graph on the ground (x, z): a node where centre lines
// cross (a junction) or where a street ends without meeting another (a dead end), and a link along
// a centre line between neighbouring nodes. Built from straight street pieces; a piece that stops
// at the kerb of a crossing street still meets it, since its line is followed half that street's
// width past its end.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace rideout {

class Engine;

class AutopilotRoutes {
public:
    /// A straight piece of street: its centre line from end to end, and its width kerb to kerb.
    struct Piece {
        glm::vec2 from{0.0f}, to{0.0f};  ///< m, world x and z
        float width = 0.0f;              ///< m
    };
    struct Node {
        glm::vec2 at{0.0f};      ///< m, world x and z
        float width = 0.0f;      ///< m, the widest street through it
        std::vector<int> links;  ///< neighbouring nodes
    };
    /// The nearest place on a link, oriented so that `to` lies ahead of the heading asked about.
    struct Place {
        int from = -1, to = -1;
        glm::vec2 point{0.0f};  ///< nearest point on the centre line
        float distance = 0.0f;  ///< m from the position asked about
    };

    AutopilotRoutes() = default;
    explicit AutopilotRoutes(const std::vector<Piece>& pieces);

    /// The street pieces of the active scene: objects tagged "street" under an object named
    /// "Streets", each with a box collider whose longer side on the ground is the street's length.
    /// (Other objects tagged "street", such as pavements and the ground, are surfaces, not streets.)
    static std::vector<Piece> piecesIn(const Engine& engine);

    bool empty() const { return nodes_.empty(); }
    const std::vector<Node>& nodes() const { return nodes_; }
    const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    bool isDeadEnd(int index) const { return node(index).links.size() < 2; }
    std::optional<Place> locate(glm::vec2 position, glm::vec2 heading) const;

private:
    int addNode(glm::vec2 at, float width);

    std::vector<Node> nodes_;
};

}  // namespace rideout
