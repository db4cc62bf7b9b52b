#pragma once
// Geometry: vertices with optional normals, tangents, colours and texture coordinates, and a list of
// triangles (three vertex indices each, counter-clockwise seen from the front). Procedural meshes
// come from the content layer by name ("mesh:box"); dynamic ones (the skidmarks) are rewritten
// while the game runs, and `revision()` tells the desktop when to upload again.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/render/Bounds.hpp"

namespace rideout {

class Mesh {
public:
    static constexpr const char* kAssetKind = "mesh";

    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}

    const std::string& assetName() const { return name_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec4>& tangents() const { return tangents_; }  ///< xyz direction, w handedness
    const std::vector<glm::vec4>& colours() const { return colours_; }    ///< RGBA 0..1
    const std::vector<glm::vec2>& uvs() const { return uvs_; }
    const std::vector<std::uint32_t>& triangles() const { return triangles_; }

    /// Setting the vertices recomputes the bounds. The other arrays are either empty or one entry a
    /// vertex; a renderer ignores an array whose length does not match.
    void setVertices(std::vector<glm::vec3> vertices);
    void setNormals(std::vector<glm::vec3> normals);
    void setTangents(std::vector<glm::vec4> tangents);
    void setColours(std::vector<glm::vec4> colours);
    void setUvs(std::vector<glm::vec2> uvs);
    /// Indices past the vertex count make the whole list rejected (false, nothing changes).
    bool setTriangles(std::vector<std::uint32_t> triangles);
    /// Removes everything.
    void clear();

    /// Area-weighted vertex normals from the triangles.
    void computeNormals();
    const Bounds& bounds() const { return bounds_; }
    /// A mesh rewritten while the game runs; the desktop keeps its buffers streaming.
    bool dynamic() const { return dynamic_; }
    void setDynamic(bool on) { dynamic_ = on; }

    std::uint64_t revision() const { return revision_; }
    /// Arrays whose lengths agree with the vertex count and indices in range.
    bool consistent() const;

private:
    std::string name_;
    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec4> tangents_;
    std::vector<glm::vec4> colours_;
    std::vector<glm::vec2> uvs_;
    std::vector<std::uint32_t> triangles_;
    Bounds bounds_;
    bool dynamic_ = false;
    std::uint64_t revision_ = 0;
};

}  // namespace rideout
