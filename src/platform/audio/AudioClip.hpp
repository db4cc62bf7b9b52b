#pragma once
// A mono sound held in memory: what an audio source plays and a sound device uploads.
#include <cstddef>
#include <string>
#include <vector>

namespace rideout {

class AudioClip {
public:
    static constexpr const char* kAssetKind = "clip";  ///< data names clips "clip:NAME"

    /// Samples outside -1..1 are clamped and non-finite ones become 0, so every consumer can trust
    /// the range.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples, bool loops = false);

    const std::string& name() const { return name_; }
    const std::string& assetName() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<float>& samples() const { return samples_; }
    std::size_t sampleCount() const { return samples_.size(); }
    /// Seconds at pitch 1.
    double length() const;
    /// Whether the clip was made to repeat seamlessly; a hint, the source decides whether it loops.
    bool loops() const { return loops_; }

private:
    std::string name_;
    int sampleRate_;
    std::vector<float> samples_;
    bool loops_;
};

}  // namespace rideout
