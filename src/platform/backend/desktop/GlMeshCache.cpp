/*
 * Turns meshes held in main memory into GL buffers the renderer can draw from, keyed by the mesh's
 * address. A lookup creates or refreshes the copy and stamps it with the frame number; the
 * periodic sweep reads that stamp and the weak pointer to pick the copies to free. The entries
 * hold plain GL names, so each must be released before it is erased or overwritten, and the GL
 * context must still be current when the cache is destroyed.
 */
#include <epoxy/gl.h>

#include "platform/backend/desktop/GlMeshCache.hpp"

#include <vector>

#include "platform/render/Mesh.hpp"

namespace rideout {
namespace {

// Uploaded byte for byte: 12 floats, 48 bytes a vertex. The stride and offsets in upload come from
// this struct.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};

// A mesh nobody drew for this many frames gives its buffers back (it may come back later).
constexpr std::uint64_t kUnusedFrames = 600;

}  // namespace

GlMeshCache::~GlMeshCache() {
    for (auto& [key, entry] : entries_) release(entry);
}

// The pointer returned points into the map. It survives later insertions, as unordered_map keeps
// its elements in place, but not a collect that drops the entry.
const GlMeshCache::Entry* GlMeshCache::get(const std::shared_ptr<Mesh>& mesh, std::uint64_t frame) {
    if (!mesh || mesh->vertices().empty() || mesh->triangles().empty()) return nullptr;
    auto it = entries_.find(mesh.get());
    // A freed mesh's address may come back as a new mesh: the weak pointer tells them apart.
    if (it != entries_.end() && it->second.mesh.lock() != mesh) {
        release(it->second);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry entry;
        entry.mesh = mesh;
        glGenVertexArrays(1, &entry.vao);
        glGenBuffers(1, &entry.vertexBuffer);
        glGenBuffers(1, &entry.indexBuffer);
        it = entries_.emplace(mesh.get(), entry).first;
        upload(it->second, *mesh);
    } else if (it->second.revision != mesh->revision()) {
        upload(it->second, *mesh);
    }
    it->second.lastUsed = frame;
    return &it->second;
}

// An optional array counts only if it has one value a vertex: 20 normals for 24 positions are
// ignored whole, and every normal points up.
void GlMeshCache::upload(Entry& entry, const Mesh& mesh) {
    const auto& positions = mesh.vertices();
    const std::size_t n = positions.size();
    const bool hasNormals = mesh.normals().size() == n;
    const bool hasUvs = mesh.uvs().size() == n;
    const bool hasColours = mesh.colours().size() == n;
    std::vector<Vertex> vertices(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vertex& v = vertices[i];
        const glm::vec3 nrm = hasNormals ? mesh.normals()[i] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = hasUvs ? mesh.uvs()[i] : glm::vec2(0.0f);
        const glm::vec4 c = hasColours ? mesh.colours()[i] : glm::vec4(1.0f);
        v = {{positions[i].x, positions[i].y, positions[i].z}, {nrm.x, nrm.y, nrm.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
    }
    // Indices past the end would read outside the buffer: leave such a mesh undrawn.
    std::vector<std::uint32_t> indices = mesh.triangles();
    for (std::uint32_t i : indices)
        if (i >= n) {
            indices.clear();
            break;
        }
    const GLenum usage = mesh.dynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // The vertex array records the index buffer binding and the attribute pointers, so it has to
    // be bound before them.
    glBindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), usage);
    const auto attribute = [](GLuint location, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(kPosition, 3, offsetof(Vertex, position));
    attribute(kNormal, 3, offsetof(Vertex, normal));
    attribute(kUv, 2, offsetof(Vertex, uv));
    attribute(kColour, 4, offsetof(Vertex, colour));
    glBindVertexArray(0);
    entry.indexCount = static_cast<GLsizei>(indices.size());
    // Recorded even when the indices were dropped, so a bad mesh is not uploaded again until it
    // changes.
    entry.revision = mesh.revision();
}

void GlMeshCache::release(Entry& entry) {
    glDeleteBuffers(1, &entry.vertexBuffer);
    glDeleteBuffers(1, &entry.indexBuffer);
    glDeleteVertexArrays(1, &entry.vao);
    entry = {};
}

// `frame` must not be behind any lastUsed, as the subtraction is unsigned and would wrap. Last
// drawn in frame 300, a copy stays at frame 900 (600 is not over the limit) and goes at 1200.
void GlMeshCache::collect(std::uint64_t frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.mesh.expired() || frame - it->second.lastUsed > kUnusedFrames) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace rideout
