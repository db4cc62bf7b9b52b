/*
 * Answers from a pinned override if one is set, otherwise by running the probe afresh on each
 * call, so no earlier answer is cached.
 */
#include "platform/net/Reachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace rideout {

const char* toString(ReachabilityStatus status) {
    switch (status) {
        case ReachabilityStatus::NotReachable: return "not reachable";
        case ReachabilityStatus::ViaCarrier: return "reachable via carrier";
        case ReachabilityStatus::ViaLocalArea: return "reachable via local area";
    }
    return "unknown";
}

Reachability::Reachability(Probe probe) : probe_(std::move(probe)) {
    // Calling an empty std::function throws, so an omitted probe is replaced here and status() can
    // call it unchecked.
    if (!probe_) probe_ = &Reachability::probeInterfaces;
}

ReachabilityStatus Reachability::status() const {
    if (override_) return *override_;
    return probe_();
}

ReachabilityStatus Reachability::probeInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return ReachabilityStatus::NotReachable;
    ReachabilityStatus found = ReachabilityStatus::NotReachable;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        found = ReachabilityStatus::ViaLocalArea;
        // One match settles the answer; leaving by break keeps freeifaddrs on the path.
        break;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace rideout
