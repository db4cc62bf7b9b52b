#pragma once
// What a demo ride adds up to, sampled once a frame: the trip the motorcycle rode (its movement
// frame by frame, leaving out the jumps of a respawn or a repair), top speed, gears, crashes,
// respawns and the traffic that came and went.
#include <cstdint>
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace rideout {

class DemoTally {
public:
    struct Sample {
        glm::vec3 position{0.0f};  ///< m, the rigid body's pose of the last physics step
        float velocity = 0.0f;     ///< m/s, magnitude
        float shownSpeed = 0.0f;   ///< km/h as the speedometer shows it
        int gear = 0;              ///< BikeControl.currentGear: 0 reverse or neutral, 1..5 forward
        bool reversing = false;    ///< in gear 0 and rolling backwards
        bool crash = false;        ///< BikeControl.crash
        int repairs = 0;           ///< Repairs asked for so far: a jump after one is not a respawn
    };

    void add(const Sample& s);
    /// The ids of the live vehicles this frame.
    void vehicles(const std::vector<std::uint64_t>& live);

    double trip() const { return trip_; }
    float topSpeed() const { return topSpeed_; }
    /// "R 1 2 3" in that order; "none" before any gear was engaged.
    std::string gearsUsed() const;
    int crashes() const { return crashes_; }
    int respawns() const { return respawns_; }
    int repairJumps() const { return repairJumps_; }
    int vehiclesSpawned() const { return spawned_; }
    int vehiclesRemoved() const { return removed_; }
    /// The most vehicles alive in any one frame.
    int mostVehiclesAlive() const { return mostAlive_; }

private:
    bool first_ = true;
    Sample last_;
    double trip_ = 0.0;
    float topSpeed_ = 0.0f;
    std::set<int> gears_;  ///< −1 for reverse
    int crashes_ = 0;
    int respawns_ = 0;
    int repairJumps_ = 0;
    std::unordered_set<std::uint64_t> live_;
    int spawned_ = 0;
    int removed_ = 0;
    int mostAlive_ = 0;
};

}  // namespace rideout
