#pragma once
// The chase camera on the main camera of the ride: follows the motorcycle at a fixed pitch, eases
// its heading toward the motorcycle's, pulls in where geometry on `lineOfSightMask` blocks the
// view, switches through the motorcycle's fixed mount points, looks at the rider while he is
// thrown off, and widens its field of view with speed. It also carries the dashboard widgets.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class Image;
class Text;
class RigidBody;
class BikeControl;

class BikeCamera : public Component {
public:
    struct BikeUIClass : Record {
        Ref<Image> tachometerNeedle;  ///< rev counter needle, turned by the engine speed
        Ref<Image> barShiftGUI;       ///< boost reserve bar, scaled across
        Ref<Text> speedText;          ///< speed read-out, whole km/h
        Ref<Text> GearText;           ///< gear read-out; text and colour
    };

    Ref<Transform> target;                    ///< the followed motorcycle; nothing happens while unset
    Ref<Transform> BikerMan;                  ///< the rider, looked at in the crash view (a built rider: his hips)
    float smooth = 0.3f;                      ///< s, smoothing time of the heading
    float distance = 5.0f;                    ///< m from the look point back to the camera when unblocked
    float height = 1.0f;                      ///< m of the look point above the motorcycle's origin
    float Angle = 20.0f;                      ///< degrees of pitch of the chase view, positive looks down
    std::vector<Ref<Transform>> cameraSwitchView;  ///< fixed mount points; the motorcycle's list at start
    BikeUIClass BikeUI;                       ///< dashboard widgets
    std::uint32_t lineOfSightMask = 0;        ///< layer bits that block the view; 0 never pulls in
    float yVelocity = 0.0f;                   ///< degrees/s, state of the heading smoothing
    float xVelocity = 0.0f;                   ///< degrees/s, state of the pitch smoothing
    int Switch = 0;                           ///< view: 0 chase, k mount point k−1
    int gearst = 0;                           ///< last gear shown by the dashboard
    float thisAngle = -150.0f;                ///< degrees, tachometer needle angle
    float restTime = 0.0f;                    ///< s left before the righting command works again
    Ref<RigidBody> myRigidbody;               ///< the motorcycle's rigid body
    Ref<BikeControl> bikeScript;              ///< the motorcycle's controller
    int PLValue = 0;                          ///< police lights toggle, 0 or 1

    /// Next view: 0, 1, …, N, 0 with N mount points.
    void CameraSwitch();
    /// Distance along `direction` (unit) from `target` to the first hit on `lineOfSightMask`, at most
    /// `distance`; `distance` when nothing is in the way.
    float AdjustLineOfSight(const glm::vec3& target, const glm::vec3& direction);
    /// How far in front of a wall that blocks the line of sight the chase view stands, in metres
    /// square to the wall: at the wall itself the near plane cuts into it and half the picture
    /// looks inside the building.
    static constexpr float kWallClearance = 0.5f;

    /// Refreshes the dashboard widgets from the motorcycle.
    void ShowBikeUI();
    /// Rights the motorcycle (an upward push, level to the camera's heading), at most once in 2 s.
    void RestBike();
    /// Toggles the followed motorcycle's police lights, when it has any.
    void PoliceLightSwitch();
    void BikeAccelForward(float amount);
    void BikeAccelBack(float amount);
    void BikeSteer(float amount);
    void BikeHandBrake(bool HBrakeing);
    void BikeShift(bool Shifting);

    void start() override;
    void update() override;

private:
    void resolveBike();
    // What resolveBike() last found, and for what: the look-up is made again only when the target,
    // the engine's structure or either found field changes.
    const Transform* resolvedFor_ = nullptr;
    std::uint64_t resolvedAt_ = 0;
    const BikeControl* resolvedBike_ = nullptr;
    const RigidBody* resolvedBody_ = nullptr;
    const Transform* thrownBody() const;
    void chaseView(float dt);
    // The motorcycle the chase view was last placed behind: a new one is met head-on, not eased
    // toward (while the ride waits behind tap-to-start time stands still and nothing eases at all).
    const Transform* placedBehind_ = nullptr;
    glm::vec3 blockedNormal_{0.0f};  ///< the face the last line of sight hit (zero when clear)
    void mountView(const Transform& mount, float dt);
};

}  // namespace rideout
