// data/rig/rider.json.
#include "fuzz/FuzzText.hpp"
#include "platform/anim/RiderSkeleton.hpp"

// Refused input is a normal result, so the outcome and the error are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    rideout::RiderSkeleton::parse(rideout::fuzz::text(data, size), "rider.json", error);
    return 0;
}
