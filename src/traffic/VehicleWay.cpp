/*
 * Spawns moving vehicles at a lane node and passes the node's stop flag on to the traffic lights
 * watching it. awake() settles the node's mode and finds the registry, which InstantiateCar()
 * needs for its template, vehicle limit and blocking test. A spawned vehicle's driver is then
 * given its current point, its next point and its direction of travel. The flag works apart from
 * spawning: a change of value calls show() on the listed lights.
 */
#include "traffic/VehicleWay.hpp"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/AIVehicle.hpp"
#include "traffic/TaggedOverlap.hpp"
#include "traffic/TrafficLight.hpp"
#include "traffic/VehicleWays.hpp"
#include "traffic/WayFollower.hpp"

namespace rideout {

void registerVehicleWayTypes(TypeRegistry& types) {
    types.component<VehicleWay>("VehicleWay", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(way_next, way_before));
        // Exposed as a property so that a write goes through StopFlag's assignment and reaches the
        // lights.
        t.property("stop", [](const VehicleWay& w) { return static_cast<bool>(w.stop); },
                   [](VehicleWay& w, bool on) { w.stop = on; });
        t.fields(RIDEOUT_FIELDS(current, mode, Timer, AIController, aiCar, curSpeed, stopDistance, random, ACScript,
                                InstantiateTime));
        t.ops(RIDEOUT_OPS(InstantiateCar));
    });
}

StopFlag& StopFlag::operator=(bool on) {
    if (on == on_) return *this;
    // Stored before the loop because show() reads the flag back from the node. show() must not
    // watch or unwatch, as the loop is walking lights_.
    on_ = on;
    for (const Ref<TrafficLight>& ref : lights_)
        if (TrafficLight* light = ref.get()) light->show();
    return *this;
}

void StopFlag::watch(TrafficLight& light) {
    // Keeps a light listed once however often it watches, so one change gives it one show().
    unwatch(light);
    lights_.emplace_back(light);
}

void StopFlag::unwatch(const TrafficLight& light) {
    // Lights gone since are dropped with it.
    std::erase_if(lights_, [&light](const Ref<TrafficLight>& ref) { return !ref || ref.get() == &light; });
}

namespace {

bool isJunction(const SceneObject* o) { return o && o->get<VehicleWays>(); }

// Gives 0 for a null object, for one without a VehicleWay and for a node whose mode is still 0;
// inheritMode() treats all three as nothing to inherit.
int modeOf(const SceneObject* o) {
    const VehicleWay* node = o ? o->get<VehicleWay>() : nullptr;
    return node ? node->mode : 0;
}

/// The follower the vehicle's driver carries: an AI car's or motorcycle's before a scripted one's.
WayFollower* driverOf(SceneObject& vehicle) {
    WayFollower* scripted = nullptr;
    for (const auto& c : vehicle.components()) {
        if (c->pendingDestroy()) continue;
        if (auto* f = dynamic_cast<WayFollower*>(c.get())) {
            // An AIVehicle is only held back as the fallback, so the order of the components does
            // not decide between the two kinds.
            if (!dynamic_cast<AIVehicle*>(c.get())) return f;
            if (!scripted) scripted = f;
        }
    }
    return scripted;
}

/// Whether a vehicle just set up on its lane already stands within the junction it heads for, as
/// the follower measures arrivals (from the front sensor).
bool startsInJunction(const WayFollower& driver, const Transform& vehicle) {
    const SceneObject* target = driver.next_point.get();
    const VehicleWays* junction = target ? target->get<VehicleWays>() : nullptr;
    if (!junction) return false;
    const SceneObject* front = driver.hitFront.get();
    const glm::vec3 from = front ? front->transform().position() : vehicle.position();
    return glm::distance(from, target->transform().position()) < junction->stopDistance;
}

}  // namespace

// Looks one node away on each side, the one before taking precedence, and passes over junctions.
// With 0 before and 2 next the mode becomes 2; with 1 before and 2 next it becomes 1. If both
// neighbours still hold 0 it stays 0, and InstantiateCar() tries again later.
void VehicleWay::inheritMode() {
    if (mode != 0) return;
    const SceneObject* before = way_before.get();
    if (before && !isJunction(before) && modeOf(before) != 0) {
        mode = modeOf(before);
        return;
    }
    const SceneObject* next = way_next.get();
    if (next && !isJunction(next) && mode == 0) mode = modeOf(next);
}

