#include "platform/physics/WheelCollider.hpp"

namespace rideout {
WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() = default;
bool WheelCollider::groundHit(WheelHit& hit) const { if (!grounded_) return false; hit = hit_; return true; }
void WheelCollider::worldPose(glm::vec3& p, glm::quat& q) const { p = glm::vec3(0.0f); q = glm::quat(1, 0, 0, 0); }
float WheelCollider::radiusFromExtent(const glm::vec3& e) { return 0.5f * (e.y > e.z ? e.y : e.z); }
void WheelCollider::setMeshExtentSource(MeshExtentSource) {}
void WheelCollider::awake() {}
void WheelCollider::onEnable() {}
void WheelCollider::onDisable() {}
void WheelCollider::onDestroy() {}
}  // namespace rideout
