#include "platform/core/Random.hpp"

namespace rideout {

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Our own mapping instead of std::uniform_int_distribution, whose output differs between
    // standard libraries: the same seed must give the same ride everywhere.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do {
        draw = engine_();
    } while (draw >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

float Random::range(float min, float max) {
    // 24 random bits over [0, 2^24] inclusive of both ends.
    const std::uint64_t bits = engine_() % ((1ull << 24) + 1);
    const double u = static_cast<double>(bits) / static_cast<double>(1ull << 24);
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

}  // namespace rideout
