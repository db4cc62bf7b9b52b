/*
 * Stores a mesh's vertex arrays and triangle list, raising the revision with each change of
 * geometry so that a copy made elsewhere can be recognised as stale. Of the setters only
 * setTriangles checks its input, against the vertices present at that moment, so vertices go in
 * first. Normals can be computed once both are set, and consistent() checks the finished mesh as a
 * whole.
 */
#include "platform/render/Mesh.hpp"

namespace rideout {

// Triangles already set are not checked again here. After shrinking the list, set them anew before
// computeNormals(), which indexes the vertices without a check.
void Mesh::setVertices(std::vector<glm::vec3> vertices) {
    vertices_ = std::move(vertices);
    bounds_ = Bounds{};
    for (const glm::vec3& v : vertices_) bounds_.add(v);
    ++revision_;
}

void Mesh::setNormals(std::vector<glm::vec3> normals) {
    normals_ = std::move(normals);
    ++revision_;
}

void Mesh::setTangents(std::vector<glm::vec4> tangents) {
    tangents_ = std::move(tangents);
    ++revision_;
}

void Mesh::setColours(std::vector<glm::vec4> colours) {
    colours_ = std::move(colours);
    ++revision_;
}

void Mesh::setUvs(std::vector<glm::vec2> uvs) {
    uvs_ = std::move(uvs);
    ++revision_;
}

bool Mesh::setTriangles(std::vector<std::uint32_t> triangles) {
    if (triangles.size() % 3 != 0) return false;
    for (std::uint32_t i : triangles)
        if (i >= vertices_.size()) return false;
    triangles_ = std::move(triangles);
    ++revision_;
    return true;
}

void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colours_.clear();
    uvs_.clear();
    triangles_.clear();
    bounds_ = Bounds{};
    ++revision_;
}

void Mesh::computeNormals() {
    std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const std::uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // The cross product's length is twice the area, which weights each face.
        const glm::vec3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // The face is added unnormalised, so a vertex shared by faces of area 3 and 1 leans three
        // to one towards the larger.
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (glm::vec3& v : n) {
        const float len = glm::length(v);
        // A zero sum, as for a vertex in no triangle, has no direction and dividing by its length
        // would give NaN, so the normal points up.
        v = len > 0.0f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    setNormals(std::move(n));
}

bool Mesh::consistent() const {
    const std::size_t n = vertices_.size();
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (!fits(normals_.size()) || !fits(tangents_.size()) || !fits(colours_.size()) || !fits(uvs_.size())) return false;
    if (triangles_.size() % 3 != 0) return false;
    for (std::uint32_t i : triangles_)
        if (i >= n) return false;
    return true;
}

}  // namespace rideout
