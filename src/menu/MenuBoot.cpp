#include "menu/MenuBoot.hpp"

#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerMenuBootTypes(TypeRegistry& types) {
    types.component<MenuBoot>("MenuBoot", [](auto& t) { t.fields(RIDEOUT_FIELDS(framesShown)); });
}

void MenuBoot::start() {
    AudioSystem::setListenerVolume(engine(), 1.0f);
    engine().time().setTimeScale(1.0f);
}

// Counted in frames, not seconds, so a clock left at 0 cannot hold it. Loading the ride blocks its
// frame, so the loading screen is drawn first; and a program that boots through this scene into
// another one (it runs one frame here) replaces it before the ride is built for nothing.
void MenuBoot::update() {
    if (asked_ || shown_++ < framesShown) return;
    asked_ = true;
    engine().loadScene("Game");  // an unknown scene is logged there, and the menu stays
}

}  // namespace rideout
