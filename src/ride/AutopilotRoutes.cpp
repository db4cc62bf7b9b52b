/*
 * Flattens tagged street boxes into centre lines on the ground, joins those lines into a graph,
 * and finds the link nearest a given position. The constructor works in three passes that share
 * one list of stops per piece: crossings first, then the ends no crossing accounts for, then links
 * between neighbouring stops. Nodes are only appended, so the indices held by stops and links stay
 * valid. Lookups read the finished graph and change nothing.
 */
#include "ride/AutopilotRoutes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"

namespace rideout {

namespace {

constexpr float kMergeDistance = 2.0f;  // m: crossings closer than this are one junction
constexpr float kReach = 1.0f;          // m a crossing may lie past the half width it is allowed
constexpr float kMinLength = 1.0f;      // m: shorter pieces are slivers, not streets

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

std::vector<AutopilotRoutes::Piece> AutopilotRoutes::piecesIn(const Engine& engine) {
    std::vector<Piece> out;
    for (SceneObject* o : engine.findAllWithTag("street")) {
        const SceneObject* parent = o->parent();
        if (!parent || parent->name() != "Streets") continue;
        const BoxCollider* box = o->get<BoxCollider>();
        if (!box) continue;
        const Transform& t = o->transform();
        const glm::vec3 centre = t.toWorldPoint(box->center());
        const glm::vec3 alongX = t.toWorldVector({box->size().x, 0.0f, 0.0f});
        const glm::vec3 alongZ = t.toWorldVector({0.0f, 0.0f, box->size().z});
        // Dropping the height measures a sloping street by its length on the ground.
        const glm::vec2 x{alongX.x, alongX.z}, z{alongZ.x, alongZ.z};
        const bool longX = glm::length(x) > glm::length(z);
        const glm::vec2 length = longX ? x : z;
        if (glm::length(length) < kMinLength) continue;
        const glm::vec2 c{centre.x, centre.z};
        out.push_back({c - length * 0.5f, c + length * 0.5f, glm::length(longX ? z : x)});
    }
    return out;
}

// Returns the first node within the merge distance, or appends one. A merged node keeps its
// original position, so the result depends on the order of calls; only its width can grow.
int AutopilotRoutes::addNode(glm::vec2 at, float width) {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (glm::distance(nodes_[i].at, at) < kMergeDistance) {
            nodes_[i].width = std::max(nodes_[i].width, width);
            return static_cast<int>(i);
        }
    nodes_.push_back({at, width, {}});
    return static_cast<int>(nodes_.size()) - 1;
}

AutopilotRoutes::AutopilotRoutes(const std::vector<Piece>& pieces) {
    struct Stop {
        float along;
        int node;
    };
    std::vector<std::vector<Stop>> stops(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& a = pieces[i];
        const float la = glm::distance(a.from, a.to);
        if (la < kMinLength) continue;
        const glm::vec2 da = (a.to - a.from) / la;
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece& b = pieces[j];
            const float lb = glm::distance(b.from, b.to);
            if (lb < kMinLength) continue;
            const glm::vec2 db = (b.to - b.from) / lb;
            const float d = cross(da, db);
            // Both directions have unit length, so d is the sine of the angle between them: 0.5
            // rejects angles under 30 degrees and keeps the divisions below away from zero.
            if (std::fabs(d) < 0.5f) continue;  // parallel enough never to cross at a junction
            const glm::vec2 w = b.from - a.from;
            // Solves a.from + da * s = b.from + db * u. With a from (0,0) to (100,0), 10 wide, and
            // b from (50,5) to (50,60), 6 wide, s is 50 and u is -5; reachB is 6, so b still meets
            // a, at (50,0).
            const float s = cross(w, db) / d;  // along a
            const float u = cross(w, da) / d;  // along b
            const float reachA = b.width * 0.5f + kReach, reachB = a.width * 0.5f + kReach;
            if (s < -reachA || s > la + reachA || u < -reachB || u > lb + reachB) continue;
            const int n = addNode(a.from + da * s, std::max(a.width, b.width));
            // Clamping puts an overshooting crossing on the piece's end. In the example u becomes
            // 0; left at -5 it would miss b's end tolerance of 4 and add a false dead end.
            stops[i].push_back({std::clamp(s, 0.0f, la), n});
            stops[j].push_back({std::clamp(u, 0.0f, lb), n});
        }
    }
    // Ends that meet no crossing are dead ends; an end within half a width of a junction is the
    // junction's own stub.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const float l = glm::distance(p.from, p.to);
        if (l < kMinLength) continue;
        for (const float end : {0.0f, l}) {
            bool near = false;
            for (const Stop& s : stops[i])
                if (std::fabs(s.along - end) <= p.width * 0.5f + kReach) near = true;
            // The new stop counts when the far end is tested, so a piece no longer than the
            // tolerance gets one node at most from its ends.
            if (!near) stops[i].push_back({end, addNode(end == 0.0f ? p.from : p.to, p.width)});
        }
    }
    for (auto& list : stops) {
        std::sort(list.begin(), list.end(), [](const Stop& a, const Stop& b) { return a.along < b.along; });
        // Only consecutive stops are linked: stops at 0, 50 and 100 give 0-50 and 50-100, never
        // 0-100.
        for (std::size_t k = 1; k < list.size(); ++k) {
            const int a = list[k - 1].node, b = list[k].node;
            // Crossings merged into one node can follow each other here; a node must not link to
            // itself.
            if (a == b) continue;
            auto& la = nodes_[static_cast<std::size_t>(a)].links;
            // Links are added in pairs, so checking one side is enough.
            if (std::find(la.begin(), la.end(), b) != la.end()) continue;
            la.push_back(b);
            nodes_[static_cast<std::size_t>(b)].links.push_back(a);
        }
    }
}

// Empty when the graph has no links. On equal distances the link found first wins.
std::optional<AutopilotRoutes::Place> AutopilotRoutes::locate(glm::vec2 position, glm::vec2 heading) const {
    std::optional<Place> best;
    for (std::size_t a = 0; a < nodes_.size(); ++a)
        for (int b : nodes_[a].links) {
            if (static_cast<int>(a) > b) continue;  // each link once
            const glm::vec2 p = nodes_[a].at, q = node(b).at;
            const glm::vec2 pq = q - p;
            const float len2 = glm::dot(pq, pq);
            if (len2 <= 0.0f) continue;
            const float t = std::clamp(glm::dot(position - p, pq) / len2, 0.0f, 1.0f);
            const glm::vec2 on = p + pq * t;
            const float dist = glm::distance(position, on);
            if (best && dist >= best->distance) continue;
            // A heading square to the link, or zero, counts as ahead towards b.
            const bool ahead = glm::dot(pq, heading) >= 0.0f;
            best = Place{ahead ? static_cast<int>(a) : b, ahead ? b : static_cast<int>(a), on, dist};
        }
    return best;
}

}  // namespace rideout
