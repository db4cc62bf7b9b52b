#include "platform/audio/AudioClip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Log.hpp"

namespace rideout {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples, bool loops)
    : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)), loops_(loops) {
    if (sampleRate_ <= 0) {
        Log::error(str("Audio clip '", name_, "' has sample rate ", sampleRate_,
                       "; it is treated as 22050 Hz"));
        sampleRate_ = 22050;
    }
    for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

double AudioClip::length() const {
    return static_cast<double>(samples_.size()) / sampleRate_;
}

}  // namespace rideout
