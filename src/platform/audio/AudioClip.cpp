/*
 * Makes a clip's samples on first demand and keeps them. Finished samples are wrapped in a maker
 * that runs at once, so both constructors share the same clean-up. Asking for the length also
 * makes the sound, since it counts samples.
 */
#include "platform/audio/AudioClip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Log.hpp"

namespace rideout {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples, bool loops)
    : AudioClip(std::move(name), sampleRate, Maker([s = std::move(samples)]() mutable { return std::move(s); }),
                loops) {
    makeNow();
}

AudioClip::AudioClip(std::string name, int sampleRate, Maker make, bool loops)
    : name_(std::move(name)), sampleRate_(sampleRate), make_(std::move(make)), loops_(loops) {
    if (sampleRate_ <= 0) {
        Log::error(str("Audio clip '", name_, "' has sample rate ", sampleRate_,
                       "; it is treated as 22050 Hz"));
        sampleRate_ = 22050;
    }
}

void AudioClip::makeNow() const {
    // A maker that throws leaves the flag unset, so the next request tries again.
    std::call_once(madeOnce_, [this] {
        if (make_) samples_ = make_();
        make_ = nullptr;
        for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Set last, so a thread that reads true finds the samples finished.
        made_ = true;
    });
}

const std::vector<float>& AudioClip::samples() const {
    makeNow();
    return samples_;
}

bool AudioClip::made() const { return made_; }

double AudioClip::length() const {
    return static_cast<double>(samples().size()) / sampleRate_;
}

}  // namespace rideout
