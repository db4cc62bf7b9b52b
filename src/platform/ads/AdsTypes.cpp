#include "platform/ads/AdsTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerHouseAdsViewTypes(TypeRegistry& types);

void registerAdsTypes(TypeRegistry& types) {
    registerHouseAdsViewTypes(types);
}

}  // namespace rideout
