#pragma once
// Change tests that compare values bit for bit, so that a -0 written over a 0 (or a NaN over a NaN
// of another payload) still counts as a change, and an unchanged value never does.
#include <cstdint>
#include <cstring>

namespace rideout::math {

template <typename V>
bool sameBits(const V& a, const V& b) {
    static_assert(sizeof(V) % sizeof(std::uint32_t) == 0);
    std::uint32_t x[sizeof(V) / sizeof(std::uint32_t)], y[sizeof(V) / sizeof(std::uint32_t)];
    std::memcpy(x, &a, sizeof(V));
    std::memcpy(y, &b, sizeof(V));
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < sizeof(V) / sizeof(std::uint32_t); ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}

}  // namespace rideout::math
