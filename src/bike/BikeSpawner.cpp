/*
 * At scene start, turns the saved motorcycle choice into one copy to ride and, as far as the
 * parking spots reach, parked copies of the others. start() has place() build each copy from the
 * prefix and number and enable the listed components on it. The copies are first held by template
 * number, then packed without gaps into placed, which chosen indexes.
 */
#include "bike/BikeSpawner.hpp"

#include "bike/BikeControl.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerBikeSpawnerTypes(TypeRegistry& types) {
    types.component<BikeSpawner>("BikeSpawner", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(templatePrefix, bikeCount, parking, switchOn, spawned, placed, chosen));
    });
}

SceneObject* BikeSpawner::place(int index, const Transform& at) {
    const std::string name = templatePrefix + std::to_string(index);
    SceneObject* bike = engine().instantiate(name, at.position(), at.rotation());
    if (!bike) {
        Log::error(str("BikeSpawner on \"", object().name(), "\": could not place template \"", name,
                       "\"; check data/templates"));
        return nullptr;
    }
    for (const std::string& type : switchOn) {
        if (Component* c = bike->getByTypeName(type)) c->setEnabled(true);
        else Log::warning(str("BikeSpawner on \"", object().name(), "\": template \"", name, "\" has no ", type));
    }
    return bike;
}

void BikeSpawner::start() {
    int car = prefkeys::get(engine().prefs(), prefkeys::kCar);
    if (car < 0 || car >= bikeCount) car = 0;
    // The chosen one first, so the ride it gives does not depend on what is parked.
    std::vector<SceneObject*> bikes(static_cast<std::size_t>(bikeCount), nullptr);
    bikes[static_cast<std::size_t>(car)] = place(car, transform());
    spawned.reset(bikes[static_cast<std::size_t>(car)]);
    std::size_t spot = 0;
    // A spot is used up even when its reference is empty or the template fails. With car 1, four
    // motorcycles and three spots, templates 0, 2 and 3 get spots 0, 1 and 2.
    for (int i = 0; i < bikeCount && spot < parking.size(); ++i) {
        if (i == car) continue;
        const Transform* at = parking[spot++].get();
        SceneObject* bike = at ? place(i, *at) : nullptr;
        if (!bike) continue;
        bike->setTag("Untagged");
        if (BikeControl* control = bike->get<BikeControl>()) control->activeControl = false;
        bikes[static_cast<std::size_t>(i)] = bike;
    }
    placed.clear();
    chosen = -1;
    for (int i = 0; i < bikeCount; ++i) {
        SceneObject* bike = bikes[static_cast<std::size_t>(i)];
        if (!bike) continue;
        // Taken before the append, so it is the index the chosen copy is about to get. It can
        // differ from car: with car 2 and no parking spots, chosen is 0.
        if (i == car) chosen = static_cast<int>(placed.size());
        placed.emplace_back(&bike->transform());
    }
}

}  // namespace rideout
