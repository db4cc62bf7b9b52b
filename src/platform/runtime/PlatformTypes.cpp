#include "platform/runtime/PlatformTypes.hpp"

#include "platform/ads/AdsTypes.hpp"
#include "platform/anim/AnimTypes.hpp"
#include "platform/audio/AudioTypes.hpp"
#include "platform/fx/FxTypes.hpp"
#include "platform/gui/GuiSkin.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/render/RenderTypes.hpp"
#include "platform/ui/UiTypes.hpp"

namespace rideout {

void registerPlatformTypes(TypeRegistry& types) {
    registerPhysicsTypes(types);
    registerRenderTypes(types);
    registerUiTypes(types);
    GuiSkin::install();
    registerAudioTypes(types);
    registerAnimTypes(types);
    registerFxTypes(types);
    registerAdsTypes(types);
}

}  // namespace rideout
