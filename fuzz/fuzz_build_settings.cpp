// data/settings/build.json.
#include "fuzz/FuzzText.hpp"
#include "settings/BuildSettings.hpp"

// Refused input is a normal result, so the outcome and the error are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    rideout::BuildSettings::fromJson(rideout::fuzz::text(data, size), "build.json", error);
    return 0;
}
