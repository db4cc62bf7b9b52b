#pragma once
// What should be sounding right now, independent of any sound device. Audio sources write their
// voice every frame; a device (or nothing, headless) reads the whole mixer and makes it heard.
#include <cstdint>
#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "platform/audio/AudioClip.hpp"

namespace rideout {

struct Voice {
    std::shared_ptr<const AudioClip> clip;  ///< nothing sounds without one
    glm::vec3 position{0.0f};               ///< world metres; ignored unless spatial
    float gain = 1.0f;                      ///< linear amplitude, 0..1 (devices clamp)
    float pitch = 1.0f;                     ///< playback speed factor; 2 is an octave up
    bool loop = false;
    bool playing = false;
    bool spatial = true;  ///< false: heard at the listener's head whatever the position
    /// Bumped by every play request, so playing an already playing voice restarts its clip.
    std::uint32_t starts = 0;
};

struct Listener {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float volume = 1.0f;  ///< global volume, 0..1; 0 silences everything
};

class Mixer {
public:
    using VoiceId = std::uint32_t;

    /// A fresh, silent voice. Ids are never reused, so a device can tell a new voice from an old one.
    VoiceId add();
    void remove(VoiceId id);
    /// Null when the voice was removed or never existed.
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;

    /// Starts the voice from the beginning of its clip, also when it is already playing.
    void play(VoiceId id);
    void stop(VoiceId id);

    Listener& listener() { return listener_; }
    const Listener& listener() const { return listener_; }
    const std::map<VoiceId, Voice>& voices() const { return voices_; }
    /// Moves on whenever a voice is removed (no two mixers ever share one): a voice found while it
    /// stands is where it was found, so a source need not look its own up again every frame.
    std::uint64_t epoch() const { return epoch_; }

    /// Removes every voice and restores the default listener.
    void clear();

private:
    std::map<VoiceId, Voice> voices_;
    Listener listener_;
    VoiceId nextId_ = 1;
    std::uint64_t epoch_ = nextEpoch();
    static std::uint64_t nextEpoch();
};

}  // namespace rideout
