#pragma once
// Debug shapes in world metres, recorded for the desktop's overlay (F3) and the level tool. Each
// shape carries the colour and frame (a transform matrix, identity unless set) in force when drawn.
#include <glm/glm.hpp>
#include <vector>

namespace rideout {

class DebugDraw {
public:
    struct Shape {
        enum class Kind { Line, Cube, WireCube, Sphere, WireSphere };
        Kind kind = Kind::Line;
        glm::vec3 a{0.0f};            ///< line start, or centre
        glm::vec3 b{0.0f};            ///< line end, or cube size
        float radius = 0.0f;          ///< spheres
        glm::vec4 colour{1.0f};       ///< RGBA 0..1
        glm::mat4 frame{1.0f};        ///< applied to the points above
    };

    void setColour(const glm::vec4& c) { colour_ = c; }
    const glm::vec4& colour() const { return colour_; }
    void setFrame(const glm::mat4& m) { frame_ = m; }
    const glm::mat4& frame() const { return frame_; }

    void line(const glm::vec3& from, const glm::vec3& to);
    /// From `origin` along `direction` (its length is the ray's).
    void ray(const glm::vec3& origin, const glm::vec3& direction);
    void cube(const glm::vec3& centre, const glm::vec3& size);
    void wireCube(const glm::vec3& centre, const glm::vec3& size);
    void sphere(const glm::vec3& centre, float radius);
    void wireSphere(const glm::vec3& centre, float radius);

    const std::vector<Shape>& shapes() const { return shapes_; }
    void clear() { shapes_.clear(); }

private:
    Shape& add(Shape::Kind kind);
    std::vector<Shape> shapes_;
    glm::vec4 colour_{1.0f};
    glm::mat4 frame_{1.0f};
};

}  // namespace rideout
