/*
 * Holds a rigid body in place through its freeze flags alone: awake looks the body up and sets
 * FreezeAll, and a collision with the object tagged "Player" sets FreezeNone, which nothing here
 * sets back.
 */
#include "ride/KnockableProp.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {

void registerKnockablePropTypes(TypeRegistry& types) {
    types.component<KnockableProp>("KnockableProp", [](auto& t) { t.fields(RIDEOUT_FIELDS(myrigidbody)); });
}

void KnockableProp::awake() {
    myrigidbody.reset(object().get<RigidBody>());
    if (RigidBody* body = myrigidbody.get()) body->freeze = RigidBody::FreezeAll;
}

void KnockableProp::onCollisionBegin(const Collision& collision) {
    // The motorcycle's colliders may sit on children of its root; the root carries the tag.
    const bool byPlayer = (collision.object && collision.object->tag() == "Player") ||
                          (collision.body && collision.body->object().tag() == "Player");
    if (!byPlayer) return;
    // Further hits write the same value again, so no record of an earlier knock is needed.
    if (RigidBody* body = myrigidbody.get()) body->freeze = RigidBody::FreezeNone;
}

}  // namespace rideout
