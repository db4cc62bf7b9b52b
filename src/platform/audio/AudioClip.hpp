#pragma once
// A mono sound held in memory: what an audio source plays and a sound device uploads.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rideout {

class AudioClip {
public:
    static constexpr const char* kAssetKind = "clip";  ///< data names clips "clip:NAME"

    /// Samples outside -1..1 are clamped and non-finite ones become 0, so every consumer can trust
    /// the range.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples, bool loops = false);
    /// A clip whose samples are made the first time anything asks for them (a sound that is never
    /// played, as in a headless run, is never made). `make` may run on any thread, once.
    using Maker = std::function<std::vector<float>()>;
    AudioClip(std::string name, int sampleRate, Maker make, bool loops = false);

    const std::string& name() const { return name_; }
    const std::string& assetName() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<float>& samples() const;
    std::size_t sampleCount() const { return samples().size(); }
    /// Whether the samples have been made yet.
    bool made() const;
    /// Seconds at pitch 1.
    double length() const;
    /// Whether the clip was made to repeat seamlessly; a hint, the source decides whether it loops.
    bool loops() const { return loops_; }

private:
    void makeNow() const;

    std::string name_;
    int sampleRate_;
    mutable Maker make_;
    mutable std::once_flag madeOnce_;
    mutable std::vector<float> samples_;
    mutable std::atomic<bool> made_{false};
    bool loops_;
};

}  // namespace rideout
