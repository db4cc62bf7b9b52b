#include "traffic/VehicleWays.hpp"

#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

RIDEOUT_ENUM(VehicleWays::WayMode, {{"Side", 1}, {"Center", 2}})

RIDEOUT_COMPONENT(VehicleWays, {
    t.field("ways", &VehicleWays::ways);
    t.field("traffic", &VehicleWays::traffic);
    t.field("TrafficWays1", &VehicleWays::TrafficWays1);
    t.field("TrafficWays2", &VehicleWays::TrafficWays2);
    t.field("TrafficWays3", &VehicleWays::TrafficWays3);
    t.field("traffic1Number", &VehicleWays::traffic1Number);
    t.field("traffic2Number", &VehicleWays::traffic2Number);
    t.field("traffic3Number", &VehicleWays::traffic3Number);
    t.field("TrafficTime", &VehicleWays::TrafficTime);
    t.field("way1", &VehicleWays::way1);
    t.field("way1Mode", &VehicleWays::way1Mode);
    t.field("way2", &VehicleWays::way2);
    t.field("way2Mode", &VehicleWays::way2Mode);
    t.field("way3", &VehicleWays::way3);
    t.field("way3Mode", &VehicleWays::way3Mode);
    t.field("way4", &VehicleWays::way4);
    t.field("way4Mode", &VehicleWays::way4Mode);
    t.field("aiCar", &VehicleWays::aiCar);
    t.field("TrafficNumber", &VehicleWays::TrafficNumber);
    t.field("TrafficTimer", &VehicleWays::TrafficTimer);
    t.field("size", &VehicleWays::size);
    t.field("stopDistance", &VehicleWays::stopDistance);
    t.field("show_distance", &VehicleWays::show_distance);
    t.field("stop", &VehicleWays::stop);
})

SceneObject* VehicleWays::exit(int k) const {
    switch (k) {
        case 1: return way1.get();
        case 2: return way2.get();
        case 3: return way3.get();
        case 4: return way4.get();
        default: return nullptr;
    }
}

int VehicleWays::exitMode(int k) const {
    switch (k) {
        case 1: return way1Mode;
        case 2: return way2Mode;
        case 3: return way3Mode;
        case 4: return way4Mode;
        default: return 0;
    }
}

void VehicleWays::awake() {
    for (int k = 1; k <= 4; ++k)
        if (SceneObject* e = exit(k))
            if (VehicleWay* node = e->get<VehicleWay>())
                node->mode = exitMode(k) == static_cast<int>(WayMode::Side) ? 1 : 2;
}

void VehicleWays::start() {
    if (!traffic) return;
    TrafficTimer = TrafficTime;
    applyStopFlags();
}

void VehicleWays::update() {
    if (!traffic) return;
    TrafficTimer = math::moveToward(TrafficTimer, 0.0f, engine().time().delta());
    if (TrafficTimer == 0.0f) {
        ++TrafficNumber;
        if (TrafficNumber >= 3 && TrafficWays3.empty()) TrafficNumber = 1;
        else if (TrafficNumber >= 4) TrafficNumber = 1;
        TrafficTimer = TrafficTime;
    }
    applyStopFlags();
}

void VehicleWays::applyStopFlags() {
    const std::vector<Ref<SceneObject>>* groups[] = {&TrafficWays1, &TrafficWays2, &TrafficWays3};
    for (int g = 1; g <= 3; ++g)
        for (const Ref<SceneObject>& member : *groups[g - 1])
            if (SceneObject* o = member.get())
                if (VehicleWay* node = o->get<VehicleWay>()) node->stop = TrafficNumber != g || stop;
}

void VehicleWays::onDebugDraw(DebugDraw& draw) {
    const glm::vec3 at = transform().position();
    draw.setColour({1.0f, 0.92f, 0.016f, 1.0f});
    draw.cube(at, glm::vec3(size));
    draw.setColour({0.5f, 1.0f, 0.5f, 1.0f});
    draw.wireSphere(at, stopDistance);
    draw.setColour({0.0f, 0.0f, 1.0f, 1.0f});
    for (int k = 1; k <= 4 && k <= ways; ++k)
        if (const SceneObject* e = exit(k)) draw.sphere(e->transform().position(), 1.0f);
}

}  // namespace rideout
