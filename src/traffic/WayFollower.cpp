/*
 * Walks a vehicle along the road network and turns its next point into a steering input. Each
 * frame of the walk first decides whether the next point has been reached, then acts on the point
 * reached last: a junction gets one exit choice, a lane node gives the pace and the following
 * node. The direction and label chosen at a junction decide which neighbour is followed and which
 * stop lines count until the next junction. Steering reads only the resulting next point and side
 * offset, so it belongs after the walk.
 */
#include "traffic/WayFollower.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/math/Smoothing.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehicleWay.hpp"
#include "traffic/VehicleWays.hpp"

namespace rideout {

namespace {

constexpr float kOpenPace = 10.0f;
// Bounds the draws, so a junction whose exits are all refused cannot hold the frame in an endless
// loop.
constexpr int kExitDraws = 99;
constexpr float kCentreSpread = 0.5f;
constexpr float kMaxSteerAngle = 65.0f;
constexpr float kSteerScale = 60.0f;
constexpr float kDegrees = 57.29578f;

}  // namespace

int WayFollower::nodeNumber(const std::string& name) {
    int n = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, n);
    // The whole name must be a number: "12" gives 12, while "3a", an empty name or a value too
    // large for int gives 0.
    if (ec != std::errc() || ptr != end) return 0;
    return n;
}

bool WayFollower::facesStop(const VehicleWay& node) const {
    const bool facing = (node.current == "next" && myStatue == "before") ||
                        (node.current == "before" && myStatue == "next");
    return facing && node.stop;
}

void WayFollower::startFollower(Engine& engine) {
    if (SceneObject* root = engine.findPath("/AIContoller")) ACScript.reset(root->get<AIContoller>());
    // The range must be copied before the switch below, which draws the side offset from it.
    if (AIContoller* registry = ACScript.get()) {
        minSideLength = registry->AIVehicle.minSideLength;
        maxSideLength = registry->AIVehicle.maxSideLength;
    }
    Random& random = engine.random();
    switch (randomStart) {
        case 2:
            wayMove = WayMove::Right;
            sideLength = random.range(minSideLength, maxSideLength);
            break;
        case 1:
            wayMove = WayMove::Left;
            sideLength = random.range(minSideLength, maxSideLength);
            break;
        case 0:
            wayMove = WayMove::Right;
            sideLength = random.range(-kCentreSpread, kCentreSpread);
            break;
        default: break;
    }
}

void WayFollower::followWays(const Transform& vehicle, Random& random) {
    const SceneObject* front = hitFront.get();
    const glm::vec3 from = front ? front->transform().position() : vehicle.position();

    // A vehicle that reached a node showing it red takes no further arrival until the light
    // changes: one that comes to rest a little past its stop line, inside the junction's reach, or
    // is shoved there, must not count as in the junction and drive on through the red.
    const SceneObject* reached = currentPoint.get();
    const VehicleWay* reachedNode = reached ? reached->get<VehicleWay>() : nullptr;
    const bool heldAtRed = reachedNode && facesStop(*reachedNode);
    if (SceneObject* target = next_point.get(); target && !heldAtRed) {
        const VehicleWays* junction = target->get<VehicleWays>();
        const float radius = junction ? junction->stopDistance : nextPointDistance;
        // Excluding the current point keeps a vehicle from arriving twice at the same place while
        // it is still within the radius.
        if (glm::distance(from, target->transform().position()) < radius && target != currentPoint.get()) {
            // Leaving a node that no longer holds it, the vehicle takes that node's open pace on:
            // the frame a light turns green may be the frame it leaves, and a junction keeps the
            // pace it is entered with.
            if (reachedNode) pointspeed = kOpenPace;
            currentPoint.reset(target);
        }
    }
    SceneObject* here = currentPoint.get();
    if (!here) return;

    if (const VehicleWays* junction = here->get<VehicleWays>()) {
        // The exit is chosen once per junction. Without this test a new one would be drawn every
        // frame while the vehicle crosses; the flag falls again at the next lane node.
        if (waysActive) return;
        next_point.reset(chooseExit(next_point.get(), junction->ways, vehicle, random));
        waysActive = true;
        return;
    }

    const VehicleWay* node = here->get<VehicleWay>();
    if (!node) return;
    float pace = kOpenPace;
    if (facesStop(*node)) {
        // The brake is only raised here and never released, so the owner has to clear it for each
        // frame.
        brake = true;
        pace = 0.0f;
    }
    pointspeed = pace;
    if (wayMove == WayMove::Left) {
        // Remembering the node lets chooseExit refuse the lane the vehicle came from.
        wayPoint2.reset(here);
        next_point = node->way_before;
    } else if (wayMove == WayMove::Right) {
        wayPoint2.reset(here);
        next_point = node->way_next;
    }
    waysActive = false;
}

