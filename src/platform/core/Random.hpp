#pragma once
// The game's seedable generator. Integer draws are uniform over [min, max), float draws over
// [min, max]. Presentation draws from a generator of its own so that it never changes the ride.
#include <cstdint>
#include <random>

namespace rideout {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed) {
        seed_ = seed;
        engine_.seed(seed);
    }
    std::uint64_t seed() const { return seed_; }

    /// Uniform over [min, max); returns min when max <= min.
    int range(int min, int max);
    /// Uniform over [min, max]; either order.
    float range(float min, float max);
    /// Uniform over [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::uint64_t seed_ = 1;
    std::mt19937_64 engine_;
};

}  // namespace rideout
