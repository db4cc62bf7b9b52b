// The log: levels, captures for tests, and the information lines the console drains.
#include <gtest/gtest.h>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

// A line reaches all open captures, so the outer one ends with the three inner lines and "after",
// four in all. Clearing the inner capture leaves the outer one's lines alone.
TEST(Log, CapturesNestAndSeeEveryLevel) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::info(str("Car : ", 2, " Selected"));
        Log::warning("w");
        Log::error("e");
        EXPECT_EQ(inner.lines().size(), 3u);
        EXPECT_TRUE(inner.contains("Car : 2 Selected"));
        EXPECT_EQ(inner.count(LogLevel::Warning), 1u);
        inner.clear();
        EXPECT_TRUE(inner.lines().empty());
    }
    Log::info("after");
    EXPECT_EQ(outer.lines().size(), 4u);
    EXPECT_EQ(outer.lines().back().text, "after");
    EXPECT_EQ(outer.lines().back().level, LogLevel::Info);
}

TEST(Log, TheConsoleDrainsInformationLinesOnly) {
    // The waiting lines are shared by the whole process, so those left by earlier tests are
    // dropped first. The open capture below does not keep lines from the console.
    Log::drainInfo();
    LogCapture quiet;
    Log::info("Quality : 2");
    Log::warning("not for the console");
    Log::info("Map : 1 Selected");
    EXPECT_EQ(Log::drainInfo(), (std::vector<std::string>{"Quality : 2", "Map : 1 Selected"}));
    EXPECT_TRUE(Log::drainInfo().empty());
}

}  // namespace
}  // namespace rideout
