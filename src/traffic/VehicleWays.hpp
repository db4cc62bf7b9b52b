#pragma once
// A junction: up to four exits (lane end nodes) with their lane modes, and, when `traffic` is
// set, a signal cycle over up to three groups of stop-line nodes, one group clear at a time. The
// nodes' flags are written when the phase or the junction's `stop` changes; a group's list written
// while the cycle runs is taken at the next such change.
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class VehicleWay;

class VehicleWays : public Component {
public:
    enum class WayMode { Side = 1, Center = 2 };

    int ways = 1;          ///< exits in use, 1…4, counted from way1
    bool traffic = false;  ///< run the signal cycle
    std::vector<Ref<SceneObject>> TrafficWays1;  ///< signal group 1: stop-line nodes
    std::vector<Ref<SceneObject>> TrafficWays2;  ///< signal group 2
    std::vector<Ref<SceneObject>> TrafficWays3;  ///< signal group 3 (may be empty)
    int traffic1Number = 0;  ///< designer fields; nothing reads them
    int traffic2Number = 0;
    int traffic3Number = 0;
    float TrafficTime = 0.0f;  ///< s, length of one phase
    Ref<SceneObject> way1;
    int way1Mode = 1;  ///< WayMode of exit 1
    Ref<SceneObject> way2;
    int way2Mode = 1;
    Ref<SceneObject> way3;
    int way3Mode = 1;
    Ref<SceneObject> way4;
    int way4Mode = 1;
    TemplateRef aiCar;         ///< designer field; nothing reads it
    int TrafficNumber = 1;     ///< the group clear to go
    float TrafficTimer = 0.0f; ///< s left in the current phase
    float size = 1.0f;         ///< m, edge of the debug cube
    float stopDistance = 4.0f; ///< m, arrival radius at this junction
    bool show_distance = false;  ///< designer field; nothing reads it
    bool stop = false;         ///< hold every group at stop

    /// Exit k (1…4) and its mode; null / 0 outside 1…4.
    SceneObject* exit(int k) const;
    int exitMode(int k) const;

    void awake() override;
    void start() override;
    void update() override;
    void onDebugDraw(DebugDraw& draw) override;

private:
    void applyStopFlags();
    int shownNumber_ = 0;  ///< the phase and stop the nodes' flags show; 0: none written yet
    bool shownStop_ = false;
    /// The groups' nodes, found again whenever a group's list changes.
    struct Member {
        const SceneObject* object = nullptr;
        Ref<VehicleWay> node;
    };
    std::vector<Member> members_[3];
};

}  // namespace rideout
