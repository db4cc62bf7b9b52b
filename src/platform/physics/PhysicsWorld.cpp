#include "platform/physics/PhysicsWorld.hpp"

#include "platform/core/Engine.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/RigidBody.hpp"

namespace rideout {
struct PhysicsWorld::Impl {};
RigidBody* RayHit::body() const { return collider ? collider->attachedBody() : nullptr; }
SceneObject* RayHit::object() const { return collider ? &collider->object() : nullptr; }
PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* w = engine.system<PhysicsWorld>()) return *w;
    static PhysicsWorld* leak = nullptr;
    leak = new PhysicsWorld(engine);
    engine.addSystem(leak);
    return *leak;
}
PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
bool PhysicsWorld::raycast(const glm::vec3&, const glm::vec3&, RayHit&, float, std::uint32_t) const { return false; }
std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& c, float r, std::uint32_t m) const { std::vector<Collider*> out; overlapSphere(c, r, out, m); return out; }
void PhysicsWorld::overlapSphere(const glm::vec3&, float, std::vector<Collider*>& out, std::uint32_t) const { out.clear(); }
std::size_t PhysicsWorld::bodyCount() const { return 0; }
std::size_t PhysicsWorld::objectCount() const { return 0; }
std::size_t PhysicsWorld::constraintCount() const { return 0; }
void PhysicsWorld::beginFrame(Engine&) {}
void PhysicsWorld::physicsStep(Engine&, float) {}
void PhysicsWorld::afterPhysicsStep(Engine&) {}
void PhysicsWorld::beforeUpdate(Engine&, float) {}
void PhysicsWorld::objectDestroyed(Engine&, SceneObject&) {}
void PhysicsWorld::sceneUnloading(Engine&) {}
void PhysicsWorld::addBody(RigidBody&) {}
void PhysicsWorld::removeBody(RigidBody&) {}
void PhysicsWorld::addCollider(Collider&) {}
void PhysicsWorld::removeCollider(Collider&) {}
void PhysicsWorld::addWheel(WheelCollider&) {}
void PhysicsWorld::removeWheel(WheelCollider&) {}
void PhysicsWorld::addJoint(Joint&) {}
void PhysicsWorld::removeJoint(Joint&) {}
}  // namespace rideout
