#pragma once
// The waypoint follower every computer-driven vehicle runs: the start-up step that puts a vehicle
// on its lane, the per-frame walk from node to node with the exit choice at junctions, and the
// steering target. Written once; the owners (AIVehicle, the AI car, the AI motorcycle) derive from
// it and reflect its fields under the same names, so the console and the data files read
// `AIVehicle.next_point` and so on. docs/traffic.md describes the API.
#include <string>

#include "platform/core/Ref.hpp"

namespace rideout {

class AIContoller;
class Engine;
class Random;
class SceneObject;
class Transform;
class VehicleWay;

/// Direction along a lane: `Right` follows `way_next`, `Left` follows `way_before`; `Center`
/// (the initial value) leaves `next_point` as it is. Each owner names it as its own `WayMove`.
enum class WayMove { Center = 1, Right = 2, Left = 3 };

class WayFollower {
public:
    /// m: at a junction an exit farther than this to the vehicle's left is refused.
    static constexpr float kLeftReach = 10.0f;

    float sideLength = 0.0f;     ///< m added to the steering target's local x; positive is to the right
    float minSideLength = 0.0f;  ///< m, side-lane offset range, copied from the registry at start
    float maxSideLength = 0.0f;
    float steerEvent = 0.0f;     ///< degrees of extra steering from obstacle avoidance
    float targetAngle = 0.0f;    ///< degrees, last steering target
    float pointspeed = 0.0f;     ///< desired pace: 10 on an open node, 0 at a red stop node
    Ref<SceneObject> currentPoint;  ///< the node or junction reached last
    Ref<SceneObject> wayPoint;      ///< kept for the data files; nothing reads it
    Ref<SceneObject> wayPoint2;     ///< the last lane node reached; its exit is refused at a junction
    int randomStart = 0;            ///< start: 0 forward on a centre lane, 1 backward / 2 forward on a side lane
    Ref<SceneObject> next_point;    ///< the node or junction being steered to
    std::string myStatue;           ///< direction label: "before" along way_next, "next" along way_before
    WayMove wayMove = WayMove::Center;
    bool wayActive = false;   ///< an exit was drawn and accepted at this junction but not applied yet
    bool waysActive = false;  ///< the exit for the current junction is chosen
    int waysRandom = 0;       ///< exit number drawn last
    Ref<SceneObject> hitFront;       ///< front sensor point; arrivals are measured from it
    float nextPointDistance = 5.0f;  ///< m, arrival radius at a lane node
    bool brake = false;              ///< brake this frame (the owner sets it; a red stop node too)
    float steer = 0.0f;              ///< steering input, −65/60 … 65/60
    float steerSpeed = 3.0f;         ///< steering response; 3 answers at once
    Ref<AIContoller> ACScript;       ///< the traffic registry

    /// Start-up, when the owner is first enabled: the registry at "/AIContoller" (kept when there
    /// is none), the side-offset range, and `wayMove` and `sideLength` from `randomStart`.
    void startFollower(Engine& engine);
    /// One frame of the walk: arrival, exit choice at a junction, the stop test and the next node.
    /// `vehicle` is the owner's transform; arrivals measure from `hitFront` (the vehicle without one).
    /// While the node reached last stops the vehicle, no arrival is taken, however near the next
    /// point is: a vehicle held at a red light stays held until it turns green.
    void followWays(const Transform& vehicle, Random& random);
    /// The exit taken at the junction `currentPoint` is, drawn among its first `ways` exits: the
    /// exit node, or `wayPoint` unchanged when no exit number 1…4 stands.
    SceneObject* chooseExit(SceneObject* wayPoint, int ways, const Transform& vehicle, Random& random);
    /// True when `node` stops this vehicle now: its `stop` is set and its label faces the
    /// vehicle's direction (`myStatue`).
    bool facesStop(const VehicleWay& node) const;
    /// Turns `steer` toward `next_point` (plus `sideLength` and `steerEvent`); unchanged without one.
    void steerToTarget(const Transform& vehicle);

    /// The decimal number a lane node's name holds, or 0 when it holds none.
    static int nodeNumber(const std::string& name);
};

}  // namespace rideout
