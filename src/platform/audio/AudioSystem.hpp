#pragma once
// Owns the Mixer the desktop plays: after every lateUpdate each live audio source writes its voice,
// and the listener follows the main camera (or, with none, stays where it is). The global listener
// volume lives here; a process-wide handle lets game code set it without finding the system.
#include <cstdint>
#include <vector>

#include "platform/audio/Mixer.hpp"
#include "platform/core/EngineSystem.hpp"

namespace rideout {

class AudioSource;
class Camera;

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    Mixer& mixer() { return mixer_; }
    const Mixer& mixer() const { return mixer_; }

    /// The global listener volume 0..1 (values outside are clamped).
    float volume() const { return mixer_.listener().volume; }
    void setVolume(float v);

    /// The system of this engine; null when none was added.
    static AudioSystem* of(const Engine& engine);
    /// Listener volume of `engine`'s system; without a system it reads 1 and setting it does nothing.
    static float listenerVolume(const Engine& engine);
    static void setListenerVolume(Engine& engine, float v);

    void afterLateUpdate(Engine& engine) override;

private:
    Mixer mixer_;
    // The live sources and the main camera, gathered again only when the engine's structure
    // generation moves (a component or object came, went, or was switched on or off, or a tag changed).
    const Engine* gatheredFor_ = nullptr;
    std::uint64_t gatheredAt_ = 0;
    std::vector<AudioSource*> sources_;
    const Camera* camera_ = nullptr;
};

}  // namespace rideout
