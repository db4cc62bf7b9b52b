/*
 * Plays generated clips through an OpenAlDevice opened for loopback and measures the samples it
 * renders, so pitch, gain, sides and voice lifetime can be checked without a sound card. The
 * fixture tests change a voice in a Mixer, pass the mixer to device.update, then pull interleaved
 * samples with device.render. Small helpers reduce those samples to one channel, an rms level or a
 * frequency. The update has to come before the render, because that is where the device is given
 * the mixer. The last two tests work without the fixture and cover a failed open, a reopen and a
 * close.
 */
#include "platform/backend/desktop/OpenAlDevice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

// Divides evenly by 10 and 100, so kRate / 10 = 4410 frames is exactly 100 ms and kRate / 100 =
// 441 frames exactly 10 ms.
constexpr int kRate = 44100;

std::shared_ptr<const AudioClip> sine(double hz, int rate, double seconds, bool loops) {
    // Rounding keeps a product that lands just under a whole number from losing a sample; 0.02 s
    // at 44100 gives 882.
    std::vector<float> s(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return std::make_shared<const AudioClip>("sine", rate, std::move(s), loops);
}

std::vector<float> channel(const std::vector<float>& interleaved, int which) {
    std::vector<float> out;
    // Index 0 picks left and 1 picks right from left-right pairs, stepping one frame at a time.
    for (std::size_t i = static_cast<std::size_t>(which); i < interleaved.size(); i += OpenAlDevice::channels)
        out.push_back(interleaved[i]);
    return out;
}

double rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s) sum += double(x) * x;
    // Empty input reads as level 0 instead of dividing by zero, so a render that returns nothing
    // fails the checks that expect sound.
    return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
}

// Rising zero crossings, interpolated between samples, over the time they span.
double frequency(const std::vector<float>& s, int rate) {
    // Crossing positions are never negative, so -1 can mean that none has been found yet.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            // Between -0.1 and 0.3 the fraction is -0.1 / -0.4 = 0.25, a quarter of a sample after
            // i - 1.
            const double at = double(i - 1) + s[i - 1] / double(s[i - 1] - s[i]);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 51 crossings over 4410 samples at 44100 give 50 * 44100 /
    // 4410 = 500 Hz.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

class OpenAlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a device
        // that did not open.
        ASSERT_TRUE(device.openLoopback(kRate));
        voice = mixer.add();
        mixer.find(voice)->clip = sine(500.0, kRate, 1.0, true);
        mixer.find(voice)->loop = true;
        mixer.find(voice)->spatial = false;
        mixer.play(voice);
    }

    Voice& v() { return *mixer.find(voice); }

    /// Applies the mixer, lets gain changes settle, then returns a tenth of a second of the left channel.
    std::vector<float> hear() {
        device.update(mixer);
        // These 2048 discarded frames last about 46 ms at 44100.
        device.render(2048);
        return channel(device.render(kRate / 10), 0);
    }

    OpenAlDevice device;
    Mixer mixer;
    Mixer::VoiceId voice = 0;
};

TEST_F(OpenAlDeviceTest, PitchScalesTheFrequencyHeard) {
    struct Case {
        int clipRate;
        float pitch;
        double hz;
    };
    // The last case has half the output rate: played sample for sample it would sound at 1000 Hz,
    // so 500 Hz shows that the clip's own rate is respected.
    const Case cases[] = {{kRate, 1.0f, 500.0}, {kRate, 2.0f, 1000.0}, {kRate, 0.5f, 250.0}, {22050, 1.0f, 500.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip rate " << c.clipRate << ", pitch " << c.pitch);
        // No play call follows the swap, so the voice must go on sounding with its new clip.
        v().clip = sine(500.0, c.clipRate, 1.0, true);
        v().pitch = c.pitch;
        EXPECT_NEAR(frequency(hear(), kRate), c.hz, c.hz * 0.05);
    }
}

TEST_F(OpenAlDeviceTest, PitchTwoDoublesTheFrequency) {
    v().pitch = 1.0f;
    const double base = frequency(hear(), kRate);
    v().pitch = 2.0f;
    const double doubled = frequency(hear(), kRate);
    ASSERT_GT(base, 0.0);
    EXPECT_NEAR(doubled / base, 2.0, 0.1);
}

TEST_F(OpenAlDeviceTest, VoiceGainAndListenerVolumeScaleTheOutput) {
    const double full = rms(hear());
    ASSERT_GT(full, 0.05);
    struct Case {
        float gain;
        float volume;
        double ratio;
    };
    // NaN fails every ordered comparison and so slips through a plain clamp; here it has to end as
    // silence.
    const Case cases[] = {
        {0.5f, 1.0f, 0.5},
        {1.0f, 0.5f, 0.5},
        {1.0f, 0.0f, 0.0},
        {0.0f, 1.0f, 0.0},
        {3.0f, 1.0f, 1.0},  // gains stay within 0..1
        {-1.0f, 1.0f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", volume " << c.volume);
        v().gain = c.gain;
        mixer.listener().volume = c.volume;
        EXPECT_NEAR(rms(hear()) / full, c.ratio, 0.03);
    }
}

TEST_F(OpenAlDeviceTest, StoppedVoiceFallsSilent) {
    ASSERT_GT(rms(hear()), 0.05);
    mixer.stop(voice);
    EXPECT_LT(rms(hear()), 1e-4);
    mixer.play(voice);
    EXPECT_GT(rms(hear()), 0.05);
}

TEST_F(OpenAlDeviceTest, OneShotEndsByItselfAndPlaysAgainOnlyWhenAsked) {
    v().clip = sine(500.0, kRate, 0.02, false);
    v().loop = false;
    mixer.play(voice);
    EXPECT_LT(rms(hear()), 1e-4);  // the 20 ms clip ended while the gain settled
    // The voice still reads as playing after its clip has run out, so that flag alone must not
    // make the device start it again.
    ASSERT_TRUE(v().playing);
    // Renders 10 ms straight after the update instead of calling hear(), whose 46 ms of settling
    // would outlast a restarted 20 ms clip and hide it.
    device.update(mixer);
    EXPECT_LT(rms(channel(device.render(kRate / 100), 0)), 1e-4) << "a finished one-shot must not restart by itself";

    mixer.play(voice);
    device.update(mixer);
    EXPECT_GT(rms(channel(device.render(kRate / 100), 0)), 0.05);
}

TEST_F(OpenAlDeviceTest, PlayingAgainRestartsTheClip) {
    // A clip that is loud only in its first 10 ms: heard again only if the play request rewinds it.
    std::vector<float> s(kRate / 2, 0.0f);
    for (std::size_t i = 0; i < kRate / 100; ++i) s[i] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 500.0 * i / kRate));
    v().clip = std::make_shared<const AudioClip>("blip", kRate, std::move(s), false);
    v().loop = false;
    mixer.play(voice);
    device.update(mixer);
    // 100 ms is past the loud part but well inside the half-second clip, so the second play
    // request meets a voice that is still running.
    device.render(kRate / 10);
    mixer.play(voice);
    device.update(mixer);
    EXPECT_GT(rms(channel(device.render(kRate / 100), 0)), 0.05);
}

