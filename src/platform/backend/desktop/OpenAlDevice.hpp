#pragma once
// Plays a Mixer through OpenAL Soft. Each frame update() makes the device match the mixer: one
// source per voice, one buffer per clip (uploaded once). When no device opens, the game carries on
// silently: every call is then a no-op.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Mixer.hpp"

namespace rideout {

class OpenAlDevice {
public:
    struct Settings {
        float referenceDistance = 4.0f;  ///< metres within which a spatial voice keeps its full gain
        float maxDistance = 250.0f;      ///< metres beyond which it gets no quieter
        float rolloff = 1.0f;            ///< how fast it fades past the reference distance
    };

    OpenAlDevice();
    explicit OpenAlDevice(const Settings& settings);
    ~OpenAlDevice();
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    /// Opens the named output device, or the system's default one when the name is empty. On
    /// failure logs one warning and returns false; the device then stays silent.
    bool open(const std::string& deviceName = {});
    /// Opens a device that plays nowhere and hands its stereo output to render() instead.
    bool openLoopback(int sampleRate);
    void close();

    bool isOpen() const;
    bool isLoopback() const;
    int sampleRate() const;
    /// Output channels render() interleaves.
    static constexpr int channels = 2;

    /// Makes what is heard match the mixer: starts, restarts and stops sources, moves them, sets
    /// gain, pitch and looping, places the listener and applies its volume.
    void update(const Mixer& mixer);

    /// Loopback only: the next `frames` frames of output, interleaved left and right, -1..1.
    /// Empty when the device is not a loopback device.
    std::vector<float> render(int frames);

    /// Buffers held for clips (tests, diagnostics).
    std::size_t bufferCount() const;
    /// Sources held for voices.
    std::size_t sourceCount() const;

private:
    struct State;
    Settings settings_;
    std::unique_ptr<State> state_;
};

}  // namespace rideout
