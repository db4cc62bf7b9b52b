#pragma once
// Rides the player's motorcycle through the city with the touch controls, as a player's thumbs
// would: it taps to start, presses and releases the steer, throttle and back buttons of the
// CanvasController, refuels from the out-of-fuel panel and asks the ride manager for a Repair when
// the motorcycle is stuck. The `rideout --demo` mode runs it (docs/demo.md).
//
// Riding: the route is a walk over the street graph (AutopilotRoutes), a little right of the
// centre lines, choosing at each junction at random (the game's generator, so a seed repeats the
// ride) with going straight on likelier. Steering aims at a point ahead on the route (pure pursuit)
// and turns the wanted wheel angle into left and right presses that track it; the speed is planned
// down toward each corner ahead and held with throttle and back. It brakes for a vehicle in its
// path within its stopping reach, as the traffic's drivers do (VehicleSensors' look-round).
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "ride/AutopilotRoutes.hpp"
#include "ride/GameManager.hpp"

namespace rideout {

class AIContoller;
class BikeControl;
class BoxCollider;
class CanvasController;
class RigidBody;
class SceneObject;

class Autopilot : public Component {
public:
    float cruiseSpeed = 22.0f;    ///< m/s on a straight
    float cornerSpeed = 6.0f;     ///< m/s through a right-angle turn
    float brakeRate = 4.0f;       ///< m/s² the speed plan slows at before a corner
    float laneOffset = 2.0f;      ///< m right of the centre line
    float lookAhead = 8.0f;       ///< m to the aim point at rest
    float lookAheadTime = 0.45f;  ///< s of speed added to the aim distance
    float steerGain = 2.0f;       ///< steer per radian of aim off the heading
    float yawDamping = 1.0f;      ///< steer per rad/s of turning short of the arc onto the aim
    float straightOn = 2.0f;      ///< how much likelier going straight on is than each turn
    float stuckSpeed = 1.0f;      ///< shown km/h: slower than this on average counts as stuck ...
    float stuckTime = 3.0f;       ///< s ... for this long of riding, and calls for a Repair
    float offRoute = 15.0f;       ///< m from the route at which it finds its place again
    float trafficPatience = 5.0f; ///< s it waits for a vehicle in its way before backing away, then
                                  ///< as long again before riding on regardless ...
    float pushOnTime = 3.0f;      ///< s ... for this long (two that wait for each other never part)

    /// The buttons held.
    struct Controls {
        bool left = false, right = false, forward = false, back = false, handBrake = false;
        bool operator==(const Controls&) const = default;
    };
    /// What the rider sees of the motorcycle.
    struct Riding {
        glm::vec2 position{0.0f};              ///< m, world x and z
        glm::vec2 heading{0.0f, 1.0f};         ///< unit, world x and z
        float speed = 0.0f;                    ///< m/s along the heading (negative backwards)
        float yawRate = 0.0f;                  ///< rad/s, positive turning right
        float steer = 0.0f;                    ///< the motorcycle's steer, −1 left .. 1 right
        float maxSteerAngle = 30.0f;           ///< degrees of front-wheel lock at walking pace
        bool vehicleAhead = false;             ///< a vehicle in its path within its stopping reach
    };

    void setRoutes(AutopilotRoutes routes);
    const AutopilotRoutes& routes() const { return routes_; }
    /// Nodes from the one behind, through the one ahead, to those chosen after it.
    const std::vector<int>& route() const { return route_; }
    /// Chooses the buttons for this moment and moves along the route.
    Controls decide(const Riding& now);
    /// The aim point and wheel steer of the last decision.
    glm::vec2 aim() const { return aim_; }
    float wantedSteer() const { return wantedSteer_; }
    float plannedSpeed() const { return plannedSpeed_; }
    /// m from the lane path at the last decision.
    float offPath() const { return offPath_; }

    /// Empty while it can ride; else what is missing.
    const std::string& problem() const { return problem_; }
    int refuels() const { return refuels_; }
    int repairs() const { return repairs_; }

    void start() override;
    void update() override;

private:
    bool resolve();
    void ride();
    void press(const Controls& c);
    bool tap(SceneObject* panelOrButton);
    void relocate(const Riding& now);
    void extendRoute();
    int chooseAfter(int from, int at);
    /// The route as points right of the centre lines, each with the index in route_ it belongs to.
    void lanePath(std::vector<glm::vec2>& points, std::vector<int>& owner) const;
    float turnAngle(int k) const;  ///< degrees the route turns at route_[k]

    AutopilotRoutes routes_;
    std::vector<int> route_;
    // The lane path of route_ with its owners and the turn at each route node, made again only
    // when the route or laneOffset changes (pathRoute_ and pathOffset_ are what they were made for).
    std::vector<glm::vec2> pathPoints_;
    std::vector<int> pathOwner_;
    std::vector<float> pathTurns_;
    std::vector<int> pathRoute_;
    float pathOffset_ = 0.0f;
    void updateLanePath();
    glm::vec2 aim_{0.0f};
    float wantedSteer_ = 0.0f;
    float plannedSpeed_ = 0.0f;
    float offPath_ = 0.0f;
    glm::vec2 lastPosition_{0.0f};
    bool placed_ = false;

    Ref<GameManager> manager_;
    Ref<BikeControl> bike_;
    Ref<RigidBody> body_;
    Ref<CanvasController> controls_;
    Ref<BoxCollider> hull_;          ///< the motorcycle's footprint for the look-round
    Ref<AIContoller> registry_;
    std::string problem_;
    bool routesRead_ = false;

    std::uint64_t tapFrame_ = 0;  ///< frame of the last tap on a panel; taps wait for an answer
    int tapsWaiting_ = 0;
    float stopped_ = 0.0f;        ///< s of riding spent near anchor_
    glm::vec2 anchor_{0.0f};      ///< where it was when it last got going
    float reverseFor_ = 0.0f;     ///< s left of backing away from what stopped it
    float waitedForTraffic_ = 0.0f;  ///< s braked for a vehicle in its way without a break
    float pushOnFor_ = 0.0f;         ///< s left of riding on past a vehicle it waited for too long
    bool backedFromTraffic_ = false;  ///< backed away from the vehicle it waits for since it last rode on
    glm::vec2 lastRepairAt_{0.0f};
    double lastRepairTime_ = -1e9;
    GameManager::RideState lastState_ = GameManager::RideState::WaitingForTap;
    int refuels_ = 0, repairs_ = 0;
};

}  // namespace rideout
