/*
 * Stamps lane modes on a junction's exit nodes and, when signals are on, clears the stop flags of
 * up to three node groups in turn. Waking sets the modes, starting fills the phase timer and
 * writes the first flags, and each frame counts the timer down. One function writes the flags and
 * remembers the phase and hold it wrote, so frames without a change touch no node. Followers read
 * exits and modes by number.
 */
#include "traffic/VehicleWays.hpp"

#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

void registerVehicleWaysTypes(TypeRegistry& types) {
    types.enumeration<VehicleWays::WayMode>({{"Side", 1}, {"Center", 2}});
    types.component<VehicleWays>("VehicleWays", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(ways, traffic, TrafficWays1, TrafficWays2, TrafficWays3, traffic1Number,
                                traffic2Number, traffic3Number, TrafficTime, way1, way1Mode, way2, way2Mode,
                                way3, way3Mode, way4, way4Mode, aiCar, TrafficNumber, TrafficTimer, size,
                                stopDistance, show_distance, stop));
    });
}

SceneObject* VehicleWays::exit(int k) const {
    switch (k) {
        case 1: return way1.get();
        case 2: return way2.get();
        case 3: return way3.get();
        case 4: return way4.get();
        default: return nullptr;
    }
}

// The 0 for an unknown exit matches neither WayMode value, so a caller that tests for Side handles
// it as a centre lane.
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
    // All four exits are stamped whatever ways says, and a mode other than Side counts as centre.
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
    if (!traffic) {
        shownNumber_ = 0;  // switched on again, the cycle writes its flags afresh
        return;
    }
    TrafficTimer = math::moveToward(TrafficTimer, 0.0f, engine().time().delta());
    if (TrafficTimer == 0.0f) {
        ++TrafficNumber;
        // With group 3 empty the phases run 1, 2, 1; with entries in it they run 1, 2, 3, 1.
        if (TrafficNumber >= 3 && TrafficWays3.empty()) TrafficNumber = 1;
        else if (TrafficNumber >= 4) TrafficNumber = 1;
        TrafficTimer = TrafficTime;
    }
    // The flags change only with the phase or the junction's stop.
    if (TrafficNumber != shownNumber_ || stop != shownStop_) applyStopFlags();
}

void VehicleWays::applyStopFlags() {
    shownNumber_ = TrafficNumber;
    shownStop_ = stop;
    const std::vector<Ref<SceneObject>>* groups[] = {&TrafficWays1, &TrafficWays2, &TrafficWays3};
    for (int g = 1; g <= 3; ++g) {
        const std::vector<Ref<SceneObject>>& group = *groups[g - 1];
        std::vector<Member>& members = members_[g - 1];
        bool same = members.size() == group.size();
        // An entry still holds when it names the same object and that object's node is alive; an
        // empty slot needs no node.
        for (std::size_t i = 0; same && i < group.size(); ++i)
            same = members[i].object == group[i].get() && (!members[i].object || members[i].node);
        if (!same) {
            members.clear();
            for (const Ref<SceneObject>& m : group) {
                SceneObject* o = m.get();
                members.push_back({o, Ref<VehicleWay>(o ? o->get<VehicleWay>() : nullptr)});
            }
        }
        // In phase 2, groups 1 and 3 are held and group 2 is clear; with stop set all three are
        // held. A node listed in two groups keeps what the later group writes.
        const bool held = TrafficNumber != g || stop;
        for (const Member& m : members)
            if (VehicleWay* node = m.node.get()) node->stop = held;
    }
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