SceneObject* WayFollower::chooseExit(SceneObject* wayPoint, int ways, const Transform& vehicle, Random& random) {
    const SceneObject* here = currentPoint.get();
    const VehicleWays* junction = here ? here->get<VehicleWays>() : nullptr;
    if (!junction) return wayPoint;

    if (!wayActive) {
        // A lone exit is taken without tests, even when it leads back or lies far to the left.
        if (ways == 1) {
            waysRandom = 1;
            wayActive = true;
        } else {
            const glm::vec3 left = -glm::normalize(vehicle.right());
            const glm::vec3 position = vehicle.position();
            for (int draw = 0; draw < kExitDraws && !wayActive; ++draw) {
                const int r = random.range(1, ways + 1);
                waysRandom = r;
                const SceneObject* exit = junction->exit(r);
                // An unset exit (a fault of the network) is never accepted.
                if (!exit || exit == wayPoint2.get()) continue;
                // The product is negative for an exit on the left: 12 m to the left gives -12 and
                // is refused, 8 m gives -8 and passes, and an exit on the right passes at any
                // distance.
                if (glm::dot(left, position - exit->transform().position()) > -kLeftReach) wayActive = true;
            }
        }
    }

    // If no draw passed, the exit drawn last is used all the same; only an unset one leaves the
    // caller's point in place.
    SceneObject* exit = junction->exit(waysRandom);
    if (!exit) return wayPoint;
    if (junction->exitMode(waysRandom) == static_cast<int>(VehicleWays::WayMode::Side))
        sideLength = random.range(minSideLength, maxSideLength);
    else
        sideLength = random.range(-kCentreSpread, kCentreSpread);
    // Node "1" is the lane's start, so the vehicle goes up through way_next. A higher number, such
    // as "7", is the far end, and the vehicle comes down through way_before.
    wayMove = nodeNumber(exit->name()) >= 2 ? WayMove::Left : WayMove::Right;
    // Taking the entry node's own label means that node's stop line never faces the vehicle
    // entering by it, since facesStop needs the two labels to differ.
    if (const VehicleWay* entry = exit->get<VehicleWay>()) myStatue = entry->current;
    wayActive = false;
    return exit;
}

void WayFollower::steerToTarget(const Transform& vehicle) {
    const SceneObject* target = next_point.get();
    if (!target) return;
    const glm::vec3 p = glm::vec3(vehicle.worldToLocal() * glm::vec4(target->transform().position(), 1.0f));
    // In the vehicle's frame z is ahead and x is to the right. A target 10 m straight ahead with a
    // side offset of 2 m gives atan2(2, 10), about 11.3 degrees, or a steering goal of about 0.19
    // after the division by 60.
    const float angle = std::atan2(p.x + sideLength, p.z) * kDegrees;
    targetAngle = angle;
    targetAngle = std::clamp(angle + steerEvent, -kMaxSteerAngle, kMaxSteerAngle);
    steer = math::smoothstep(steer, targetAngle / kSteerScale, steerSpeed / 3.0f);
}

}  // namespace rideout