void VehicleWay::awake() {
    current = isJunction(way_next.get()) ? "next" : "before";
    inheritMode();
    SceneObject* root = object().root();
    AIController.reset(root);
    ACScript.reset(root ? root->get<AIContoller>() : nullptr);
}

void VehicleWay::InstantiateCar() {
    Engine& e = engine();
    // The timer runs down only while this is called, by one frame's time per call. The exact
    // comparison below relies on moveToward landing on its target without overshooting.
    InstantiateTime = math::moveToward(InstantiateTime, 0.0f, e.time().delta());
    if (InstantiateTime != 0.0f) return;
    if (mode == 0) inheritMode();

    AIContoller* registry = ACScript.get();
    aiCar = registry ? registry->drawTemplate(e.random()) : TemplateRef{};
    // A missing registry leaves aiCar empty, so this return also keeps the registry uses below
    // from a null pointer.
    if (aiCar.empty()) return;
    // Near the limit nothing spawns whether blocked or not, so the blocking test waits until then.
    if (registry->numVehicles >= registry->AIVehicle.maxVehicles - 1) return;
    const glm::vec3 at = transform().position();
    if (taggedColliderWithin(e, registry->vehiclePlaces(), at, stopDistance)) return;

    SceneObject* vehicle =
        e.instantiate(aiCar.name, at + glm::vec3(0.0f, kSpawnLift, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!vehicle) return;
    vehicle->setName(kSpawnName);
    Transform& pose = vehicle->transform();
    // A null target leaves the rotation as it was.
    auto face = [&](const Ref<SceneObject>& target) {
        if (const SceneObject* t = target.get()) pose.faceToward(t->transform().position());
    };
    // Moves along the vehicle's own x axis, so it must follow face(): vehicles facing opposite
    // ways along the lane shift to opposite sides of it.
    auto shiftRight = [&] { pose.setPosition(pose.toWorldPoint({kSideShift, 0.0f, 0.0f})); };

    if (WayFollower* driver = driverOf(*vehicle)) {
        // In mode 1 a vehicle may leave in either direction: 1 heads for way_before with myStatue
        // "next", 2 heads for way_next with "before". Other modes head for way_next, without the
        // sideways shift.
        if (mode == 1) {
            auto setUp = [&](int direction) {
                random = direction;
                const bool backward = direction == 1;
                driver->randomStart = direction;
                driver->myStatue = backward ? "next" : "before";
                face(backward ? way_before : way_next);
                driver->currentPoint.reset(&object());
                shiftRight();
                driver->next_point = backward ? way_before : way_next;
            };
            setUp(e.random().range(1, 3));
            // Facing a junction from within its radius, the vehicle would arrive there at once,
            // with no node passed and so no way back to refuse: it may turn round in the crossing.
            if (startsInJunction(*driver, pose)) {
                // The first setUp() has already turned and shifted the vehicle. Going back to the
                // spawn pose keeps the second shift from adding to the first, and leaves no old
                // heading behind if the other target is null.
                pose.setPosition(at + glm::vec3(0.0f, kSpawnLift, 0.0f));
                pose.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
                // 3 - random swaps 1 and 2. The new direction is not tested again, so it stands
                // even if it also starts within a junction.
                setUp(3 - random);
            }
        } else {
            driver->myStatue = "before";
            face(way_next);
            driver->currentPoint.reset(&object());
            driver->next_point = way_next;
        }
    }
    // Set only after a spawn; an attempt that returned earlier leaves the timer at 0, so the next
    // call tries again at once.
    InstantiateTime = e.random().range(1.0f, 2.0f);
}

void VehicleWay::onDebugDraw(DebugDraw& draw) {
    const SceneObject* next = way_next.get();
    const SceneObject* before = way_before.get();
    glm::vec4 colour{1.0f, 1.0f, 0.0f, 1.0f};
    // Red marks a set stop flag or a missing neighbour and wins over green, which marks a node
    // next to a junction; the rest stay yellow.
    if (stop || !next || !before) colour = {1.0f, 0.0f, 0.0f, 1.0f};
    else if (isJunction(next) || isJunction(before)) colour = {0.0f, 1.0f, 0.0f, 1.0f};
    draw.setColour(colour);
    draw.cube(transform().position(), glm::vec3(0.5f));
}

}  // namespace rideout
