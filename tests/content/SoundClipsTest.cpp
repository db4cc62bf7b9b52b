#include "content/SoundClips.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace rideout {
namespace {

double rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The firing rate: the shortest shift, among engine rates of 10..200 Hz, at which the loop matches
// itself nearly as well as at its best shift (every multiple of the period matches too).
double firingHz(const AudioClip& clip) {
    const auto& s = clip.samples();
    const int rate = clip.sampleRate();
    std::vector<double> match(static_cast<std::size_t>(rate / 10 + 1), 0.0);
    double best = 0.0;
    for (int lag = rate / 200; lag <= rate / 10; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i < s.size(); ++i) sum += double(s[i]) * s[(i + lag) % s.size()];
        match[lag] = sum;
        best = std::max(best, sum);
    }
    int lag = rate / 200;
    while (match[lag] < 0.8 * best) ++lag;
    return double(rate) / lag;
}

TEST(SoundClips, TheGameFindsEveryClipItNames) {
    for (const char* name : {"engine_idle", "engine_low", "engine_high", "horn", "crash", "nitro",
                             "gear_change", "skid", "ground_rumble", "gravel", "water_spray", "siren", "siren_yelp"}) {
        SCOPED_TRACE(name);
        const auto& names = SoundClips::names();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        const auto clip = SoundClips::make(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
    }
    for (const char* layer : {"engine_idle", "engine_low", "engine_high"}) EXPECT_TRUE(SoundClips::make(layer)->loops());
}

TEST(SoundClips, AClipIsMadeWhenFirstPlayedNotWhenLoaded) {
    SoundClips::clearCache();
    const auto clip = SoundClips::make(SoundClips::names().front());
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->made()) << "loading a scene names its clips; a headless run never plays them";
    EXPECT_GT(clip->sampleCount(), 0u);
    EXPECT_TRUE(clip->made());
}

TEST(SoundClips, UnknownNamesGiveNothing) {
    EXPECT_EQ(SoundClips::make(""), nullptr);
    EXPECT_EQ(SoundClips::make("engine"), nullptr);
    EXPECT_EQ(SoundClips::make("Horn"), nullptr);
}

TEST(SoundClips, EveryClipIsAudibleWithoutClipping) {
    for (const auto& name : SoundClips::names()) {
        SCOPED_TRACE(name);
        const auto clip = SoundClips::make(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.1);
        EXPECT_LT(clip->length(), 5.0);
        EXPECT_GT(rms(clip->samples()), 0.05);
        float peak = 0.0f;
        for (float s : clip->samples()) peak = std::max(peak, std::abs(s));
        // Headroom below full scale: a sample at the limit means the synthesis overloaded.
        EXPECT_LT(peak, 0.99f);
    }
}

// Played in a loop, the last sample is followed by the first. The step across that seam, and the
// curvature there, must look like those just before and after it; a click would stand far out.
TEST(SoundClips, LoopsJoinWithoutAClick) {
    for (const auto& name : SoundClips::names()) {
        const auto clip = SoundClips::make(name);
        if (!clip->loops()) continue;
        SCOPED_TRACE(name);
        const auto& s = clip->samples();
        const std::size_t n = s.size();
        const std::size_t near = static_cast<std::size_t>(clip->sampleRate() / 500);  // 2 ms each side
        ASSERT_GT(n, 4 * near);
        const auto at = [&](long i) { return double(s[static_cast<std::size_t>((i + long(n)) % long(n))]); };
        const auto step = [&](long i) { return std::abs(at(i) - at(i - 1)); };
        const auto bend = [&](long i) { return std::abs(at(i + 1) - 2.0 * at(i) + at(i - 1)); };

        double nearStep = 0.0, nearBend = 0.0, largestStep = 0.0;
        for (long i = 2; i < long(n) - 1; ++i) largestStep = std::max(largestStep, step(i));
        for (long d = 2; d <= long(near); ++d) {
            nearStep = std::max({nearStep, step(d), step(-d + 1)});
            nearBend = std::max({nearBend, bend(d), bend(-d)});
        }
        EXPECT_LE(step(0), largestStep);
        EXPECT_LE(step(0), 1.5 * nearStep);
        EXPECT_LE(bend(0), 1.5 * nearBend);
        EXPECT_LE(bend(-1), 1.5 * nearBend);
    }
}

TEST(SoundClips, OneShotsStartAndEndInSilence) {
    for (const auto& name : SoundClips::names()) {
        const auto clip = SoundClips::make(name);
        if (clip->loops()) continue;
        SCOPED_TRACE(name);
        const auto& s = clip->samples();
        EXPECT_LT(std::abs(s.front()), 0.01f);
        EXPECT_LT(std::abs(s.back()), 0.01f);
        EXPECT_LT(rms(s, s.size() - s.size() / 50), 0.05);
    }
}

TEST(SoundClips, EngineLayersRiseInPitch) {
    const double idle = firingHz(*SoundClips::make("engine_idle"));
    const double low = firingHz(*SoundClips::make("engine_low"));
    const double high = firingHz(*SoundClips::make("engine_high"));
    EXPECT_GT(idle, 15.0);
    EXPECT_GT(low, idle * 1.3);
    EXPECT_GT(high, low * 1.3);
    EXPECT_LT(high, 150.0);
}

TEST(SoundClips, ClipsAreSharedAndTheSameOnEveryRun) {
    const auto first = SoundClips::make("skid");
    EXPECT_EQ(SoundClips::make("skid"), first);
    SoundClips::clearCache();
    // Made after other clips this time: no clip's noise may depend on what was made before it.
    SoundClips::make("crash");
    const auto again = SoundClips::make("skid");
    EXPECT_NE(again, first);
    EXPECT_EQ(again->samples(), first->samples());
}

}  // namespace
}  // namespace rideout
