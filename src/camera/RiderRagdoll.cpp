/*
 * Grows the rider's bones under this object from the standard skeleton and hangs the physics on
 * them through two callbacks handed to the builder, one for bodies and one for joints. Bodies
 * start kinematic with their capsules off, which is the seated state. For the player's rider a
 * trigger sphere is then placed under the seat object, apart from the ragdoll's own colliders.
 */
#include "camera/RiderRagdoll.hpp"

#include <cmath>

#include "platform/anim/RiderBuilder.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/ConeTwistJoint.hpp"
#include "platform/physics/HingeJoint.hpp"
#include "platform/physics/LayerTable.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace rideout {

void registerRiderRagdollTypes(TypeRegistry& types) {
    types.component<RiderRagdoll>("RiderRagdoll", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(playerRider, sensorParent));
    });
}

namespace {

// The skeleton gives only the twist axis; the cone needs a second axis across it.
glm::vec3 acrossAxis(const glm::vec3& axis) {
    const glm::vec3 a = glm::normalize(axis);
    // The cross product with a nearly parallel vector is close to zero and cannot be normalised
    // reliably, so an axis along z takes x as its helper. The axis (0, 1, 0) crossed with z gives
    // (1, 0, 0).
    const glm::vec3 pick = std::abs(a.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::normalize(glm::cross(a, pick));
}

}  // namespace

void RiderRagdoll::build() {
    if (built_) return;
    // Set before the first bone is made, so a further call returns at once, even one that arrives
    // during the build.
    built_ = true;
    const RiderSkeleton& skeleton = RiderSkeleton::standard();

    RiderBuilder::Options options;
    options.rootName = "Skeleton";
    options.player = playerRider;
    options.addRig = false;  // the rig goes on this object, the rider's root
    options.onBody = [this](SceneObject& bone, const RiderSkeleton::Body& body) {
        // Only the first body reported is kept; later ones find the reference already set.
        if (!body_) body_.reset(&bone.transform());
        bone.setLayer(LayerTable::kRider);
        RigidBody& rb = bone.add<RigidBody>();
        rb.mass = body.mass;
        rb.kinematic = true;  // seated until thrown
        auto& capsule = bone.add<CapsuleCollider>();
        capsule.setRadius(body.radius);
        capsule.setHeight(body.length);
        capsule.setDirection(body.axis);
        capsule.setCenter(body.centre);
        capsule.setEnabled(false);
    };
    options.onJoint = [](SceneObject& bone, SceneObject& connected, const RiderSkeleton::Joint& joint) {
        RigidBody* other = connected.get<RigidBody>();
        if (joint.kind == RiderSkeleton::Joint::Kind::Hinge) {
            auto& hinge = bone.add<HingeJoint>();
            hinge.connectedBody.reset(other);
            hinge.axis = joint.axis;
            hinge.useLimits = true;
            hinge.lowerLimit = joint.low;
            hinge.upperLimit = joint.high;
        } else {
            auto& cone = bone.add<ConeTwistJoint>();
            cone.connectedBody.reset(other);
            cone.axis = joint.axis;
            cone.swingAxis = acrossAxis(joint.axis);
            cone.swingLimit1 = joint.swing1;
            cone.swingLimit2 = joint.swing2;
            cone.twistLimit = joint.twist;
        }
    };
    RiderBuilder::build(engine(), &transform(), skeleton, options);
    // A rig already on this object is kept rather than doubled.
    if (!object().get<Rig>()) object().add<Rig>();

    if (!playerRider || skeleton.sensor.tag.empty()) return;
    Transform* seat = sensorParent.get() ? sensorParent.get() : transform().parent();
    // A rider with neither a sensor parent nor a parent of his own gets no sensor, and sensor()
    // stays null.
    if (!seat) return;
    engine().beginBatch();  // a trigger from its first step
    SceneObject& holder = engine().createObject(skeleton.sensor.tag + "Sensor", seat);
    holder.setTag(skeleton.sensor.tag);
    holder.setLayer(LayerTable::kRider);
    // The height is measured in the rider's frame while the holder hangs under the seat, so the
    // point goes through world space.
    holder.transform().setPosition(transform().toWorldPoint(glm::vec3(0.0f, skeleton.sensor.height, 0.0f)));
    auto& sphere = holder.add<SphereCollider>();
    sphere.setRadius(skeleton.sensor.radius);
    sphere.setTrigger(true);
    sensor_.reset(&sphere);
    // A return added between beginBatch and this line would leave the batch open.
    engine().endBatch();
}

}  // namespace rideout
