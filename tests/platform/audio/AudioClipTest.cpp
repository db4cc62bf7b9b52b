/*
 * Checks that a clip, given its samples directly or through a maker, reports its length as samples
 * over rate and keeps samples within -1 to 1.
 */
#include "platform/audio/AudioClip.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rideout {
namespace {

TEST(AudioClip, LengthIsSamplesOverRate) {
    const AudioClip clip("tone", 22050, std::vector<float>(11025, 0.0f), true);
    EXPECT_DOUBLE_EQ(clip.length(), 0.5);
    EXPECT_EQ(clip.sampleCount(), 11025u);
    EXPECT_TRUE(clip.loops());
}

TEST(AudioClip, SamplesAreKeptWithinRange) {
    const AudioClip clip("loud", 44100,
                         {2.0f, -3.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()});
    // Finite values clamp to the nearer limit, but infinity becomes 0 like NaN, not 1.
    const std::vector<float> expected = {1.0f, -1.0f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(clip.samples(), expected);
}

TEST(AudioClip, AMadeClipIsMadeOnceWhenFirstAskedAndKeptInRange) {
    int made = 0;
    const AudioClip clip("later", 22050, AudioClip::Maker([&made] {
                             ++made;
                             return std::vector<float>{0.5f, 4.0f, -0.25f, 0.0f};
                         }));
    EXPECT_FALSE(clip.made());
    EXPECT_EQ(made, 0) << "nothing is made until asked";
    // Length depends on the sample count, so asking for it runs the maker.
    EXPECT_DOUBLE_EQ(clip.length(), 4.0 / 22050);
    EXPECT_TRUE(clip.made());
    const std::vector<float> expected = {0.5f, 1.0f, -0.25f, 0.0f};
    EXPECT_EQ(clip.samples(), expected);
    // samples() reused what length() had made, so the count stays at 1.
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace rideout
