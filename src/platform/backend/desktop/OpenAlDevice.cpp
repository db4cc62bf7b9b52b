/*
 * Makes OpenAL play the current state of a Mixer. Each update() drops sources whose voice is gone,
 * brings the others into line with their voices, sets the listener, then deletes the buffers of
 * freed clips. Sources hold their clips while buffers only watch them, so a buffer lasts as long
 * as a source uses it. open() plays to an output device and openLoopback() renders into memory
 * through render(); both close whatever was open and share finishOpening(), and a non-null context
 * marks success.
 */
#include "platform/backend/desktop/OpenAlDevice.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Log.hpp"

namespace rideout {

namespace {

// Applied before std::clamp and std::max, which would pass a NaN straight through.
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Gives a unit vector, or the fallback when the length is near zero or not finite: (0, 0, 2)
// becomes (0, 0, 1), while (0, 0, 0) would divide by zero.
glm::vec3 directionOr(const glm::vec3& v, const glm::vec3& fallback) {
    const float len = glm::length(v);
    return std::isfinite(len) && len > 1e-6f ? v / len : fallback;
}

}  // namespace

struct OpenAlDevice::State {
    // Watches the clip without keeping it alive; an expired pointer tells bufferFor() and
    // pruneBuffers() that the AL buffer can go.
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
    };
    struct Source {
        ALuint id = 0;
        // Held so a clip cannot be freed (and its address reused) while its buffer is bound.
        std::shared_ptr<const AudioClip> clip;
        // The voice's start count at the last update; a different value makes update() play the
        // source again.
        std::uint32_t starts = 0;
        // What the last update asked for, not what OpenAL reports: it stays true after a one-shot
        // has run out.
        bool playing = false;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int sampleRate = 0;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool floatBuffers = false;
    bool warnedSourceLimit = false;
    std::map<const AudioClip*, Buffer> buffers;
    std::map<Mixer::VoiceId, Source> sources;

    // Several devices may live in one process (tests), and AL calls act on the current context.
    void makeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Returns the cached buffer or uploads the clip. 0 stands for no clip, an empty one or a
    // failed upload, and update() does not play a voice that gets it.
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (!clip || clip->sampleCount() == 0) return 0;
        if (const auto it = buffers.find(clip.get()); it != buffers.end()) {
            if (!it->second.clip.expired()) return it->second.id;
            // A freed clip's address was reused by a new one; no source can still hold the old buffer.
            alDeleteBuffers(1, &it->second.id);
            buffers.erase(it);
        }
        // Clears any older error, so the checks below see only what these calls caused.
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) {
            Log::warning(str("Sound: could not make a buffer for clip '", clip->name(), "'; it stays silent"));
            return 0;
        }
        const auto& samples = clip->samples();
        if (floatBuffers) {
            alBufferData(id, AL_FORMAT_MONO_FLOAT32, samples.data(),
                         static_cast<ALsizei>(samples.size() * sizeof(float)), clip->sampleRate());
        } else {
            // Without float support samples become 16-bit: 0.5 gives 16383.5, rounded to 16384,
            // and -1.0 gives -32767.
            std::vector<ALshort> pcm(samples.size());
            std::transform(samples.begin(), samples.end(), pcm.begin(),
                           [](float s) { return static_cast<ALshort>(std::lround(s * 32767.0f)); });
            alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(ALshort)),
                         clip->sampleRate());
        }
        if (alGetError() != AL_NO_ERROR) {
            Log::warning(str("Sound: could not upload clip '", clip->name(), "'; it stays silent"));
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers.emplace(clip.get(), Buffer{clip, id});
        return id;
    }

    // OpenAL refuses to delete a buffer still attached to a source, so sources have to go through
    // here before their buffers are deleted. The caller erases the map entry, which lets go of the
    // clip.
    void dropSource(Source& source) {
        alSourceStop(source.id);
        alSourcei(source.id, AL_BUFFER, 0);
        alDeleteSources(1, &source.id);
    }

    // A clip cannot expire while a source holds it, so the buffers deleted here are attached to
    // none.
    void pruneBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Needs `device` set. On failure it closes the device and nulls both pointers, so the caller
    // must not close it again. Null attributes leave the choices to the device.
    bool finishOpening(const ALCint* attributes, const char* what) {
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) {
            Log::warning(str("Sound: the ", what, " opened but no playback context could be made; the game goes on "
                             "without sound"));
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            context = nullptr;
            device = nullptr;
            return false;
        }
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
        // At rolloff 1 the gain is reference over distance: with a reference of 2, a sound at 8
        // plays at 2/8 = 0.25. Nearer than the reference or beyond the maximum distance it stops
        // changing.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }
};

