#pragma once
// Test vehicles built from plain numbers: a body with a box collider and wheel colliders on child
// objects, placed so that every suspension starts at its target compression on flat ground.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout::testing {

struct WheelSpec {
    glm::vec3 mount;  // in the body's frame
    float radius = 0.3f;
    float travel = 0.2f;
    float spring = 35000.0f;
    float damper = 4000.0f;
    float mass = 20.0f;
    FrictionCurve forward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sideways{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
};

struct VehicleSpec {
    std::string name;
    float mass;
    glm::vec3 centerOfMass;
    glm::vec3 boxSize, boxCenter;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    std::uint32_t freeze = RigidBody::FreezeNone;
    std::vector<WheelSpec> wheels;
};

struct Vehicle {
    RigidBody* body = nullptr;
    std::vector<WheelCollider*> wheels;
    glm::vec3 forward() const { return body->rotation() * glm::vec3(0, 0, 1); }
    float forwardSpeed() const { return glm::dot(body->velocity(), forward()); }
};

/// The player motorcycle's numbers: 200 kg, centre of mass 0.6 m below the road, wheels of 0.3 m
/// on 0.2 m of travel 0.7 m ahead and behind, 0.4 m up; roll frozen in its own frame.
inline VehicleSpec playerBike() {
    VehicleSpec s{"Bike", 200.0f, {0, -0.6f, 0}, {0.5f, 1.0f, 2.5f}, {0, 0.625f, 0}};
    s.drag = 0.05f;
    s.angularDrag = 10.0f;
    s.freeze = RigidBody::FreezeRotationZ;
    WheelSpec w;
    w.mass = 1000.0f;
    w.mount = {0, 0.4f, 0.7f};
    s.wheels.push_back(w);
    w.mount = {0, 0.4f, -0.7f};
    s.wheels.push_back(w);
    return s;
}

/// The AI motorcycle's suspension (7000 / 10) on 150 kg.
inline VehicleSpec aiBike() {
    VehicleSpec s = playerBike();
    s.name = "AiBike";
    s.mass = 150.0f;
    for (WheelSpec& w : s.wheels) {
        w.radius = 0.25f;
        w.spring = 7000.0f;
        w.damper = 10.0f;
        w.mass = 3.0f;
        w.mount.y = 0.35f;
    }
    return s;
}

/// The AI car's suspension (1000 / 2) on a 1200 kg car with four wheels.
inline VehicleSpec car() {
    VehicleSpec s{"Car", 1200.0f, {0, -0.25f, 0}, {1.8f, 1.0f, 4.2f}, {0, 0.9f, 0}};
    s.drag = 0.1f;
    for (float x : {0.8f, -0.8f})
        for (float z : {1.3f, -1.3f}) {
            WheelSpec w;
            w.mount = {x, 0.45f, z};
            w.radius = 0.35f;
            w.spring = 1000.0f;
            w.damper = 2.0f;
            w.mass = 3.0f;
            s.wheels.push_back(w);
        }
    return s;
}

/// Height of the body's origin above flat ground at which every suspension sits at its target.
inline float restHeight(const VehicleSpec& s) {
    const WheelSpec& w = s.wheels.front();
    return w.travel * 0.5f + w.radius - w.mount.y;
}

inline Vehicle build(Engine& engine, const VehicleSpec& s, const glm::vec3& position,
                     const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
    Vehicle v;
    SceneObject& root = engine.createObject(s.name);
    root.transform().setPositionAndRotation(position, rotation);
    auto& box = root.add<BoxCollider>();
    box.setSize(s.boxSize);
    box.setCenter(s.boxCenter);
    for (std::size_t i = 0; i < s.wheels.size(); ++i) {
        const WheelSpec& ws = s.wheels[i];
        SceneObject& o = engine.createObject("Wheel" + std::to_string(i), &root.transform());
        o.transform().setLocalPosition(ws.mount);
        auto& w = o.add<WheelCollider>();
        w.radius = ws.radius;
        w.suspensionDistance = ws.travel;
        w.suspensionSpring.spring = ws.spring;
        w.suspensionSpring.damper = ws.damper;
        w.mass = ws.mass;
        w.forwardFriction = ws.forward;
        w.sidewaysFriction = ws.sideways;
        v.wheels.push_back(&w);
    }
    v.body = &root.add<RigidBody>();
    v.body->mass = s.mass;
    v.body->setCenterOfMass(s.centerOfMass);
    v.body->drag = s.drag;
    v.body->angularDrag = s.angularDrag;
    v.body->freeze = s.freeze;
    v.body->interpolate = true;
    return v;
}

}  // namespace rideout::testing
