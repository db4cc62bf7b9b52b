/*
 * Checks that a handle pairs a slot index with a generation, so one whose record was removed
 * misses even after its slot is refilled.
 */
#include "platform/physics/RecordPool.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rideout {
namespace {

TEST(RecordPool, AHandleKeptPastItsRecordFindsNothingEvenWhenTheSlotIsUsedAgain) {
    RecordPool<std::string> pool;
    const PhysicsHandle first = pool.add("first");
    const PhysicsHandle second = pool.add("second");
    ASSERT_TRUE(pool.remove(first));
    EXPECT_EQ(pool.get(first), nullptr);
    EXPECT_FALSE(pool.remove(first)) << "a second removal is refused";

    const PhysicsHandle third = pool.add("third");
    // The index alone cannot tell the two records apart here; the differing generation is what
    // turns the old handle away.
    EXPECT_EQ(third.index, first.index) << "the freed slot is used again";
    EXPECT_NE(third.generation, first.generation);
    EXPECT_EQ(pool.get(first), nullptr) << "the stale handle does not reach the new record";
    ASSERT_NE(pool.get(third), nullptr);
    EXPECT_EQ(*pool.get(third), "third");
    EXPECT_EQ(*pool.get(second), "second");
    // A default-made handle matches no record though both slots are occupied.
    EXPECT_EQ(pool.get(PhysicsHandle{}), nullptr);
    EXPECT_EQ(pool.size(), 2u);
}

}  // namespace
}  // namespace rideout
