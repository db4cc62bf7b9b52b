#pragma once
// The physics of one engine, on Bullet (docs/physics.md). An EngineSystem: it steps the bodies,
// runs the wheel model, syncs bodies and transforms, and delivers collision-begin and trigger-enter
// events after each step. Queries (ray casts, sphere overlaps) see the world as of the last step.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.hpp"
#include "platform/core/Ref.hpp"
#include "platform/physics/LayerTable.hpp"

namespace rideout {

struct BodyRecord;
class Collider;
struct ColliderRecord;
class Engine;
class Joint;
class RigidBody;
class SceneObject;
class WheelCollider;
struct WheelRecord;

struct RayHit {
    glm::vec3 point{0.0f};     ///< world point hit
    glm::vec3 normal{0.0f};    ///< surface normal there
    float distance = 0.0f;     ///< m from the ray's origin
    Ref<Collider> collider;    ///< what was hit
    RigidBody* body() const;   ///< its body, or null when static
    SceneObject* object() const;
};

class PhysicsWorld : public EngineSystem {
public:
    /// The engine's world: the one added to it (a Runtime adds one), else one made on first use
    /// that the engine keeps for as long as it lives.
    static PhysicsWorld& of(Engine& engine);

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& engine() const { return *engine_; }

    // ---- settings ----
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s²
    int wheelSubSteps = 4;                  ///< wheel model sub-steps in each physics step (1..16)

    LayerTable& layers() { return layers_; }
    const LayerTable& layers() const { return layers_; }

    // ---- queries ----
    /// Nearest non-trigger collider on `mask` along the ray (direction need not be unit length).
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, RayHit& hit, float maxDistance = 1e30f,
                 std::uint32_t mask = LayerTable::kDefaultRayMask) const;
    /// Every collider on `mask` (triggers included) within `radius` of `center`, in a stable order.
    std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius,
                                         std::uint32_t mask = LayerTable::kAllLayers) const;
    void overlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                       std::uint32_t mask = LayerTable::kAllLayers) const;
    /// Moves on whenever a collider comes into the world or goes, or a collider without a body
    /// moves (changes still pending brought in first, as the queries do). While it stands, what a
    /// query found among colliders that do not ride a body stands too.
    std::uint64_t colliderRevision() const;

    // ---- counts, for tests and the console ----
    std::size_t bodyCount() const;       ///< rigid bodies in Bullet's world
    std::size_t objectCount() const;     ///< collision objects in Bullet's world (bodies included)
    std::size_t constraintCount() const; ///< joints in Bullet's world

    // ---- EngineSystem ----
    void beforeSteps(Engine&) override;
    void physicsStep(Engine&, float step) override;
    void afterPhysicsStep(Engine&) override;
    void beforeUpdate(Engine&, float alpha) override;
    void objectDestroyed(Engine&, SceneObject& object) override;
    void sceneUnloading(Engine&) override;

    // ---- used by the components ----
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    /// One of the collider's settings changed; the world takes it in at the next step.
    void colliderChanged(Collider& collider);
    void addWheel(WheelCollider& wheel);
    void removeWheel(WheelCollider& wheel);
    void addJoint(Joint& joint);
    void removeJoint(Joint& joint);
    /// The world's record of a component registered here, or null (a stale handle finds none).
    BodyRecord* record(const RigidBody& body);
    ColliderRecord* record(const Collider& collider);
    WheelRecord* record(const WheelCollider& wheel);
    /// Whether the joint's constraint is in Bullet's world.
    bool jointBuilt(const Joint& joint) const;

private:
    struct Impl;
    Engine* engine_;
    LayerTable layers_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rideout
