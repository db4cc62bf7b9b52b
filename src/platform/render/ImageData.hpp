#pragma once
// A decoded picture in memory: rows top to bottom, four bytes (R, G, B, A) a pixel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace rideout {

/// The bytes of a decoded picture: the decoder's own block, adopted as it is, so a large picture is
/// never held twice on its way from the decoder.
class PixelBuffer {
public:
    using Release = void (*)(void*);

    PixelBuffer() = default;
    /// Takes `size` bytes at `bytes`, which `release` frees.
    PixelBuffer(std::uint8_t* bytes, std::size_t size, Release release) : bytes_(bytes, release), size_(size) {}
    PixelBuffer(PixelBuffer&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_) { other.size_ = 0; }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        if (this == &other) return *this;
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
        other.size_ = 0;
        return *this;
    }

    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }

private:
    std::unique_ptr<std::uint8_t[], Release> bytes_{nullptr, nullptr};
    std::size_t size_ = 0;
};

struct ImageData {
    int width = 0;        ///< pixels
    int height = 0;       ///< pixels
    PixelBuffer pixels;   ///< width × height × 4 bytes, RGBA8, first row at the top

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    std::size_t byteSize() const { return pixels.size(); }
};

}  // namespace rideout
