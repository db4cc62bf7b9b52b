#pragma once
// GPU copies of meshes: one vertex array a mesh, uploaded on first draw and again whenever the
// mesh's revision changes (dynamic meshes stream). Entries of meshes no one holds any more go.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace rideout {

class Mesh;

class GlMeshCache {
public:
    struct Entry {
        GLuint vao = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLsizei indexCount = 0;
        std::uint64_t revision = 0;
        std::weak_ptr<const Mesh> mesh;
        std::uint64_t lastUsed = 0;
    };

    /// Interleaved vertex layout: position, normal, texture coordinates, colour.
    static constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kColour = 3;
    /// The first attribute location free for per-instance data.
    static constexpr GLuint kFirstInstanceAttribute = 4;

    GlMeshCache() = default;
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    /// The GPU copy, uploaded if new or changed; null for a mesh with nothing to draw.
    const Entry* get(const std::shared_ptr<Mesh>& mesh, std::uint64_t frame);
    /// Frees copies of meshes that are gone or unused for a while.
    void collect(std::uint64_t frame);
    std::size_t size() const { return entries_.size(); }

private:
    void upload(Entry& entry, const Mesh& mesh);
    void release(Entry& entry);
    std::unordered_map<const Mesh*, Entry> entries_;
};

}  // namespace rideout
