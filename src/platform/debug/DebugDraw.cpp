/*
 * Records shapes into a list for something else to draw. Each drawing call goes through add(),
 * which stamps the current colour and frame on the new shape, so changing either affects later
 * shapes only.
 */
#include "platform/debug/DebugDraw.hpp"

namespace rideout {

// The reference points into shapes_ and is good only until the next add(), which may move the
// storage; callers fill it in at once.
DebugDraw::Shape& DebugDraw::add(Shape::Kind kind) {
    Shape s;
    s.kind = kind;
    s.colour = colour_;
    s.frame = frame_;
    shapes_.push_back(s);
    return shapes_.back();
}

void DebugDraw::line(const glm::vec3& from, const glm::vec3& to) {
    Shape& s = add(Shape::Kind::Line);
    s.a = from;
    s.b = to;
}

void DebugDraw::ray(const glm::vec3& origin, const glm::vec3& direction) { line(origin, origin + direction); }

void DebugDraw::cube(const glm::vec3& centre, const glm::vec3& size) {
    Shape& s = add(Shape::Kind::Cube);
    s.a = centre;
    s.b = size;
}

void DebugDraw::wireCube(const glm::vec3& centre, const glm::vec3& size) {
    Shape& s = add(Shape::Kind::WireCube);
    s.a = centre;
    s.b = size;
}

void DebugDraw::sphere(const glm::vec3& centre, float radius) {
    Shape& s = add(Shape::Kind::Sphere);
    s.a = centre;
    s.radius = radius;
}

void DebugDraw::wireSphere(const glm::vec3& centre, float radius) {
    Shape& s = add(Shape::Kind::WireSphere);
    s.a = centre;
    s.radius = radius;
}

}  // namespace rideout