TEST_F(OpenAlDeviceTest, RemovedVoicesAndReleasedClipsFreeTheirResources) {
    const auto second = mixer.add();
    mixer.find(second)->clip = v().clip;  // one buffer serves both
    mixer.play(second);
    device.update(mixer);
    EXPECT_EQ(device.sourceCount(), 2u);
    EXPECT_EQ(device.bufferCount(), 1u);

    // The two voices hold the only references the test has to the clip, so removing both lets its
    // buffer go as well.
    mixer.remove(voice);
    mixer.remove(second);
    EXPECT_LT(rms(hear()), 1e-4);
    EXPECT_EQ(device.sourceCount(), 0u);
    EXPECT_EQ(device.bufferCount(), 0u);
}

TEST_F(OpenAlDeviceTest, SpatialVoicesAreHeardFromTheirSide) {
    enum class Side { Left, Right, Middle };
    struct Case {
        const char* what;
        bool spatial;
        glm::vec3 position;
        glm::vec3 forward;
        Side louder;
    };
    // A listener facing -z has +x on its right. Facing +z, the same point is on its left, which is
    // why the third case expects Left.
    const Case cases[] = {
        {"to the right", true, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, Side::Right},
        {"to the left", true, {-3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, Side::Left},
        {"right of a listener turned round", true, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, Side::Left},
        {"not spatial", false, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, Side::Middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v().spatial = c.spatial;
        v().position = c.position;
        mixer.listener().forward = c.forward;
        device.update(mixer);
        device.render(2048);
        // Both channels come from one render, so they cover the same stretch of time.
        const auto out = device.render(kRate / 10);
        const double left = rms(channel(out, 0)), right = rms(channel(out, 1));
        switch (c.louder) {
            case Side::Left: EXPECT_GT(left, 1.5 * right); break;
            case Side::Right: EXPECT_GT(right, 1.5 * left); break;
            case Side::Middle: EXPECT_NEAR(left, right, 0.01 * (left + right)); break;
        }
    }
}

// The last argument of setenv is 0, so a driver choice already in the environment is kept.
TEST(OpenAlDevice, WithoutADeviceEveryCallIsANoOp) {
    // Keeps a run outside the test harness off the real sound backends.
    setenv("ALSOFT_DRIVERS", "null", 0);
    LogCapture log;
    OpenAlDevice device;
    EXPECT_FALSE(device.open("no such output device"));
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_FALSE(device.isOpen());

    Mixer mixer;
    mixer.find(mixer.add())->clip = sine(500.0, kRate, 0.1, false);
    mixer.play(1);
    device.update(mixer);
    EXPECT_TRUE(device.render(256).empty());
    EXPECT_EQ(device.sourceCount(), 0u);
    // Still one warning: update and render on a closed device add none of their own.
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(OpenAlDevice, ReopeningReplacesTheLoopbackDevice) {
    OpenAlDevice device;
    ASSERT_TRUE(device.openLoopback(48000));
    EXPECT_EQ(device.sampleRate(), 48000);
    ASSERT_TRUE(device.openLoopback(22050));
    EXPECT_EQ(device.sampleRate(), 22050);
    // 100 frames of two channels make 200 floats.
    EXPECT_EQ(device.render(100).size(), 200u);
    device.close();
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(device.render(100).empty());
}

}  // namespace
}  // namespace rideout
