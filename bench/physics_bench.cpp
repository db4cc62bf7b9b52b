// One physics step of N four-wheeled cars circling on a triangle-mesh ground: our wheel colliders
// (sub-steps included, the whole PhysicsWorld step) against Bullet's own raycast vehicle (the
// whole Bullet step). Figures are per step; "per_wheel" is the time of one wheel's share.
#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PlatformTypes.hpp"

namespace {

using namespace rideout;

// Both benchmarks advance by this same step in seconds, so their per-step figures can be compared.
constexpr float kStep = 0.02f;
constexpr float kHalf = 500.0f;  // m, half the ground's side
constexpr float kCell = 10.0f;   // m, grid of the ground's triangles
constexpr float kSpacing = 20.0f;
constexpr float kMass = 1200.0f;
constexpr float kRadius = 0.35f;
constexpr float kTravel = 0.2f;
constexpr float kTorque = 120.0f;  // N·m on each wheel
constexpr float kSteer = 8.0f;     // degrees on the front wheels: the cars drive in circles
// The front pair (positive z) comes first, because both benchmarks steer the wheels with index
// below 2.
const glm::vec3 kMounts[4] = {{0.8f, 0.45f, 1.3f}, {-0.8f, 0.45f, 1.3f}, {0.8f, 0.45f, -1.3f}, {-0.8f, 0.45f, -1.3f}};

// Builds a flat square grid centred on the origin. With these constants n is 1000 / 10 = 100,
// giving 101 * 101 = 10201 vertices and 20000 triangles.
void groundArrays(std::vector<glm::vec3>& positions, std::vector<std::uint32_t>& indices) {
    const int n = static_cast<int>(2 * kHalf / kCell);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) positions.push_back({-kHalf + x * kCell, 0.0f, -kHalf + z * kCell});
    const auto row = static_cast<std::uint32_t>(n + 1);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto i = static_cast<std::uint32_t>(z) * row + static_cast<std::uint32_t>(x);
            // Each cell is split along the diagonal from i + 1 to i + row. Both triangles are
            // wound so that their normals point up (+y), toward the cars.
            indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
}

// Spreads the cars over the smallest square grid that holds them, roughly centred by integer
// division. For 8 cars side is 3, so car 7 falls in column 1, row 2 and starts at (0, 0, 20). For
// 128 cars side is 12 and the positions stay within 120 m of the centre on each axis, well inside
// the ground.
glm::vec3 startOf(int k, int count) {
    int side = 1;
    while (side * side < count) ++side;
    return {(k % side - side / 2) * kSpacing, 0.0f, (k / side - side / 2) * kSpacing};
}

