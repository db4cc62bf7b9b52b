/*
 * Sets up an engine with a flat street and a traffic registry, then lets a test build a road
 * network and run it. A junction must exist before a lane that links to it, since lane() takes the
 * junction objects for its two ends. Lanes and junctions are children of one root object, and a
 * lane's nodes are named by their number, which is how node() and nodeObject() find them again.
 * Time moves only when the test calls frames() or seconds().
 */
#pragma once
// Small lane networks built in code under a traffic root "AIContoller", on a flat ground, with the
// game's real templates (the delivery van) available to the spawners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/SceneLoader.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/LayerTable.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "support/TempDir.hpp"
#include "traffic/AIContoller.hpp"
#include "traffic/VehiclePath.hpp"
#include "traffic/VehicleWay.hpp"
#include "traffic/VehicleWays.hpp"

namespace rideout::testing {

class TrafficFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    TrafficFixture() : loader(RIDEOUT_CONTENT_ROOT) {
        Log::setQuiet(true);
        engine.prefs().open(dir.str());
        engine.setObjectBuilder(&loader);
        // A fixed seed makes the engine's random draws start from the same state in every test.
        engine.random().reseed(11);
        SceneObject& ground = engine.createObject("Ground");
        ground.setTag("street");
        // Half the box's 1 m height below zero, so the top of the ground lies at y = 0.
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        ground.add<BoxCollider>().setSize({2000.0f, 1.0f, 2000.0f});
        root = &engine.createObject("AIContoller");
        registry = &root->add<AIContoller>();
        registry->AIVehicle.AIVehicleTemplates = {TemplateRef{"DeliveryVan"}};
    }

    /// Objects made between begin() and end() wake together, as a loaded scene does.
    void begin() { engine.beginBatch(); }
    void end() { engine.endBatch(); }

    /// A lane of nodes "1" … "N" at `points`, its end nodes linked to the given junctions (or null).
    SceneObject& lane(const std::string& name, const std::vector<glm::vec3>& points, SceneObject* start,
                      SceneObject* finish, int firstMode = 0) {
        SceneObject& path = engine.createObject(name, &root->transform());
        path.add<VehiclePath>();
        std::vector<VehicleWay*> nodes;
        for (std::size_t i = 0; i < points.size(); ++i) {
            SceneObject& node = engine.createObject(std::to_string(i + 1), &path.transform());
            node.setLayer(LayerTable::kWaypoints);
            node.transform().setPosition(points[i]);
            SphereCollider& c = node.add<SphereCollider>();
            c.setRadius(0.5f);
            c.setTrigger(true);
            nodes.push_back(&node.add<VehicleWay>());
        }
        // Linking waits for a second pass because each node points to the one after it, which must
        // already exist. A lane of one point gets both `start` and `finish` on that node.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->way_before.reset(i == 0 ? start : &nodes[i - 1]->object());
            nodes[i]->way_next.reset(i + 1 == nodes.size() ? finish : &nodes[i + 1]->object());
        }
        if (!nodes.empty()) nodes.front()->mode = firstMode;
        return path;
    }
    /// Evenly spaced points from `a` to `b`, both included.
    static std::vector<glm::vec3> line(const glm::vec3& a, const glm::vec3& b, int count) {
        std::vector<glm::vec3> out;
        // Needs a count of at least 2, as the step divides by count - 1: three points from x = 0
        // to x = 10 give 0, 5 and 10.
        for (int i = 0; i < count; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) / (count - 1)));
        return out;
    }
    SceneObject& junction(const std::string& name, const glm::vec3& at) {
        SceneObject& j = engine.createObject(name, &root->transform());
        j.transform().setPosition(at);
        j.add<VehicleWays>();
        return j;
    }
    // Numbers run from 1 to nodeCount(); the child found is dereferenced unchecked, so the node
    // must exist.
    static VehicleWay& node(SceneObject& path, int number) {
        return *path.transform().findChild(std::to_string(number))->object().get<VehicleWay>();
    }
    static SceneObject& nodeObject(SceneObject& path, int number) {
        return path.transform().findChild(std::to_string(number))->object();
    }
    static int nodeCount(SceneObject& path) { return static_cast<int>(path.transform().childCount()); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Adding 0.5 rounds to the nearest whole frame: 0.33 s is 19.8 frames and runs 20.
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // Declared in this order so that the engine is destroyed first, while the loader it points to
    // and the preferences directory still exist.
    testing::TempDir dir;
    SceneLoader loader;
    Engine engine;
    SceneObject* root = nullptr;
    AIContoller* registry = nullptr;
};

}  // namespace rideout::testing
