/*
 * Keeps the latest mark sections in a ring and turns them into quads of one mesh. AddSkidMark()
 * fills a slot and sets `updated`; lateUpdate() gives the wheels their emitters on its first run
 * and then rebuilds the mesh when sections were added. numMarks counts on past the ring's size,
 * and an absolute index finds its slot by modulo, so the slot count fixed in awake() must not
 * change while marks exist.
 */
#include "effects/Skidmarks.hpp"

#include <algorithm>

#include "effects/WheelSkidmarks.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {

void registerSkidmarksTypes(TypeRegistry& types) {
    types.component<Skidmarks>("Skidmarks", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(maxMarks, markWidth, groundOffset, minDistance, numMarks, updated, skidmake));
    });
}

void Skidmarks::awake() {
    // At least one slot, since the slot count is the divisor of every index.
    skidmarks.assign(static_cast<std::size_t>(std::max(maxMarks, 1)), markSection{});
    if (auto* renderer = object().get<MeshRenderer>()) {
        if (!renderer->mesh) {
            renderer->mesh = std::make_shared<Mesh>("skidmarks");
            renderer->mesh->setDynamic(true);
        }
        // A scene that names no material still gets dark marks that fade by their vertex alpha.
        if (renderer->materials.empty()) {
            auto marks = std::make_shared<Material>("skidmarks", glm::vec4(0.05f, 0.05f, 0.05f, 1.0f));
            marks->vertexAlphaBlend = true;
            renderer->materials.push_back(std::move(marks));
        }
        renderer->castShadows = false;
    }
}

void Skidmarks::start() {
    // Sections are world coordinates and go into the mesh unchanged.
    if (transform().position() != glm::vec3(0.0f)) transform().setPosition(glm::vec3(0.0f));
}

int Skidmarks::AddSkidMark(glm::vec3 pos, glm::vec3 normal, float intensity, int lastIndex) {
    intensity = std::min(intensity, 1.0f);
    // Only negative values are turned away: an intensity of 0 still adds a section and keeps the
    // strip joined.
    if (intensity < 0.0f) return -1;
    const int slots = static_cast<int>(skidmarks.size());
    // With 1024 slots, section 1030 goes into slot 6 and replaces section 6.
    markSection& curr = skidmarks[static_cast<std::size_t>(numMarks % slots)];
    curr.pos = pos + normal * groundOffset;
    curr.normal = normal;
    curr.intensity = intensity;
    curr.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& last = skidmarks[static_cast<std::size_t>(lastIndex % slots)];
        const glm::vec3 dir = curr.pos - last.pos;
        // The cross product of travel and normal. Moving along +z on ground facing +y gives (-1,
        // 0, 0), so at a width of 0.275 the left edge lies at x - 0.1375 and the right at x +
        // 0.1375.
        glm::vec3 across(dir.y * normal.z - dir.z * normal.y, dir.z * normal.x - dir.x * normal.z,
                         dir.x * normal.y - dir.y * normal.x);
        const float length = glm::length(across);
        // Without travel, or with travel straight along the normal, there is no across direction:
        // both edges fall on the centre instead of dividing by zero.
        across = length > 0.0f ? across / length : glm::vec3(0.0f);
        const glm::vec3 half = across * markWidth * 0.5f;
        curr.posl = curr.pos + half;
        curr.posr = curr.pos - half;
        curr.tangent = glm::vec4(across, 1.0f);
        if (last.lastIndex == -1) {
            // The opening section had no direction yet: it takes the second one's edges, so the
            // first quad of a strip has no area.
            last.tangent = curr.tangent;
            last.posl = curr.pos + half;
            last.posr = curr.pos - half;
        }
    }
    updated = true;
    return numMarks++;
}

