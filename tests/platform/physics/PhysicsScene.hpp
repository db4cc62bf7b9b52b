/*
 * Gives tests a fixture that owns an engine and advances it by whole physics steps, so results do
 * not hang on real time. The builders create objects in that engine and return references to them,
 * which hold while the object exists.
 */
#pragma once
// A small scene for physics tests: an engine with its world, ground builders and stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace rideout::testing {

class PhysicsScene : public ::testing::Test {
protected:
    Engine engine;
    // Must stay below `engine`: members are initialised in the order they are declared, and the
    // lookup needs a finished engine.
    PhysicsWorld& world = PhysicsWorld::of(engine);

    /// One physics step per frame.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(Time::kPhysicsStep);
    }
    // Rounds to the nearest step, because a plain cast would lose one when the division lands just
    // under a whole number.
    void seconds(float s) { steps(static_cast<int>(std::lround(s / Time::kPhysicsStep))); }

    // With the defaults the top face is at y 0: centre -0.5 plus half the height of 1.
    SceneObject& groundBox(const glm::vec3& size = {200, 1, 200}, const glm::vec3& center = {0, -0.5f, 0}) {
        SceneObject& o = engine.createObject("Ground");
        o.transform().setPosition(center);
        o.add<BoxCollider>().setSize(size);
        return o;
    }

    /// A flat square of triangles at height 0 (cells of `cell` metres), optionally tilted about X.
    SceneObject& groundMesh(float half = 100.0f, float cell = 10.0f, float tiltDegrees = 0.0f) {
        SceneObject& o = engine.createObject("Road");
        o.transform().setRotation(glm::angleAxis(glm::radians(tiltDegrees), glm::vec3(1, 0, 0)));
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> indices;
        // Cells per side: the defaults give 2 * 100 / 10 = 20, hence 21 * 21 = 441 vertices.
        // Unless 2 * half is a multiple of `cell`, the far edge misses +half.
        const int n = static_cast<int>(std::lround(2 * half / cell));
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x) positions.push_back({-half + x * cell, 0.0f, -half + z * cell});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const std::uint32_t i = static_cast<std::uint32_t>(z * (n + 1) + x);
                const std::uint32_t r = static_cast<std::uint32_t>(n + 1);
                // Two triangles per cell, wound so that their normals point up. With n = 20 the
                // first cell gives 0, 21, 1 and 1, 21, 22.
                indices.insert(indices.end(), {i, i + r, i + 1, i + 1, i + r, i + r + 1});
            }
        o.add<MeshCollider>().setTriangles(positions, indices);
        return o;
    }

    RigidBody& box(const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f), float mass = 1.0f) {
        SceneObject& o = engine.createObject("Box");
        o.transform().setPosition(position);
        o.add<BoxCollider>().setSize(size);
        RigidBody& b = o.add<RigidBody>();
        b.mass = mass;
        return b;
    }
};

}  // namespace rideout::testing
