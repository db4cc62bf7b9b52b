#pragma once
// Sparks, dust and spray, simulated on the CPU in scaled time (they freeze with the game) and drawn
// by the desktop as camera-facing squares. New particles leave the object's position in a cone
// around its up axis (or forward, see `direction`). Random draws use the engine's presentation
// generator, never the game's.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {

class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position{0.0f};  ///< world metres (local to the object when not worldSpace)
        glm::vec3 velocity{0.0f};  ///< metres a second
        glm::vec4 colour{1.0f};    ///< RGBA 0..1 at birth; the desktop fades alpha with age
        float size = 0.1f;         ///< metres across
        float age = 0.0f;          ///< seconds lived
        float lifetime = 1.0f;     ///< seconds it lives
    };

    bool emitting = true;                  ///< emission on; particles already out live on either way
    float rate = 10.0f;                    ///< particles a second while emitting
    glm::vec4 startColour{1.0f};           ///< RGBA 0..1 given to each new particle
    float startSpeed = 2.0f;               ///< metres a second at birth
    float startLifetime = 1.0f;            ///< seconds a particle lives
    float startSize = 0.2f;                ///< metres across at birth
    float spread = 25.0f;                  ///< degrees, half-angle of the emission cone
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; ///< local axis the cone points along
    float gravity = 0.0f;                  ///< multiple of 9.81 m/s² pulling down
    float drag = 0.0f;                     ///< fraction of the velocity lost a second
    int maxParticles = 500;                ///< emission pauses while this many are alive
    bool worldSpace = true;                ///< particles stay where emitted when the object moves
    std::shared_ptr<Texture> texture;      ///< none: soft round dots

    void setEmitting(bool on) { emitting = on; }
    bool isEmitting() const { return emitting; }
    void setRate(float perSecond) { rate = perSecond < 0.0f ? 0.0f : perSecond; }
    void setStartColour(const glm::vec4& c) { startColour = c; }
    void play() { emitting = true; }
    void stop() { emitting = false; }

    /// Emits `count` particles now, whether or not emission is on.
    void emit(int count);
    /// Removes every particle.
    void clear();
    /// Advances every particle and emits by `rate` over `seconds` (update() does this each frame).
    void simulate(float seconds);

    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t aliveCount() const { return particles_.size(); }

    void update() override;
    void onDisable() override;

private:
    std::vector<Particle> particles_;
    float carry_ = 0.0f;  ///< fraction of a particle owed from earlier frames
};

}  // namespace rideout
