/*
 * Holds RGBA pixels that are either filled on construction or painted on first access. Reads and
 * writes of the pixels go through ensureMade(), which lets one thread run the painter while others
 * wait for it. Successful writes raise the revision. Only the painting is synchronised: setPixel()
 * and setPixels() take no lock, so callers must keep them apart from other use of the same
 * texture.
 */
#include "platform/render/Texture.hpp"

#include <algorithm>
#include <cmath>

namespace rideout {

namespace {
// Clamps first, then rounds to the nearest step: 0.5 gives 127.5 and so 128, and 1.2 gives 255.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Texture::Texture(std::string name, int width, int height, glm::vec4 fill)
    : name_(std::move(name)), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Widened before multiplying, so a large picture does not overflow int. Negative sizes were
    // raised to 0 above and give no pixels.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    const std::uint8_t rgba[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = rgba[i % 4];
}

Texture::Texture(std::string name, const ImageData& image) : name_(std::move(name)) {
    // An image whose byte count disagrees with its size is not taken, which leaves a texture of 0
    // by 0.
    if (!image.empty() && image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4) {
        width_ = image.width;
        height_ = image.height;
        pixels_.assign(image.pixels.begin(), image.pixels.end());
    }
}

// make_ is declared before made_, so it already holds the painter when made_ is set from it. An
// empty painter counts as made and gives zeroed pixels.
Texture::Texture(std::string name, int width, int height, Maker make)
    : name_(std::move(name)), width_(std::max(width, 0)), height_(std::max(height, 0)), make_(std::move(make)),
      made_(!make_) {
    if (!make_) pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
}

void Texture::ensureMade() const {
    // Pairs with the release store below: a thread that reads true here also sees the finished
    // pixels, without entering call_once.
    if (made_.load(std::memory_order_acquire)) return;
    std::call_once(madeOnce_, [this] {
        std::vector<std::uint8_t> painted = make_();
        // Drops the painter and whatever it captured, as it is not needed again.
        make_ = nullptr;
        const std::size_t want = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
        if (painted.size() == want) pixels_ = std::move(painted);
        else pixels_.assign(want, 0);
        made_.store(true, std::memory_order_release);
    });
}

bool Texture::made() const { return made_.load(std::memory_order_acquire); }

const std::vector<std::uint8_t>& Texture::pixels() const {
    ensureMade();
    return pixels_;
}

glm::vec4 Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.0f);
    ensureMade();
    // Rows follow one another without padding: in a texture 4 wide, pixel (1, 2) starts at byte (2
    // × 4 + 1) × 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return glm::vec4(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
}

void Texture::setPixel(int x, int y, const glm::vec4& colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    ensureMade();
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    pixels_[i] = toByte(colour.r);
    pixels_[i + 1] = toByte(colour.g);
    pixels_[i + 2] = toByte(colour.b);
    pixels_[i + 3] = toByte(colour.a);
    ++revision_;
}

bool Texture::setPixels(int width, int height, std::vector<std::uint8_t> pixels) {
    if (width < 0 || height < 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4) return false;
    ensureMade();  // the painter must not overwrite these later
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    ++revision_;
    return true;
}

}  // namespace rideout
