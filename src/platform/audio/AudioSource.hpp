#pragma once
// A sound at its object's position: writes one Mixer voice every frame (AudioSystem). Headless
// there is no device to say when a clip ends, so a source that does not loop stops by itself after
// its clip's length divided by its pitch, in unscaled time, with or without a device.
#include <memory>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/core/Component.hpp"

namespace rideout {

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;  ///< nothing plays without one
    float volume = 1.0f;              ///< 0..1 linear gain (setVolume clamps)
    float pitch = 1.0f;               ///< playback speed; 2 is an octave up
    bool loop = false;                ///< repeats until stopped
    bool mute = false;                ///< keeps playing, silently
    bool playOnAwake = false;         ///< starts when the object wakes (ambient loops)
    bool spatial = true;              ///< false: heard at the listener whatever the position

    void setClip(std::shared_ptr<const AudioClip> c) { clip = std::move(c); }
    void setVolume(float v);
    void setPitch(float p) { pitch = p; }

    /// Starts the clip from the beginning, also when already playing.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    /// Seconds of unscaled time since the last play.
    double playTime() const { return elapsed_; }

    /// Advances the clock that ends a clip that does not loop.
    void advance(float unscaledDelta);
    /// Writes this source's voice into `mixer` (AudioSystem, after advance, each frame).
    void writeVoice(Mixer& mixer);
    Mixer::VoiceId voice() const { return voice_; }

    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void releaseVoice();

    Mixer::VoiceId voice_ = 0;    ///< in the engine's AudioSystem mixer; 0: none yet
    // Where voice_ was found, in which mixer and at which of its epochs.
    Voice* found_ = nullptr;
    const Mixer* foundIn_ = nullptr;
    std::uint64_t foundAt_ = 0;
    bool playing_ = false;
    bool restart_ = false;        ///< play() since the last advance
    double elapsed_ = 0.0;
};

}  // namespace rideout