OpenAlDevice::OpenAlDevice() : OpenAlDevice(Settings{}) {}

// The state is made here and close() only overwrites its contents, so the methods use it without a
// null check.
OpenAlDevice::OpenAlDevice(const Settings& settings) : settings_(settings), state_(std::make_unique<State>()) {}

OpenAlDevice::~OpenAlDevice() { close(); }

bool OpenAlDevice::open(const std::string& deviceName) {
    close();
    State& s = *state_;
    s.device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!s.device) {
        Log::warning(str("Sound: no output device could be opened (",
                         deviceName.empty() ? std::string("the default device") : "'" + deviceName + "'",
                         "); the game goes on without sound. Check the system's audio output, or set "
                         "ALSOFT_DRIVERS=null to run silently on purpose"));
        return false;
    }
    if (!s.finishOpening(nullptr, "sound device")) return false;
    // No rate was requested, so the one the device runs at is read back.
    ALCint frequency = 0;
    alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &frequency);
    s.sampleRate = frequency;
    return true;
}

bool OpenAlDevice::openLoopback(int sampleRate) {
    close();
    State& s = *state_;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        Log::warning("Sound: this OpenAL has no loopback rendering (ALC_SOFT_loopback); nothing will be rendered");
        return false;
    }
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // The device is opened last in this condition, only when all three functions were found, so a
    // missing one leaves nothing to close.
    if (!openLoop || !formatSupported || !s.renderSamples || !(s.device = openLoop(nullptr))) {
        Log::warning("Sound: the loopback device could not be opened; nothing will be rendered");
        s.renderSamples = nullptr;
        return false;
    }
    if (formatSupported(s.device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        Log::warning(str("Sound: the loopback device cannot render float stereo at ", sampleRate,
                         " Hz; pick another rate"));
        alcCloseDevice(s.device);
        s.device = nullptr;
        s.renderSamples = nullptr;
        return false;
    }
    // Head-related filtering would colour the test renders, so it is asked off where it exists.
    std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                      ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate};
    if (alcIsExtensionPresent(s.device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.push_back(ALC_HRTF_SOFT);
        attributes.push_back(ALC_FALSE);
    }
    // A zero ends the list of key and value pairs.
    attributes.push_back(0);
    // A failed finishOpening() has already closed the device, which leaves only the function
    // pointer to reset.
    if (!s.finishOpening(attributes.data(), "loopback device")) {
        s.renderSamples = nullptr;
        return false;
    }
    s.loopback = true;
    s.sampleRate = sampleRate;
    return true;
}

