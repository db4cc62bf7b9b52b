#include "ads/GameAdsTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerAdManager1Types(TypeRegistry& types);
void registerRateDialogTypes(TypeRegistry& types);
void registerDownloadBitlyTypes(TypeRegistry& types);
void registerInterstitialTypes(TypeRegistry& types);

void registerGameAdsTypes(TypeRegistry& types) {
    registerAdManager1Types(types);
    registerRateDialogTypes(types);
    registerDownloadBitlyTypes(types);
    registerInterstitialTypes(types);
}

}  // namespace rideout
