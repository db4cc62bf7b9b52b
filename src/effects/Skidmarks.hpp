#pragma once
// Tyre marks for the whole scene as one dynamic mesh. A ring buffer of mark sections; each wheel's
// WheelSkidmarks emitter adds sections that join its previous one, so a slide becomes a strip of
// quads. The mesh is rebuilt after a frame in which sections were added, never more than once, and
// only while something draws the frames (`Screen::drawn`): a headless run never builds it.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.hpp"

namespace rideout {

class Mesh;

class Skidmarks : public Component {
public:
    /// One section across a strip, in world coordinates.
    struct markSection {
        glm::vec3 pos{0.0f};       ///< centre: contact point lifted by groundOffset
        glm::vec3 normal{0.0f};    ///< ground normal
        glm::vec4 tangent{0.0f};   ///< across-strip direction, w = 1
        glm::vec3 posl{0.0f};      ///< left edge point
        glm::vec3 posr{0.0f};      ///< right edge point
        float intensity = 0.0f;    ///< opacity 0..1
        int lastIndex = 0;         ///< absolute index of the strip's previous section, −1 opens a strip
    };

    int maxMarks = 1024;         ///< sections the ring buffer holds
    float markWidth = 0.275f;    ///< metres across a strip
    float groundOffset = 0.02f;  ///< metres each section is lifted along the ground normal
    float minDistance = 0.1f;    ///< metres; kept with the mark settings, sections are spaced by the physics step
    int numMarks = 0;            ///< sections ever added; absolute index of the next one
    std::vector<markSection> skidmarks;  ///< absolute index i lives in slot i mod maxMarks
    bool updated = false;        ///< a section was added since the last rebuild (or nothing draws yet)
    bool skidmake = false;       ///< emitters were attached to the scene's wheels

    /// Adds a section; returns its absolute index, or −1 (nothing added) for a negative intensity.
    /// Pass the result back as lastIndex to continue the strip, −1 to open a new one.
    int AddSkidMark(glm::vec3 pos, glm::vec3 normal, float intensity, int lastIndex);

    void awake() override;
    void start() override;
    void lateUpdate() override;

    /// The mesh the marks are drawn with (owned by the object's renderer).
    Mesh* mesh() const;

private:
    void rebuildMesh();
};

}  // namespace rideout
