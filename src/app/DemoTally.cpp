#include "app/DemoTally.hpp"

#include <algorithm>

namespace rideout {

namespace {

// A frame holds at most two physics steps of 0.02 s; more than that at the speed of either end
// of the frame, with some slack for a hit, is a jump rather than a ride.
constexpr float kFrameReach = 0.05f;  // s
constexpr float kSlack = 0.3f;        // m

}  // namespace

void DemoTally::add(const Sample& s) {
    if (!first_) {
        const float moved = glm::distance(s.position, last_.position);
        const float reach = std::max(s.velocity, last_.velocity) * kFrameReach + kSlack;
        if (moved <= reach) {
            trip_ += moved;
        } else if (s.repairs > repairJumps_) {
            ++repairJumps_;
        } else {
            ++respawns_;
        }
        if (s.crash && !last_.crash) ++crashes_;
    } else if (s.crash) {
        ++crashes_;
    }
    topSpeed_ = std::max(topSpeed_, s.shownSpeed);
    if (s.gear >= 1) gears_.insert(s.gear);
    else if (s.reversing) gears_.insert(-1);
    last_ = s;
    first_ = false;
}

std::string DemoTally::gearsUsed() const {
    std::string out;
    for (int g : gears_) {
        if (!out.empty()) out += ' ';
        out += g < 0 ? std::string("R") : std::to_string(g);
    }
    return out.empty() ? "none" : out;
}

void DemoTally::vehicles(const std::vector<std::uint64_t>& live) {
    std::unordered_set<std::uint64_t> now(live.begin(), live.end());
    for (std::uint64_t id : now)
        if (!live_.count(id)) ++spawned_;
    for (std::uint64_t id : live_)
        if (!now.count(id)) ++removed_;
    mostAlive_ = std::max(mostAlive_, static_cast<int>(now.size()));
    live_ = std::move(now);
}

}  // namespace rideout
