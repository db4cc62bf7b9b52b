#pragma once
// GPU copies of textures, uploaded on first use and again when a texture's revision changes.
// Textures repeat and are mip-mapped; a missing texture draws as white.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace rideout {

class Texture;

class GlTextureCache {
public:
    GlTextureCache() = default;
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// Makes the plain white texture; call with a context current.
    void init();
    /// The GL name to bind: the texture's copy, or white for none or an empty one.
    GLuint get(const std::shared_ptr<Texture>& texture, std::uint64_t frame);
    GLuint white() const { return white_; }
    void collect(std::uint64_t frame);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        GLuint id = 0;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        std::weak_ptr<const Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    void upload(Entry& entry, const Texture& texture);
    std::unordered_map<const Texture*, Entry> entries_;
    GLuint white_ = 0;
};

}  // namespace rideout
