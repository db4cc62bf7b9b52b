#include "camera/RagdollSwitch.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Joint.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void RagdollSwitch::recordSeat(const Transform& rider) {
    seatPoses_.clear();
    std::vector<Transform*> open(rider.children().begin(), rider.children().end());
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        seatPoses_.push_back({Ref<Transform>(t), t->localPosition(), t->localRotation()});
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
}

void RagdollSwitch::set(Engine& engine, SceneObject& root, bool active) {
    // A rider seated and left so stays so until something in the scene is switched: only a switch
    // turns his parts back on, and only this one makes his bodies kinematic.
    if (!active && !on_ && root_ == &root && seatedAt_ == engine.structureGeneration()) return;
    if (root_ != &root || foundAt_ != engine.structureGeneration()) {
        bodies_ = root.getAllInChildren<RigidBody>(true);
        colliders_ = root.getAllInChildren<Collider>(true);
        joints_ = root.getAllInChildren<Joint>(true);
        root_ = &root;
        foundAt_ = engine.structureGeneration();
    }
    // Over copies: switching components changes the structure, so a call from inside it finds anew.
    const std::vector<RigidBody*> bodies = bodies_;
    const std::vector<Collider*> colliders = colliders_;
    const std::vector<Joint*> joints = joints_;
    for (RigidBody* body : bodies) {
        body->kinematic = !active;
        body->setEnabled(active);
    }
    for (Collider* collider : colliders) collider->setEnabled(active);
    for (Joint* joint : joints) joint->setEnabled(active);
    // The falling bodies wrote their poses into the bones; a seated rider starts from the saddle.
    if (!active && on_)
        for (const SeatPose& seat : seatPoses_)
            if (Transform* bone = seat.bone.get()) {
                bone->setLocalPosition(seat.position);
                bone->setLocalRotation(seat.rotation);
            }
    on_ = active;
    seatedAt_ = active ? 0 : engine.structureGeneration();
}

}  // namespace rideout
