/*
 * Checks that a pinned status hides the probe behind the object, and that clearing the pin lets
 * the probe answer again. The probe is a callable given to the constructor, so a test can count
 * its runs; an object built without one is compared with probeInterfaces().
 */
#include "platform/net/Reachability.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

TEST(Reachability, OverridePinsTheAnswerAndClearingReturnsToTheProbe) {
    int probes = 0;
    Reachability r([&] {
        ++probes;
        return ReachabilityStatus::ViaLocalArea;
    });
    EXPECT_EQ(r.status(), ReachabilityStatus::ViaLocalArea);
    EXPECT_TRUE(r.isReachable());

    r.setOverride(ReachabilityStatus::NotReachable);
    // Taken after the override is set, so the comparison below covers the two queries and leaves
    // setOverride itself free to probe.
    const int before = probes;
    EXPECT_EQ(r.status(), ReachabilityStatus::NotReachable);
    EXPECT_FALSE(r.isReachable());
    EXPECT_EQ(probes, before) << "an override does not probe";

    r.setOverride(ReachabilityStatus::ViaCarrier);
    EXPECT_TRUE(r.isReachable());

    // An empty optional removes the pin, whereas NotReachable would be one more pinned answer.
    r.setOverride(std::nullopt);
    EXPECT_EQ(r.status(), ReachabilityStatus::ViaLocalArea);
}

TEST(Reachability, ProbeThatFindsNothingIsNotReachable) {
    Reachability r([] { return ReachabilityStatus::NotReachable; });
    EXPECT_FALSE(r.isReachable());
}

TEST(Reachability, InterfaceProbeGivesADesktopAnswer) {
    // Whatever this machine has, the desktop never reports a carrier network.
    const ReachabilityStatus s = Reachability::probeInterfaces();
    EXPECT_TRUE(s == ReachabilityStatus::NotReachable || s == ReachabilityStatus::ViaLocalArea);
    Reachability byDefault;
    EXPECT_EQ(byDefault.status(), s);
}

TEST(Reachability, StatusNames) {
    EXPECT_STREQ(toString(ReachabilityStatus::NotReachable), "not reachable");
    EXPECT_STREQ(toString(ReachabilityStatus::ViaLocalArea), "reachable via local area");
}

}  // namespace
}  // namespace rideout
