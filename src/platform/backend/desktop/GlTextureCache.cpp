/*
 * Keeps one GL texture per Texture object, keyed by its address. get() checks that the address
 * still belongs to the same object, uploads when the entry is new or its revision differs, and
 * stamps it with the frame number. collect() compares that stamp with its own frame number to free
 * what has gone unused, so both need the same counter. init() has to run before get() can hand out
 * the white texture.
 */
#include <epoxy/gl.h>

#include "platform/backend/desktop/GlTextureCache.hpp"

#include "platform/render/Texture.hpp"

namespace rideout {
namespace {
constexpr std::uint64_t kUnusedFrames = 600;
}

GlTextureCache::~GlTextureCache() {
    for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.id);
    if (white_) glDeleteTextures(1, &white_);
}

void GlTextureCache::init() {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GLuint GlTextureCache::get(const std::shared_ptr<Texture>& texture, std::uint64_t frame) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return white_;
    auto it = entries_.find(texture.get());
    // An address can be reused after a texture is freed. The weak pointer then no longer locks to
    // this texture, and the old copy is dropped rather than shown for the new one.
    if (it != entries_.end() && it->second.texture.lock() != texture) {
        glDeleteTextures(1, &it->second.id);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry entry;
        entry.texture = texture;
        glGenTextures(1, &entry.id);
        it = entries_.emplace(texture.get(), entry).first;
        // A new entry is 0 by 0, a size the check at the top turns away, so upload() allocates
        // storage instead of writing into it.
        upload(it->second, *texture);
    } else if (it->second.revision != texture->revision()) {
        upload(it->second, *texture);
    }
    it->second.lastUsed = frame;
    return it->second.id;
}

void GlTextureCache::upload(Entry& entry, const Texture& texture) {
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Texture rows start at the top; texture coordinate v = 0 is the top row, so rows go up as given.
    if (entry.width == texture.width() && entry.height == texture.height()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.pixels().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture.pixels().data());
    }
    // Both branches replace only the full-size level, so the smaller ones are rebuilt after each
    // upload.
    glGenerateMipmap(GL_TEXTURE_2D);
    // Nearest mip level, blended within it: most of trilinear's look at a fraction of a software
    // rasteriser's cost.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    entry.width = texture.width();
    entry.height = texture.height();
    entry.revision = texture.revision();
}

void GlTextureCache::collect(std::uint64_t frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A copy last used at frame 100 is kept at frame 700 (600 is not over the limit) and goes
        // at 701; a later get() uploads it again.
        if (it->second.texture.expired() || frame - it->second.lastUsed > kUnusedFrames) {
            glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace rideout
