/*
 * Moves control between motorcycles by setting the active flag on each listed controller and
 * pointing the chase camera at the chosen one. The spawner's choice at start and the number keys
 * later both go through CurrentBikeActive with an index into the list, so list order decides which
 * key picks which motorcycle.
 */
#include "camera/BikeSwitch.hpp"

#include <string>

#include "bike/BikeControl.hpp"
#include "bike/BikeSpawner.hpp"
#include "camera/BikeCamera.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"

namespace rideout {

void registerBikeSwitchTypes(TypeRegistry& types) {
    types.component<BikeSwitch>("BikeSwitch", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(Bikes, MyCamera, spawner));
        t.ops(RIDEOUT_OPS(CurrentBikeActive));
    });
}

void BikeSwitch::CurrentBikeActive(int current) {
    BikeCamera* chase = MyCamera ? MyCamera->object().get<BikeCamera>() : nullptr;
    for (std::size_t i = 0; i < Bikes.size(); ++i) {
        Transform* bikeRoot = Bikes[i].get();
        BikeControl* bike = bikeRoot ? bikeRoot->object().get<BikeControl>() : nullptr;
        // An entry without a controller is skipped but keeps its place, so the indices of the
        // others do not shift.
        if (!bike) {
            Log::warning(object().name() + ": BikeSwitch.Bikes[" + std::to_string(i) + "] has no motorcycle controller");
            continue;
        }
        if (static_cast<int>(i) != current) {
            bike->activeControl = false;
            continue;
        }
        if (chase) {
            chase->target.reset(bikeRoot);
            // The old view number counts mount points of the previous motorcycle and could lie
            // past the end of the new list.
            chase->Switch = 0;
            chase->cameraSwitchView = bike->bikeSetting.cameraSwitchView;
            chase->BikerMan = bike->bikeSetting.bikerMan;
        } else {
            Log::warning(object().name() + ": BikeSwitch.MyCamera carries no chase camera");
        }
        bike->activeControl = true;
    }
}

void BikeSwitch::start() {
    const BikeSpawner* line = spawner.get();
    // Without a spawner the list set in the scene stands and no motorcycle is picked here.
    if (!line) return;
    Bikes = line->placed;
    CurrentBikeActive(line->chosen);
}

void BikeSwitch::update() {
    static const char* const keys[] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i)
        if (engine().input().keyDown(keys[i])) CurrentBikeActive(i);
}

}  // namespace rideout
