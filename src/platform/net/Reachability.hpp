#pragma once
// Whether the internet may be reachable, and how. On the desktop there is no carrier network: a
// machine with a non-loopback network interface that is up counts as reachable via the local area.
// It says nothing about whether a given server answers; a fetch can still fail.
#include <functional>
#include <optional>

namespace rideout {

enum class ReachabilityStatus { NotReachable, ViaCarrier, ViaLocalArea };

const char* toString(ReachabilityStatus status);

class Reachability {
public:
    using Probe = std::function<ReachabilityStatus()>;

    /// Uses the machine's network interfaces unless another probe is given.
    explicit Reachability(Probe probe = {});

    /// The override when one is set, else what the probe reports now.
    ReachabilityStatus status() const;
    bool isReachable() const { return status() != ReachabilityStatus::NotReachable; }

    /// Tests and the console pin the answer; an empty optional returns to probing.
    void setOverride(std::optional<ReachabilityStatus> status) { override_ = status; }
    std::optional<ReachabilityStatus> overrideStatus() const { return override_; }

    /// The desktop probe: ViaLocalArea when some interface other than loopback is up and has an
    /// IPv4 or IPv6 address, else NotReachable.
    static ReachabilityStatus probeInterfaces();

private:
    Probe probe_;
    std::optional<ReachabilityStatus> override_;
};

}  // namespace rideout