// Also runs before each opening, when there may be nothing to close. The order matters: sources
// before the buffers they hold, both while the context is current, then the context, then the
// device, which OpenAL will not close while it still has contexts or buffers.
void OpenAlDevice::close() {
    State& s = *state_;
    if (s.context) {
        s.makeCurrent();
        for (auto& [id, source] : s.sources) s.dropSource(source);
        for (auto& [clip, buffer] : s.buffers) alDeleteBuffers(1, &buffer.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
    }
    if (s.device) alcCloseDevice(s.device);
    *state_ = State{};
}

bool OpenAlDevice::isOpen() const { return state_->context != nullptr; }

bool OpenAlDevice::isLoopback() const { return isOpen() && state_->loopback; }

// 0 while closed, since close() resets the whole state.
int OpenAlDevice::sampleRate() const { return state_->sampleRate; }

std::size_t OpenAlDevice::bufferCount() const { return state_->buffers.size(); }

std::size_t OpenAlDevice::sourceCount() const { return state_->sources.size(); }

void OpenAlDevice::update(const Mixer& mixer) {
    State& s = *state_;
    if (!s.context) return;
    s.makeCurrent();
    const auto& voices = mixer.voices();

    // Runs first so that sources freed here are available to new voices below.
    for (auto it = s.sources.begin(); it != s.sources.end();) {
        if (voices.contains(it->first)) {
            ++it;
        } else {
            s.dropSource(it->second);
            it = s.sources.erase(it);
        }
    }

    for (const auto& [voiceId, voice] : voices) {
        auto found = s.sources.find(voiceId);
        if (found == s.sources.end()) {
            alGetError();
            ALuint id = 0;
            alGenSources(1, &id);
            if (alGetError() != AL_NO_ERROR) {
                // Logged once per opening. The voice gets no map entry, so the next update tries
                // again and it can start once a source is free.
                if (!s.warnedSourceLimit)
                    Log::warning(str("Sound: out of playback sources at ", s.sources.size(),
                                     " voices; further voices stay silent"));
                s.warnedSourceLimit = true;
                continue;
            }
            alSourcef(id, AL_REFERENCE_DISTANCE, settings_.referenceDistance);
            alSourcef(id, AL_MAX_DISTANCE, settings_.maxDistance);
            alSourcef(id, AL_ROLLOFF_FACTOR, settings_.rolloff);
            // Beginning with no clip and not playing makes the steps below attach the buffer and
            // start the voice in this same update.
            found = s.sources.emplace(voiceId, State::Source{id, nullptr, voice.starts, false}).first;
        }
        State::Source& source = found->second;

        const ALuint buffer = s.bufferFor(voice.clip);
        const bool clipChanged = voice.clip != source.clip;
        // OpenAL rejects a new buffer on a playing source, so it is stopped first. Replacing
        // source.clip may free the old clip, whose buffer is detached by then.
        if (clipChanged) {
            alSourceStop(source.id);
            alSourcei(source.id, AL_BUFFER, static_cast<ALint>(buffer));
            source.clip = voice.clip;
        }

        alSourcef(source.id, AL_GAIN, std::clamp(finiteOr(voice.gain, 0.0f), 0.0f, 1.0f));
        alSourcef(source.id, AL_PITCH, std::max(finiteOr(voice.pitch, 1.0f), 0.0f));
        alSourcei(source.id, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
        // A voice that is not spatial sits at the origin relative to the listener, at distance 0,
        // so distance does not weaken it and it follows the listener around.
        alSourcei(source.id, AL_SOURCE_RELATIVE, voice.spatial ? AL_FALSE : AL_TRUE);
        const glm::vec3 at = voice.spatial ? voice.position : glm::vec3(0.0f);
        alSource3f(source.id, AL_POSITION, finiteOr(at.x, 0.0f), finiteOr(at.y, 0.0f), finiteOr(at.z, 0.0f));

        const bool shouldPlay = voice.playing && buffer != 0;
        if (!shouldPlay) {
            // The real state is asked for, as source.playing can still be true for a sound that
            // ended by itself.
            ALint state = AL_STOPPED;
            alGetSourcei(source.id, AL_SOURCE_STATE, &state);
            // A paused source counts as well, so a voice that should not play is left stopped
            // rather than resumable.
            if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source.id);
        } else if (!source.playing || voice.starts != source.starts || clipChanged) {
            // A one-shot that ended by itself is left alone until the next play request.
            alSourcePlay(source.id);
        }
        // Stored only after the test above has compared the old values with the voice.
        source.playing = shouldPlay;
        source.starts = voice.starts;
    }

    const Listener& listener = mixer.listener();
    alListenerf(AL_GAIN, std::clamp(finiteOr(listener.volume, 0.0f), 0.0f, 1.0f));
    alListener3f(AL_POSITION, finiteOr(listener.position.x, 0.0f), finiteOr(listener.position.y, 0.0f),
                 finiteOr(listener.position.z, 0.0f));
    const glm::vec3 forward = directionOr(listener.forward, {0.0f, 0.0f, -1.0f});
    const glm::vec3 up = directionOr(listener.up, {0.0f, 1.0f, 0.0f});
    // OpenAL takes both vectors in one array, forward first.
    const ALfloat orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);

    // Comes last because dropped sources and clip changes above may have released the final hold
    // on a clip.
    s.pruneBuffers();
}

// Advances the loopback device by `frames` and returns the mix interleaved, frames times channels
// floats long. Without an open loopback device or a positive count the result is empty.
std::vector<float> OpenAlDevice::render(int frames) {
    State& s = *state_;
    if (!s.context || !s.loopback || !s.renderSamples || frames <= 0) return {};
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    s.renderSamples(s.device, out.data(), frames);
    return out;
}

}  // namespace rideout
