#pragma once
// A lane node: a child of a lane (VehiclePath) named by its 1-based place ("1", "2", …), linked to
// its neighbours or, at the lane's ends, to a junction (VehicleWays). It labels its direction and
// inherits its lane mode at creation, and spawns vehicles when the traffic spawner asks.
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AIContoller;
class TrafficLight;

/// A node's stop flag. It reads and is written as a bool; a write that changes it is shown at once
/// by the traffic lights that watch the node, so nothing has to look at the flag every frame.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    operator bool() const { return on_; }
    StopFlag& operator=(bool on);

    void watch(TrafficLight& light);
    void unwatch(const TrafficLight& light);

private:
    bool on_ = false;
    std::vector<Ref<TrafficLight>> lights_;
};

class VehicleWay : public Component {
public:
    Ref<SceneObject> way_next;    ///< next node of the lane, or the junction at its far end
    Ref<SceneObject> way_before;  ///< previous node, or the junction at its start
    StopFlag stop;                ///< a stop line now; a signalled junction writes it as its phase changes
    std::string current;          ///< "next" when way_next is a junction, else "before" (set at creation)
    int mode = 0;                 ///< 0 inherited, 1 side lane (two-way), 2 centre lane (one-way)
    float Timer = 0.0f;           ///< designer field; nothing reads it
    Ref<SceneObject> AIController;  ///< root of this node's hierarchy
    TemplateRef aiCar;              ///< template drawn by the last spawn attempt
    float curSpeed = 10.0f;         ///< nothing reads it
    float stopDistance = 50.0f;     ///< m, a vehicle this near blocks spawning
    int random = 0;                 ///< direction drawn by the last side-lane spawn
    Ref<AIContoller> ACScript;      ///< the traffic registry
    float InstantiateTime = 0.0f;   ///< s until the next spawn attempt; 0 = ready

    /// Name given to the vehicles spawned here.
    static constexpr const char* kSpawnName = "AICar";
    /// m the vehicle is raised above the node and moved to its right on a side lane.
    static constexpr float kSpawnLift = 1.0f / 3.0f;
    static constexpr float kSideShift = 5.0f;

    /// Mode 0 takes the neighbour's: way_before's when it is a node with a mode, else way_next's.
    void inheritMode();
    /// One spawn attempt, called by the traffic spawner every frame the node is in its ring.
    void InstantiateCar();

    void awake() override;
    void onDebugDraw(DebugDraw& draw) override;
};

}  // namespace rideout