void Skidmarks::lateUpdate() {
    // Runs once, so a wheel added to the scene afterwards gets no emitter from here.
    if (!skidmake) {
        for (WheelCollider* wheel : engine().findComponents<WheelCollider>())
            wheel->object().add<WheelSkidmarks>();
        skidmake = true;
    }
    // `updated` stays set while nothing draws, so the marks laid meanwhile are built once drawing
    // begins.
    if (!updated || !engine().screen().drawn) return;  // headless nothing reads the mesh
    updated = false;
    rebuildMesh();
}

Mesh* Skidmarks::mesh() const {
    auto* renderer = object().get<MeshRenderer>();
    return renderer ? renderer->mesh.get() : nullptr;
}

void Skidmarks::rebuildMesh() {
    Mesh* target = mesh();
    if (!target) return;
    target->clear();
    const int slots = static_cast<int>(skidmarks.size());
    // Until the ring is full the slots past numMarks hold defaults, whose lastIndex of 0 would
    // pass for a segment.
    const int live = std::min(numMarks, slots);
    // A quad needs its previous section still in the ring. After 1030 sections in 1024 slots,
    // sections 0 to 5 are overwritten; the test asks for a lastIndex above 6, so no quad reaches
    // into a reused slot.
    auto isSegment = [&](const markSection& s) { return s.lastIndex != -1 && s.lastIndex > numMarks - slots; };
    // Counted first to size the arrays exactly; the filling loop must apply the same test, or k
    // would run past their end.
    std::size_t segments = 0;
    for (int j = 0; j < live; ++j)
        if (isSegment(skidmarks[static_cast<std::size_t>(j)])) ++segments;

    std::vector<glm::vec3> vertices(segments * 4), normals(segments * 4);
    std::vector<glm::vec4> tangents(segments * 4), colors(segments * 4);
    std::vector<glm::vec2> uvs(segments * 4);
    std::vector<std::uint32_t> triangles(segments * 6);
    std::size_t k = 0;
    for (int j = 0; j < live; ++j) {
        const markSection& curr = skidmarks[static_cast<std::size_t>(j)];
        if (!isSegment(curr)) continue;
        const markSection& last = skidmarks[static_cast<std::size_t>(curr.lastIndex % slots)];
        const std::size_t v = k * 4;
        vertices[v] = last.posl;
        vertices[v + 1] = last.posr;
        vertices[v + 2] = curr.posl;
        vertices[v + 3] = curr.posr;
        normals[v] = normals[v + 1] = last.normal;
        normals[v + 2] = normals[v + 3] = curr.normal;
        tangents[v] = tangents[v + 1] = last.tangent;
        tangents[v + 2] = tangents[v + 3] = curr.tangent;
        // Opacity travels in the vertex alpha, so a quad fades from the intensity of one section
        // to that of the next.
        colors[v] = colors[v + 1] = glm::vec4(0.0f, 0.0f, 0.0f, last.intensity);
        colors[v + 2] = colors[v + 3] = glm::vec4(0.0f, 0.0f, 0.0f, curr.intensity);
        uvs[v] = {0.0f, 0.0f};
        uvs[v + 1] = {1.0f, 0.0f};
        uvs[v + 2] = {0.0f, 1.0f};
        uvs[v + 3] = {1.0f, 1.0f};
        const std::size_t t = k * 6;
        const auto base = static_cast<std::uint32_t>(v);
        // Two triangles sharing the edge between corners 1 and 2, wound the same way: the second
        // quad gets 4, 6, 5 and 6, 7, 5.
        triangles[t] = base;
        triangles[t + 1] = base + 2;
        triangles[t + 2] = base + 1;
        triangles[t + 3] = base + 2;
        triangles[t + 4] = base + 3;
        triangles[t + 5] = base + 1;
        ++k;
    }
    target->setVertices(std::move(vertices));
    target->setNormals(std::move(normals));
    target->setTangents(std::move(tangents));
    target->setTriangles(std::move(triangles));
    target->setColours(std::move(colors));
    target->setUvs(std::move(uvs));
}

}  // namespace rideout
