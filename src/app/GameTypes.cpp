/*
 * Installs the meshes, textures, materials and sound clips made in code, then passes the caller's
 * registry to the registration function of each game folder in turn. A folder added later needs
 * its include and its call here, or its component types stay unknown to the registry.
 */
#include "app/GameTypes.hpp"

#include "ads/GameAdsTypes.hpp"
#include "aibike/AIBikeTypes.hpp"
#include "bike/BikeTypes.hpp"
#include "camera/CameraTypes.hpp"
#include "content/ProceduralMaterials.hpp"
#include "content/ProceduralMeshes.hpp"
#include "content/ProceduralTextures.hpp"
#include "content/SoundClips.hpp"
#include "effects/EffectsTypes.hpp"
#include "menu/MenuTypes.hpp"
#include "ride/RideTypes.hpp"
#include "traffic/TrafficTypes.hpp"

namespace rideout {

void registerGameTypes(TypeRegistry& types) {
    ProceduralMeshes::install();
    ProceduralTextures::install();
    ProceduralMaterials::install();
    SoundClips::install();
    registerRideTypes(types);
    registerBikeTypes(types);
    registerCameraTypes(types);
    registerEffectsTypes(types);
    registerTrafficTypes(types);
    registerAIBikeTypes(types);
    registerMenuTypes(types);
    registerGameAdsTypes(types);
}

}  // namespace rideout
