/*
 * Turns steering angle, wheelbase and forward speed into a yaw rate, limits it by tyre grip, and
 * applies the torque that balances angular drag at that rate.
 */
#include "bike/TurnRateHold.hpp"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/core/Transform.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {

namespace {
constexpr float kG = 9.81f;  // m/s²
}

void holdTurnRate(RigidBody& body, const Transform& self, const WheelCollider& front, const WheelCollider& rear,
                  float dt, YawBeyondGrip beyondGrip) {
    if (!front.isGrounded() || !rear.isGrounded()) return;
    const glm::vec3 up = self.up();
    const float along = glm::dot(body.velocity(), self.forward());
    const float base = glm::distance(front.transform().position(), rear.transform().position());
    if (std::fabs(along) < 1.0f || base < 0.1f) return;
    const float asked = along * std::tan(glm::radians(front.steerAngle)) / base;
    // At 10 m/s with a friction peak of 1, most is 0.98 rad/s.
    const float most = front.sidewaysFriction.peak() * kG / std::fabs(along);
    const float rate = std::clamp(asked, -most, most);
    // The clamp keeps drag from taking more than the whole spin in one step: 10 at dt 0.02 stays
    // 10.
    const float drag = std::clamp(body.angularDrag * dt, 0.0f, 1.0f) / dt;
    if (beyondGrip == YawBeyondGrip::Cut) {
        const glm::vec3 spin = body.angularVelocity();
        const float yaw = glm::dot(spin, up);
        // Changes only the part of the spin about up; pitch and roll rates stay.
        if (std::fabs(yaw) > most) body.setAngularVelocity(spin + up * (std::clamp(yaw, -most, most) - yaw));
    }
    body.addTorque(up * (body.inertia().y * drag * rate));
}

}  // namespace rideout
