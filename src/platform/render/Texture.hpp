#pragma once
// A picture in memory, RGBA8, first row at the top. The desktop uploads it and re-uploads it when
// `revision()` changes; headless nothing reads the pixels.
#include <atomic>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/ImageData.hpp"

namespace rideout {

class Texture {
public:
    static constexpr const char* kAssetKind = "texture";

    Texture() = default;
    /// A texture of `width` × `height` pixels filled with `fill`.
    Texture(std::string name, int width, int height, glm::vec4 fill = glm::vec4(1.0f));
    /// Takes a decoded image (a downloaded promotion picture).
    Texture(std::string name, const ImageData& image);
    /// A `width` × `height` texture painted the first time anything reads or writes its pixels (a
    /// picture nothing draws, as in a headless run, is never painted). `make` runs once, on any
    /// thread, and returns width × height × 4 bytes; any other count leaves the texture clear.
    using Maker = std::function<std::vector<std::uint8_t>()>;
    Texture(std::string name, int width, int height, Maker make);

    const std::string& assetName() const { return name_; }
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// width × height × 4 bytes.
    const std::vector<std::uint8_t>& pixels() const;
    /// Whether the pixels have been painted yet.
    bool made() const;

    glm::vec4 pixel(int x, int y) const;  ///< 0..1 per channel; transparent black outside
    void setPixel(int x, int y, const glm::vec4& colour);  ///< ignored outside
    /// Replaces every pixel; `pixels` must hold width × height × 4 bytes, or nothing changes.
    bool setPixels(int width, int height, std::vector<std::uint8_t> pixels);

    /// Changes on every write, so a renderer knows when to upload again.
    std::uint64_t revision() const { return revision_; }

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    void ensureMade() const;

    mutable Maker make_;
    mutable std::once_flag madeOnce_;
    mutable std::atomic<bool> made_{true};
    mutable std::vector<std::uint8_t> pixels_;
    std::uint64_t revision_ = 0;
};

}  // namespace rideout
