/*
 * Assembles single map objects from renderer, collider and rigid body components. Each builder
 * starts from a bare object by TreeEdit and passes it to the local helpers, which append the drawn
 * mesh and the box collider. One size feeds both the mesh name and the collider, and both round to
 * hundredths, so what is seen and what is hit agree. Finished objects are returned by value, with
 * no children, for the caller to place in a tree.
 */
#include "tools/level/ScenePieces.hpp"

#include <cmath>
#include <cstdio>

#include "platform/physics/LayerTable.hpp"

namespace rideout {
namespace {

using T = TreeEdit;

// Zeros are stripped only as far as the point, then the point itself goes: 12.20 gives "12.2",
// 4.00 gives "4", and 10.00 gives "10" rather than "1".
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", TreeEdit::rounded(v));
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void drawn(ObjectData& o, const std::string& mesh, const std::string& material) {
    T::add(o, "MeshRenderer", {{"mesh", T::text("mesh:" + mesh)}, {"materials", T::list({T::text("material:" + material)})}});
}

// The trigger and center fields are written only when they differ from false and zero, which keeps
// the scene file short. The reference from add stays valid here because nothing else is added to
// `o` meanwhile.
void collider(ObjectData& o, const glm::vec3& size, const glm::vec3& centre, bool trigger) {
    ComponentData& c = T::add(o, "BoxCollider");
    if (trigger) T::set(c, "trigger", T::flag(true));
    if (centre != glm::vec3(0.0f)) T::set(c, "center", T::vector(centre));
    T::set(c, "size", T::vector(size));
}

}  // namespace

int ScenePieces::layer(const std::string& name) {
    // Built on the first call and shared by later ones.
    static const LayerTable table;
    const int index = table.index(name);
    return index < 0 ? 0 : index;
}

std::string ScenePieces::meshName(const std::string& shape, const glm::vec3& size) {
    return shape + " " + number(size.x) + "x" + number(size.y) + "x" + number(size.z);
}

ObjectData ScenePieces::box(const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                             const std::string& material, bool solid) {
    ObjectData o = T::object(name, centre);
    drawn(o, meshName("box", size), material);
    if (solid) collider(o, size, glm::vec3(0.0f), false);
    return o;
}

ObjectData ScenePieces::building(const std::string& name, const glm::vec3& base, const glm::vec3& size,
                                  const std::string& material) {
    // The mesh and collider are centred on the object's origin, so the origin is lifted by half
    // the height: a 20 m building on a base at y = 0 has its centre at y = 10.
    ObjectData o = T::object(name, base + glm::vec3(0.0f, size.y * 0.5f, 0.0f));
    o.layer = layer("Buildings");  // blocks the chase camera's view
    drawn(o, meshName("building", size), material);
    collider(o, size, glm::vec3(0.0f), false);
    return o;
}

ObjectData ScenePieces::road(const std::string& name, const glm::vec3& centre, float yaw, float width,
                              float length, const std::string& material) {
    ObjectData o = T::object(name, centre);
    o.rotation = {0.0f, yaw, 0.0f};
    drawn(o, "road " + number(width) + "x" + number(length), material);
    // Half a metre deep and centred 0.25 m below the origin, so the collider spans y from -0.5 to
    // 0 and its top lies level with the road surface.
    collider(o, {width, 0.5f, length}, {0.0f, -0.25f, 0.0f}, false);
    return o;
}

ObjectData ScenePieces::post(const std::string& name, const glm::vec3& base, float diameter, float height,
                              const std::string& material, bool solid) {
    ObjectData o = T::object(name, base + glm::vec3(0.0f, height * 0.5f, 0.0f));
    drawn(o, meshName("cylinder", {diameter, height, diameter}), material);
    // The box has the cylinder's diameter on both ground axes, so its corners stand out beyond the
    // round mesh.
    if (solid) collider(o, {diameter, height, diameter}, glm::vec3(0.0f), false);
    return o;
}

ObjectData ScenePieces::volume(const std::string& name, const glm::vec3& centre, const glm::vec3& size) {
    ObjectData o = T::object(name, centre);
    collider(o, size, glm::vec3(0.0f), true);
    return o;
}

ObjectData ScenePieces::wall(const std::string& name, const glm::vec3& centre, const glm::vec3& size) {
    ObjectData o = T::object(name, centre);
    o.layer = layer("Buildings");  // blocks the chase camera's view
    collider(o, size, glm::vec3(0.0f), false);
    return o;
}

void ScenePieces::body(ObjectData& o, float mass) { T::add(o, "RigidBody", {{"mass", T::number(mass)}}); }

}  // namespace rideout