void BM_WheelColliders(benchmark::State& state) {
    Log::setQuiet(true);
    const int cars = static_cast<int>(state.range(0));
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::of(engine);
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    groundArrays(positions, indices);
    engine.createObject("Ground").add<MeshCollider>().setTriangles(positions, indices);
    for (int k = 0; k < cars; ++k) {
        SceneObject& car = engine.createObject("Car");
        // The offset 0.1 + 0.35 - 0.45 comes to about 0, so each mount starts 0.45 m above the
        // ground: the wheel's radius plus half its travel.
        car.transform().setPosition(startOf(k, cars) + glm::vec3(0, kTravel * 0.5f + kRadius - 0.45f, 0));
        auto& box = car.add<BoxCollider>();
        box.setSize({1.8f, 1.0f, 4.2f});
        // The box reaches from 0.4 to 1.4 m above the car's origin, which leaves the wheels to
        // carry the car.
        box.setCenter({0, 0.9f, 0});
        for (int i = 0; i < 4; ++i) {
            SceneObject& o = engine.createObject("WheelCollider", &car.transform());
            o.transform().setLocalPosition(kMounts[i]);
            auto& w = o.add<WheelCollider>();
            w.radius = kRadius;
            w.suspensionDistance = kTravel;
            w.suspensionSpring.spring = 30000.0f;
            w.suspensionSpring.damper = 3000.0f;
            w.mass = 20.0f;
            w.motorTorque = kTorque;
            w.steerAngle = i < 2 ? kSteer : 0.0f;
        }
        RigidBody& body = car.add<RigidBody>();
        body.mass = kMass;
        body.setCenterOfMass({0, -0.25f, 0});
        body.drag = 0.1f;
        body.interpolate = true;
    }
    // 100 frames of 0.02 s are 2 s of driving through the whole engine frame. The timed loop then
    // calls the physics step and its follow-up directly, which leaves the rest of the frame out of
    // the figure.
    for (int i = 0; i < 100; ++i) engine.frame(kStep);  // settle and get going
    for (auto _ : state) {
        world.physicsStep(engine, kStep);
        world.afterPhysicsStep(engine);
    }
    // The rate flag with the inversion turns the count into seconds per wheel and step: 8 cars
    // have 32 wheels, so a step of 64 us reads as 2 us.
    state.counters["per_wheel"] = benchmark::Counter(4.0 * cars, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    state.counters["substeps"] = world.wheelSubSteps;
}

// The same ground, car count, mass, wheel mounts and warm-up as above, driven by Bullet alone.
void BM_RaycastVehicle(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above, so they are declared first and destroyed
    // after it.
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    groundArrays(positions, indices);
    std::vector<btVector3> vertices;
    for (const glm::vec3& p : positions) vertices.emplace_back(p.x, p.y, p.z);
    std::vector<int> tris(indices.begin(), indices.end());
    // The array refers to tris and vertices without copying them, so neither may be resized or
    // freed while the ground shape is in use. The stride is sizeof(btVector3) because that type
    // carries a fourth, padding float.
    btTriangleIndexVertexArray arrays(static_cast<int>(tris.size() / 3), tris.data(), 3 * sizeof(int),
                                      static_cast<int>(vertices.size()), vertices[0].m_floats, sizeof(btVector3));
    btBvhTriangleMeshShape groundShape(&arrays, true);
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    world.addCollisionObject(&ground);

    // Bullet takes half extents, so this is the same 1.8 x 1.0 x 4.2 m box as in the other
    // benchmark.
    btBoxShape chassisBox(btVector3(0.9f, 0.5f, 2.1f));
    btCompoundShape chassisShape;
    // A Bullet body's origin is its centre of mass. The compound shape lifts the box 1.15 m above
    // it, which keeps the mass low.
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.15f, 0)), &chassisBox);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 30000.0f / kMass * 4;  // Bullet's stiffness is per unit chassis mass
    tuning.m_suspensionDamping = 2.0f;
    tuning.m_suspensionCompression = 2.0f;
    tuning.m_frictionSlip = 1.0f;
    // This limit is in centimetres: 0.2 m becomes 20.
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    // These vectors own the bodies and vehicles; the world holds only raw pointers to them.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    for (int k = 0; k < cars; ++k) {
        const glm::vec3 s = startOf(k, cars);
        // With no motion state the body takes its pose from m_startWorldTransform, set on the next
        // line.
        btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(s.x, 0.25f, s.z));
        auto body = std::make_unique<btRigidBody>(info);
        // A sleeping body would drop out of the simulation and make the step look cheaper than it
        // is.
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setDamping(0.1f, 0.05f);
        world.addRigidBody(body.get());
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
        // Axis indices for right, up and forward: x, y and z, matching the mounts, whose front
        // wheels have positive z.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int i = 0; i < 4; ++i) {
            // Relative to a body starting at 0.25 m, the mount is at 0.2 m and so 0.45 m above the
            // ground. Rest length plus radius is 0.55 m, so the springs start compressed by 0.1 m.
            const btVector3 mount(kMounts[i].x, kMounts[i].y - 0.25f, kMounts[i].z);
            btWheelInfo& w = vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning,
                                               i < 2);
            w.m_rollInfluence = 0.1f;
        }
        world.addVehicle(vehicle.get());
        for (int i = 0; i < 4; ++i) {
            // Bullet takes a force at the contact, not a torque: 120 / 0.35 is about 343 N per
            // wheel. Force and steering persist between steps, so they are set once.
            vehicle->applyEngineForce(kTorque / kRadius, i);
            if (i < 2) vehicle->setSteeringValue(btRadians(kSteer), i);
        }
        bodies.push_back(std::move(body));
        vehicles.push_back(std::move(vehicle));
    }
    // Zero sub-steps makes Bullet advance by exactly kStep in one step, without its own
    // accumulator, so one call is one step.
    for (int i = 0; i < 100; ++i) world.stepSimulation(kStep, 0);
    for (auto _ : state) world.stepSimulation(kStep, 0);
    state.counters["per_wheel"] = benchmark::Counter(4.0 * cars, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    // Vehicles and bodies are destroyed before the world, being declared after it, so they are
    // taken out first; otherwise its destructor would reach freed bodies.
    for (auto& v : vehicles) world.removeVehicle(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&ground);
}

}  // namespace

BENCHMARK(BM_WheelColliders)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastVehicle)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// Written out instead of BENCHMARK_MAIN so that the platform types are registered before a
// benchmark builds an Engine.
int main(int argc, char** argv) {
    rideout::registerPlatformTypes(rideout::TypeRegistry::instance());
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over ends the run with 1
    // before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
