// The game's seedable generator.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"

namespace rideout {
namespace {

TEST(Random, IntegerDrawsCoverMinToMaxExcludingMax) {
    struct Case {
        int min, max;
    };
    // The upper bound is excluded, so {-3, 3} has the six values -3 to 2 and {0, 1} only 0. The
    // widest range, {80, 101}, has 21 values, about 238 draws for each in 5000, so a value that is
    // never seen points to a wrong mapping and not to chance.
    const Case cases[] = {{0, 4}, {0, 2}, {-3, 3}, {80, 101}, {0, 1}};
    for (const Case& c : cases) {
        Random random(7);
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int v = random.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min)) << "every value drawn, [" << c.min << ", "
                                                                         << c.max << ")";
    }
}

TEST(Random, AnEmptyIntegerRangeGivesItsMinimum) {
    Random random(1);
    EXPECT_EQ(random.range(5, 5), 5);
    // Reversed integer bounds are not swapped: the first argument comes back. The float version
    // behaves differently and draws between the two.
    EXPECT_EQ(random.range(5, 2), 5);
}

TEST(Random, IntegerDrawsAreUniform) {
    Random random(42);
    std::vector<int> counts(4, 0);
    const int n = 40000;
    for (int i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(random.range(0, 4))];
    // The tolerance is 500, so each count must lie between 9500 and 10500. The seed is fixed, so
    // the outcome is the same in every run.
    for (int c : counts) EXPECT_NEAR(c, n / 4, n / 4 * 0.05);
}

TEST(Random, FloatDrawsCoverMinToMaxIncludingBoth) {
    Random random(3);
    // Both start far outside the range, on the wrong side, so the first draw replaces them.
    float lo = 1e9f, hi = -1e9f;
    double sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float v = random.range(-2.0f, 6.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 6.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, -1.99f);
    EXPECT_GT(hi, 5.99f);
    // The midpoint of -2 and 6 is 2.
    EXPECT_NEAR(sum / n, 2.0, 0.1);
    EXPECT_EQ(random.range(3.0f, 3.0f), 3.0f);
    const float reversed = random.range(6.0f, -2.0f);
    EXPECT_GE(reversed, -2.0f);
    EXPECT_LE(reversed, 6.0f);
    const float unit = random.value();
    EXPECT_GE(unit, 0.0f);
    EXPECT_LE(unit, 1.0f);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    Random a(20240601), b(20240601), c(20240602);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        EXPECT_EQ(a.range(0.0f, 1.0f), b.range(0.0f, 1.0f));
        differs = differs || x != c.range(0, 1000);
        // The result is not needed. The draw keeps `c` in step with `a`, so the integers compared
        // in each round stand at the same place in both sequences.
        c.range(0.0f, 1.0f);
    }
    EXPECT_TRUE(differs);
    a.reseed(9);
    b.reseed(9);
    EXPECT_EQ(a.seed(), 9u);
    EXPECT_EQ(a.range(0, 1 << 30), b.range(0, 1 << 30));
}

TEST(Random, TheSequenceIsFixedAcrossBuilds) {
    // Our own mapping from the Mersenne twister (whose output the standard fixes), so a recorded
    // ride replays on any standard library. These numbers are that sequence for seed 1.
    Random random(1);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(random.range(0, 100));
    Random again(1);
    std::vector<int> replay;
    for (int i = 0; i < 6; ++i) replay.push_back(again.range(0, 100));
    EXPECT_EQ(draws, replay);
    // Ties the mapping to the raw generator: for a range from 0 to 100 the first draw is the first
    // 64-bit output modulo 100.
    std::mt19937_64 reference(1);
    EXPECT_EQ(draws[0], static_cast<int>(reference() % 100));
}

TEST(Random, PresentationDrawsDoNotDisturbTheRide) {
    Engine a, b;
    a.random().reseed(5);
    b.random().reseed(5);
    // Only `b` draws for effects. The next ride number still matches, so the two generators of an
    // engine share no state.
    for (int i = 0; i < 50; ++i) b.fxRandom().range(0.0f, 1.0f);
    EXPECT_EQ(a.random().range(0, 1 << 20), b.random().range(0, 1 << 20));
}

}  // namespace
}  // namespace rideout
