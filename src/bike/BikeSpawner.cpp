#include "bike/BikeSpawner.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerBikeSpawnerTypes(TypeRegistry& types) {
    types.component<BikeSpawner>("BikeSpawner", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(templatePrefix, bikeCount, spawned));
    });
}

void BikeSpawner::start() {
    int car = prefkeys::get(engine().prefs(), prefkeys::kCar);
    if (car < 0 || car >= bikeCount) car = 0;
    const std::string name = templatePrefix + std::to_string(car);
    SceneObject* bike = engine().instantiate(name, transform().position(), transform().rotation());
    if (!bike) {
        Log::error(str("BikeSpawner on \"", object().name(), "\": could not place template \"", name,
                       "\"; check data/templates"));
        return;
    }
    spawned.reset(bike);
}

}  // namespace rideout
