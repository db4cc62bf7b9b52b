/*
 * Makes DraftObjects for the common pieces of a scene, so that what is seen and what is collided
 * with come from the same dimensions. Each maker names and places an object, then the shared
 * helpers add a MeshRenderer, a BoxCollider or both. A mesh is referred to by a text holding its
 * shape and size.
 */
#include "content/ScenePieces.hpp"

#include <cmath>
#include <cstdio>

#include "platform/physics/LayerTable.hpp"

namespace rideout {
namespace {

using Json = DraftObject::Json;

// Rounds to two decimals and trims the tail: 1.50 gives "1.5" and 10.00 gives "10". The point
// stops the zero trimming, so the zeros of whole numbers survive.
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(DraftObject::rounded(v)));
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void drawn(DraftObject& o, const std::string& mesh, const std::string& material) {
    o.add("MeshRenderer", Json{{"mesh", "mesh:" + mesh}, {"materials", Json::array({"material:" + material})}});
}

// The trigger flag and the centre are written only when set or non-zero, so a plain collider
// carries just its size.
void collider(DraftObject& o, const glm::vec3& size, const glm::vec3& centre, bool trigger) {
    Json& f = o.add("BoxCollider");
    if (trigger) f["trigger"] = true;
    if (centre != glm::vec3(0.0f)) f["center"] = DraftObject::vector(centre);
    f["size"] = DraftObject::vector(size);
}

}  // namespace

int ScenePieces::layer(const std::string& name) {
    // Built on the first call and shared by later ones. A name the table doesn't know falls back
    // to layer 0 without an error.
    static const LayerTable table;
    const int index = table.index(name);
    return index < 0 ? 0 : index;
}

std::string ScenePieces::meshName(const std::string& shape, const glm::vec3& size) {
    // A box of 2 by 0.5 by 10 becomes "box 2x0.5x10".
    return shape + " " + number(size.x) + "x" + number(size.y) + "x" + number(size.z);
}

DraftObject ScenePieces::box(const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                             const std::string& material, bool solid) {
    DraftObject o(name);
    o.at(centre);
    drawn(o, meshName("box", size), material);
    if (solid) collider(o, size, glm::vec3(0.0f), false);
    return o;
}

DraftObject ScenePieces::building(const std::string& name, const glm::vec3& base, const glm::vec3& size,
                                  const std::string& material) {
    DraftObject o(name);
    // The base is at ground level while mesh and collider are centred, so a building 12 high on y
    // = 0 is placed at y = 6.
    o.at(base + glm::vec3(0.0f, size.y * 0.5f, 0.0f));
    drawn(o, meshName("building", size), material);
    collider(o, size, glm::vec3(0.0f), false);
    return o;
}

DraftObject ScenePieces::road(const std::string& name, const glm::vec3& centre, float yaw, float width,
                              float length, const std::string& material) {
    DraftObject o(name);
    o.at(centre).turned({0.0f, yaw, 0.0f});
    drawn(o, "road " + number(width) + "x" + number(length), material);
    // The slab is 0.5 thick and lowered by half of that, so its top lies level with the object's
    // origin.
    collider(o, {width, 0.5f, length}, {0.0f, -0.25f, 0.0f}, false);
    return o;
}

DraftObject ScenePieces::post(const std::string& name, const glm::vec3& base, float diameter, float height,
                              const std::string& material, bool solid) {
    DraftObject o(name);
    o.at(base + glm::vec3(0.0f, height * 0.5f, 0.0f));
    drawn(o, meshName("cylinder", {diameter, height, diameter}), material);
    // The collider is a square box around the round post, so its corners reach beyond the visible
    // surface.
    if (solid) collider(o, {diameter, height, diameter}, glm::vec3(0.0f), false);
    return o;
}

// A trigger with no mesh, unlike wall, which is just as unseen but solid.
DraftObject ScenePieces::volume(const std::string& name, const glm::vec3& centre, const glm::vec3& size) {
    DraftObject o(name);
    o.at(centre);
    collider(o, size, glm::vec3(0.0f), true);
    return o;
}

DraftObject ScenePieces::wall(const std::string& name, const glm::vec3& centre, const glm::vec3& size) {
    DraftObject o(name);
    o.at(centre);
    collider(o, size, glm::vec3(0.0f), false);
    return o;
}

void ScenePieces::body(DraftObject& o, float mass) { o.add("RigidBody", Json{{"mass", mass}}); }

}  // namespace rideout
