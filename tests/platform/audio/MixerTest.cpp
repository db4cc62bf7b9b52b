/*
 * Checks that the mixer's ids stay unique across removal and clearing, that play requests add up
 * while stopping leaves their count alone, and that calls with an id no voice has change nothing.
 */
#include "platform/audio/Mixer.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

TEST(Mixer, IdsAreNeverReused) {
    Mixer mixer;
    const auto first = mixer.add();
    mixer.remove(first);
    const auto second = mixer.add();
    EXPECT_NE(first, second);
    EXPECT_EQ(mixer.find(first), nullptr);
    ASSERT_NE(mixer.find(second), nullptr);
    // Clearing must not restart the numbering, or an id kept from before would name a new voice.
    mixer.clear();
    EXPECT_NE(mixer.add(), second);
}

TEST(Mixer, PlayCountsEveryRequestAndStopKeepsTheCount) {
    Mixer mixer;
    const auto id = mixer.add();
    EXPECT_FALSE(mixer.find(id)->playing);
    mixer.play(id);
    mixer.play(id);
    EXPECT_TRUE(mixer.find(id)->playing);
    EXPECT_EQ(mixer.find(id)->starts, 2u);
    mixer.stop(id);
    EXPECT_FALSE(mixer.find(id)->playing);
    EXPECT_EQ(mixer.find(id)->starts, 2u);
}

TEST(Mixer, RequestsForMissingVoicesAreIgnored) {
    Mixer mixer;
    mixer.play(42);
    mixer.stop(42);
    mixer.remove(42);
    EXPECT_TRUE(mixer.voices().empty());
}

}  // namespace
}  // namespace rideout
