#pragma once
// A decoded picture in memory: rows top to bottom, four bytes (R, G, B, A) a pixel.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rideout {

struct ImageData {
    int width = 0;                      ///< pixels
    int height = 0;                     ///< pixels
    std::vector<std::uint8_t> pixels;   ///< width × height × 4 bytes, RGBA8, first row at the top

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    std::size_t byteSize() const { return pixels.size(); }
};

}  // namespace rideout
