/*
 * Gives a banner position as a lower-case word for text output.
 */
#include "platform/ads/AdService.hpp"

namespace rideout {

const char* toString(BannerPosition position) {
    return position == BannerPosition::Top ? "top" : "bottom";
}

}  // namespace rideout
