/*
 * Keeps a source's play state on its own clock and copies it into one mixer voice. Playing only
 * raises flags; each frame advance comes before writeVoice, because a pending restart holds the
 * clock at zero until writeVoice passes it to the mixer. Without an audio system, update runs the
 * clock and clears the restart itself. Disabling gives the voice back, and a later write adds a
 * new one.
 */
#include "platform/audio/AudioSource.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerAudioSourceTypes(TypeRegistry& types) {
    types.component<AudioSource>("AudioSource", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(clip, volume, pitch, loop, mute, playOnAwake, spatial));
        t.op("Play", &AudioSource::play);
        t.op("Stop", &AudioSource::stop);
        t.op("IsPlaying", &AudioSource::isPlaying);
    });
}

void AudioSource::setVolume(float v) { volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

void AudioSource::play() {
    if (!clip) {
        playing_ = false;
        return;
    }
    playing_ = true;
    restart_ = true;
    elapsed_ = 0.0;
}

void AudioSource::stop() {
    playing_ = false;
    restart_ = false;
}

void AudioSource::advance(float unscaledDelta) {
    if (!playing_) return;
    if (!clip) {
        playing_ = false;
        return;
    }
    if (restart_) return;  // the clip starts this frame; time runs from the next
    elapsed_ += unscaledDelta;
    // At pitch 2 a 3 s clip ends after 1.5 s; a negative pitch counts by its size, and at pitch 0
    // the clip never ends by itself.
    const float speed = std::abs(pitch);
    if (!loop && speed > 0.0f && elapsed_ >= clip->length() / speed) playing_ = false;
}

void AudioSource::writeVoice(Mixer& mixer) {
    Voice* found = nullptr;
    // The kept pointer holds only for the same mixer at the same epoch; otherwise the id is looked
    // up, and a voice that is gone is added anew.
    if (voice_ != 0) found = found_ && foundIn_ == &mixer && foundAt_ == mixer.epoch() ? found_ : mixer.find(voice_);
    if (!found) {
        voice_ = mixer.add();
        found = mixer.find(voice_);
    }
    found_ = found;
    foundIn_ = &mixer;
    foundAt_ = mixer.epoch();
    Voice& v = *found;
    if (v.clip != clip) v.clip = clip;
    // Where a silent voice stands matters to no one; it is written again before it sounds.
    if (playing_ || restart_ || v.playing) v.position = transform().position();
    v.gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    v.pitch = pitch;
    v.loop = loop;
    v.spatial = spatial;
    if (restart_) {
        mixer.play(voice_);
        restart_ = false;
    } else if (!playing_ && v.playing) {
        mixer.stop(voice_);
    }
}

void AudioSource::start() {
    if (playOnAwake) play();
}

void AudioSource::update() {
    // Without an audio system nothing else keeps the clock, and a clip must still end.
    if (!AudioSystem::of(engine())) {
        advance(engine().time().unscaledDelta());
        restart_ = false;
    }
}

void AudioSource::releaseVoice() {
    // Disabling and destroying both come here; the zeroed id makes a second call do nothing.
    if (voice_ == 0) return;
    if (AudioSystem* system = AudioSystem::of(engine())) system->mixer().remove(voice_);
    voice_ = 0;
}

void AudioSource::onDisable() {
    stop();
    releaseVoice();
}

void AudioSource::onDestroy() { releaseVoice(); }

}  // namespace rideout
