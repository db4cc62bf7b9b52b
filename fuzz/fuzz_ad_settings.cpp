// data/settings/ads.json.
#include "fuzz/FuzzText.hpp"
#include "platform/ads/AdSettings.hpp"

// Refused input is a normal result, so the outcome and the error are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    rideout::AdSettings::fromJson(rideout::fuzz::text(data, size), "ads.json", error);
    return 0;
}
