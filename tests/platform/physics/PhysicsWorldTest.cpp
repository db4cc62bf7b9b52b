/*
 * Tests the physics world through what callers can observe: ray and sphere queries, colliders that
 * follow changes, which body owns a collider, events, clean-up and repeatability. The tables that
 * alter a scene build a separate Engine for each case, so one change cannot leak into the next.
 * The usual order there is to build, step until the world has settled, make one change, step again
 * and compare. Listener records the events an object gets, and small helpers write fields by name
 * and check a ray against an expected distance.
 */
#include "platform/physics/PhysicsWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "PhysicsScene.hpp"
#include "TestVehicles.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/WheelCollider.hpp"

namespace rideout {
namespace {

// Counts what an object hears.
class Listener : public Component {
public:
    int collisions = 0;
    int triggers = 0;
    std::vector<std::string> touched;
    // Runs as the last act of onCollisionBegin, after the counters are written, because the
    // callback may destroy the object that holds this listener.
    std::function<void(const Collision&)> onCollision;
    void onCollisionBegin(const Collision& c) override {
        ++collisions;
        touched.push_back(c.object->name());
        if (onCollision) onCollision(c);
    }
    void onTriggerEnter(Collider& other) override {
        ++triggers;
        touched.push_back(other.object().name());
    }
};

// Writes a component's field by name, as data files and the console do.
void writeField(Component& c, const std::string& name, const std::string& text) {
    std::string error;
    const auto value = Value::parse(text, error);
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on,
    // already marked as failed.
    ASSERT_TRUE(value) << error;
    const TypeInfo::Field* field = c.typeInfo() ? c.typeInfo()->field(name) : nullptr;
    ASSERT_NE(field, nullptr) << name;
    LoadContext context(c.engine());
    ASSERT_TRUE(field->set(&c, *value, context, name, error)) << error;
}

// The ray along +Z from the origin meets something at z, or nothing when z is NAN.
void expectRayAlongZMeets(PhysicsWorld& world, float z) {
    RayHit hit;
    // NAN is unequal even to itself, so it has to be recognised with isnan and not with ==.
    if (std::isnan(z)) {
        EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    } else {
        ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
        EXPECT_NEAR(hit.point.z, z, 1e-3f);
    }
}

class PhysicsQueries : public testing::PhysicsScene {
protected:
    // The size is left at its default of one unit, so a box placed at z 10 has its near face at
    // 9.5. The expected distances in the tests rest on this.
    Collider& placeBox(const std::string& name, const glm::vec3& at, int layer = LayerTable::kDefault,
                       bool trigger = false) {
        SceneObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        o.setLayer(layer);
        auto& c = o.add<BoxCollider>();
        c.setTrigger(trigger);
        return c;
    }
};

TEST_F(PhysicsQueries, RaysHitTheNearestColliderTheyMaySee) {
    // No step runs between placing the boxes and casting the rays, so new colliders have to be
    // visible to queries at once.
    placeBox("Wall", {0, 0, 10});
    placeBox("Sensor", {0, 0, 5}, LayerTable::kDefault, true);
    placeBox("Ghost", {0, 0, 7}, LayerTable::kIgnoreRays);
    placeBox("Node", {0, 0, 3}, LayerTable::kWaypoints);
    placeBox("Car", {0, 0, 20}, LayerTable::kVehicles);
    struct Case {
        const char* name;
        std::uint32_t mask;
        float length;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const std::uint32_t vehiclesOnly = LayerTable::bit(LayerTable::kVehicles);
    // Near faces lie at 2.5 (Node), 4.5 (Sensor), 6.5 (Ghost), 9.5 (Wall) and 19.5 (Car). The
    // default mask passes the first three and stops at the wall, all layers stop at the node, and
    // a ray of length 9 ends half a unit before the wall.
    const Case cases[] = {
        {"default mask skips triggers, IgnoreRays and Waypoints", LayerTable::kDefaultRayMask, 100, "Wall", 9.5f},
        {"all layers still skip triggers", LayerTable::kAllLayers, 100, "Node", 2.5f},
        {"a mask of one layer", vehiclesOnly, 100, "Car", 19.5f},
        {"too short", LayerTable::kDefaultRayMask, 9.0f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        // The direction has length 2 on purpose of the check: distances must come back in world
        // units, so the wall is at 9.5 and not at 4.75.
        const bool any = world.raycast({0, 0, 0}, {0, 0, 2}, hit, c.length, c.mask);
        if (!c.expected) {
            EXPECT_FALSE(any);
            continue;
        }
        ASSERT_TRUE(any);
        EXPECT_EQ(hit.object()->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    }
}

TEST_F(PhysicsQueries, RaysAreExactOnLargeBoxesMeshesAndParts) {
    groundBox({400, 2, 400}, {0, -1, 0});
    SceneObject& road = groundMesh(50, 10);
    road.transform().setPosition({0, 0.25f, 200});
    RigidBody& b = box({30, 1.5f, 0}, {1, 1, 1});
    b.useGravity = false;
    b.kinematic = true;
    struct Case {
        const char* name;
        glm::vec3 from;
        float distance;
    };
    // The big box has its top at y 0, so a ray from y 5 travels 5. The mesh was raised to 0.25,
    // which gives 3 - 0.25 = 2.75, and the body's box has its top at 1.5 + 0.5 = 2, which gives 4
    // - 2 = 2.
    const Case cases[] = {
        {"far corner of a 400 m box", {-190.3f, 5, 170.7f}, 5.0f},
        {"triangle mesh", {7.1f, 3, 203.3f}, 2.75f},
        {"part of a body", {30.2f, 4, 0.1f}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        ASSERT_TRUE(world.raycast(c.from, {0, -1, 0}, hit));
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    }
}

TEST_F(PhysicsQueries, OverlapsReturnExactlyWhatTouchesTheSphereTriggersIncluded) {
    placeBox("Near", {2.4f, 0, 0});                                   // face at 1.9
    placeBox("Corner", {2.2f, 2.2f, 0});                              // corner at √(1.7² + 1.7²) ≈ 2.40
    placeBox("Trigger", {0, 0, 2.3f}, LayerTable::kWater, true);      // face at 1.8
    placeBox("Waypoint", {-2.0f, 0, 0}, LayerTable::kWaypoints, true);
    placeBox("Far", {0, 0, -2.6f});                                   // face at 2.1
    SceneObject& ball = engine.createObject("Ball");
    ball.transform().setPosition({0, -2.9f, 0});
    ball.add<SphereCollider>().setRadius(1.0f);  // surface at 1.9
    ball.add<RigidBody>().useGravity = false;
    struct Case {
        float radius;
        std::uint32_t mask;
        std::vector<std::string> expected;
    };
    // The waypoint's face is at 1.5, so radius 1.0 reaches nothing. Radius 1.95 takes in the faces
    // at 1.5, 1.8 and 1.9, radius 2.2 adds Far at 2.1, and 2.5 adds Corner. A test on bounding
    // boxes alone would wrongly report Corner at 1.95, since its nearest corner is just 1.7 away
    // along x and along y.
    const Case cases[] = {
        {1.0f, LayerTable::kAllLayers, {}},
        {1.95f, LayerTable::kAllLayers, {"Near", "Trigger", "Waypoint", "Ball"}},
        {2.2f, LayerTable::kAllLayers, {"Near", "Trigger", "Waypoint", "Far", "Ball"}},
        {2.2f, LayerTable::bit(LayerTable::kWaypoints), {"Waypoint"}},
        {2.5f, LayerTable::kAllLayers & ~LayerTable::bit(LayerTable::kWater), {"Near", "Corner", "Waypoint", "Far", "Ball"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        std::vector<std::string> names;
        for (Collider* col : world.overlapSphere({0, 0, 0}, c.radius, c.mask)) names.push_back(col->object().name());
        std::vector<std::string> expected = c.expected;
        // The order of the results is not part of what is checked, so both lists are sorted first.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

TEST_F(PhysicsQueries, DisabledCollidersAndLayerChangesShowAtOnce) {
    Collider& wall = placeBox("Wall", {0, 0, 5});
    RayHit hit;
    EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    wall.setEnabled(false);
    // Switching a collider off has to show in both kinds of query with no step in between;
    // switching it on and changing its layer are given one step before the check.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_TRUE(world.overlapSphere({0, 0, 5}, 1.0f).empty());
    wall.setEnabled(true);
    steps(1);
    EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    wall.object().setLayer(LayerTable::kIgnoreRays);
    steps(1);
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
}

// A static collider is placed once and then left alone until something about it changes: each
// change below shows in the next step's queries and contacts, however it reaches the collider.
// The world does not refresh sleeping boxes on its own, so a box left where the wall was would
// miss the ball waiting at its new face.
TEST_F(PhysicsQueries, StaticCollidersFollowEveryChangeAfterSettling) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& grand, SceneObject& parent, SceneObject& wall)> change;
        float hitZ;  // where the ray along +Z from the origin meets the wall after it; NAN: not at all
    };
    // The wall starts at local z 5 under two parents at the origin, with its near face at 4.5.
    // Moving the parent to 3 gives 3 + 5 - 0.5 = 7.5. A half turn of the grandparent puts the wall
    // at z -5, behind the ray. A centre of 2 gives 5 + 2 - 0.5 = 6.5, and a depth of 3, by size or
    // by scale, gives 5 - 1.5 = 3.5.
    const Case cases[] = {
        {"its own position", [](SceneObject&, SceneObject&, SceneObject& w) { w.transform().setLocalPosition({0, 0, 8}); }, 7.5f},
        {"its parent's position", [](SceneObject&, SceneObject& p, SceneObject&) { p.transform().setPosition({0, 0, 3}); }, 7.5f},
        {"its grandparent's turn",
         [](SceneObject& g, SceneObject&, SceneObject&) { g.transform().setRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0))); },
         NAN},
        {"two writes above with a read between",
         [](SceneObject&, SceneObject& p, SceneObject& w) {
             // The read between the two writes must not hide the second one: the face belongs at 6
             // + 5 - 0.5 = 10.5, not at the 7.5 that the first write alone would give.
             p.transform().setPosition({0, 0, 3});
             (void)w.transform().position();
             p.transform().setPosition({0, 0, 6});
         },
         10.5f},
        {"a new parent",
         [](SceneObject& g, SceneObject&, SceneObject& w) {
             SceneObject& other = g.engine().createObject("Other");
             other.transform().setPosition({0, 0, 10});
             // With `false` the wall keeps its local position, so under the new parent its face is
             // at 10 + 5 - 0.5 = 14.5 instead of staying at 4.5.
             w.transform().setParent(&other.transform(), false);
         },
         14.5f},
        {"its layer", [](SceneObject&, SceneObject&, SceneObject& w) { w.setLayer(LayerTable::kIgnoreRays); }, NAN},
        {"its layer set and set back",
         [](SceneObject&, SceneObject&, SceneObject& w) {
             // The wall ends as it began, so it has to be found at 4.5 again; the layer it had for
             // a moment must not stick.
             w.setLayer(LayerTable::kIgnoreRays);
             w.setLayer(LayerTable::kDefault);
         },
         4.5f},
        {"its centre", [](SceneObject&, SceneObject&, SceneObject& w) { w.get<BoxCollider>()->setCenter({0, 0, 2}); }, 6.5f},
        {"its size", [](SceneObject&, SceneObject&, SceneObject& w) { w.get<BoxCollider>()->setSize({1, 1, 3}); }, 3.5f},
        {"its size written by name", [](SceneObject&, SceneObject&, SceneObject& w) { writeField(*w.get<BoxCollider>(), "size", "(1, 1, 3)"); }, 3.5f},
        {"its size set and set back",
         [](SceneObject&, SceneObject&, SceneObject& w) {
             // Left at depth 3 the face would be at 3.5; after the second write it has to be back
             // at 4.5.
             w.get<BoxCollider>()->setSize({1, 1, 3});
             w.get<BoxCollider>()->setSize({1, 1, 1});
         },
         4.5f},
        {"its scale", [](SceneObject&, SceneObject&, SceneObject& w) { w.transform().setLocalScale({1, 1, 3}); }, 3.5f},
        {"switched off for a step, then moved and switched on",
         [](SceneObject& g, SceneObject&, SceneObject& w) {
             // The step lets the world run without the collider, and the move happens while it is
             // off. Switching it on must place it by its present transform and not by the one it
             // had before.
             w.get<BoxCollider>()->setEnabled(false);
             g.engine().frame(Time::kPhysicsStep);
             w.transform().setLocalPosition({0, 0, 8});
             w.get<BoxCollider>()->setEnabled(true);
         },
         7.5f},
        {"a trigger now", [](SceneObject&, SceneObject&, SceneObject& w) { w.get<BoxCollider>()->setTrigger(true); }, NAN},
        {"a second collider on it gone, then moved",
         [](SceneObject&, SceneObject&, SceneObject& w) {
             // The sphere shares its object with the box. Taking one collider out must not stop
             // the other from following the object's moves.
             w.get<SphereCollider>()->setEnabled(false);
             w.transform().setLocalPosition({0, 0, 8});
         },
         7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's `engine`, and the next line its `world`, so that a case starts from
        // an empty scene.
        Engine engine;
        PhysicsWorld& world = PhysicsWorld::of(engine);
        SceneObject& grand = engine.createObject("Grand");
        SceneObject& parent = engine.createObject("Parent", &grand.transform());
        SceneObject& wall = engine.createObject("Wall", &parent.transform());
        wall.transform().setLocalPosition({0, 0, 5});
        wall.add<BoxCollider>();
        wall.add<SphereCollider>().setCenter({3, 0, 0});  // beside the ray
        // These steps let the wall settle as a static collider. Without them the change would be
        // taken up with its first placement, and the test would not show that later changes are
        // noticed.
        for (int i = 0; i < 3; ++i) engine.frame(Time::kPhysicsStep);
        RayHit hit;
        ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
        EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);

        c.change(grand, parent, wall);
        Listener* ballHears = nullptr;
        if (!std::isnan(c.hitZ)) {  // a ball across the wall's new face beside the ray, clear of the old face
            SceneObject& ball = engine.createObject("Ball");
            // The ball spans x 0.15 to 0.45: inside the wall's half width of 0.5, yet off the ray
            // at x 0, which would otherwise hit the ball first.
            ball.transform().setPosition({0.3f, 0, c.hitZ});
            ball.add<SphereCollider>().setRadius(0.15f);
            ball.add<RigidBody>().useGravity = false;
            ballHears = &ball.add<Listener>();
        }
        engine.frame(Time::kPhysicsStep);
        expectRayAlongZMeets(world, c.hitZ);
        if (ballHears) {
            // Comparing the whole list also catches a repeated contact or one with another object.
            // The NAN cases have no ball and rest on the ray check.
            EXPECT_EQ(ballHears->touched, std::vector<std::string>{"Wall"});
        }
    }
}

// Data and the console write a mesh's arrays one at a time; a rewrite of the same size still moves
// the triangles.
TEST_F(PhysicsQueries, AMeshFollowsItsArraysWrittenByName) {
    SceneObject& wall = engine.createObject("Wall");
    auto& mesh = wall.add<MeshCollider>();
    const std::vector<glm::vec3> square{{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
    const std::vector<std::uint32_t> twoTriangles{0, 1, 2, 0, 2, 3};
    mesh.setTriangles(square, twoTriangles);
    steps(3);
    RayHit hit;
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.point.z, 5.0f, 1e-3f);

    writeField(mesh, "positions", "[(-1, -1, 8), (1, -1, 8), (1, 1, 8), (-1, 1, 8)]");
    steps(1);
    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.point.z, 8.0f, 1e-3f);
    // The triangle that stays, 0, 1, 2, covers the half where x is at least y. The ray at (-0.5,
    // 0.5) lies in the other half and now has nothing to meet.
    writeField(mesh, "indices", "[0, 1, 2]");
    steps(1);
    EXPECT_EQ(mesh.triangleCount(), 1u);
    EXPECT_FALSE(world.raycast({-0.5f, 0.5f, 0}, {0, 0, 1}, hit));  // the dropped triangle's half
}

// A collider riding a body is looked at every step, also one that came after the world had
// settled its static colliders: each change shows in the next step's queries.
TEST_F(PhysicsQueries, CollidersOnABodyFollowEveryChange) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& shell)> change;
        float hitZ;  // where the ray along +Z from the origin meets the body's box after it; NAN: not at all
    };
    // The shell's box starts at the car's origin, z 5, with its face at 4.5. Moving the shell or
    // its mount by 3 gives 5 + 3 - 0.5 = 7.5, and a depth of 3 gives 5 - 1.5 = 3.5, whether it
    // comes from the box's size or from the car's scale.
    const Case cases[] = {
        {"its size", [](SceneObject& s) { s.get<BoxCollider>()->setSize({1, 1, 3}); }, 3.5f},
        {"its size written by name", [](SceneObject& s) { writeField(*s.get<BoxCollider>(), "size", "(1, 1, 3)"); }, 3.5f},
        {"its centre", [](SceneObject& s) { s.get<BoxCollider>()->setCenter({0, 0, 2}); }, 6.5f},
        {"a trigger now", [](SceneObject& s) { s.get<BoxCollider>()->setTrigger(true); }, NAN},
        {"a trigger written by name", [](SceneObject& s) { writeField(*s.get<BoxCollider>(), "trigger", "true"); }, NAN},
        {"its object's place on the body", [](SceneObject& s) { s.transform().setLocalPosition({0, 0, 3}); }, 7.5f},
        {"its parent's place on the body", [](SceneObject& s) { s.transform().parent()->setLocalPosition({0, 0, 3}); }, 7.5f},
        {"its body's scale", [](SceneObject& s) { s.transform().parent()->parent()->setLocalScale({1, 1, 3}); }, 3.5f},
        {"its layer", [](SceneObject& s) { s.setLayer(LayerTable::kIgnoreRays); }, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        PhysicsWorld& world = PhysicsWorld::of(engine);
        // Gives the world a static collider to settle before the car arrives. At x 50 it is well
        // clear of the ray.
        SceneObject& far = engine.createObject("Far");
        far.transform().setPosition({50, 0, 0});
        far.add<BoxCollider>();
        for (int i = 0; i < 3; ++i) engine.frame(Time::kPhysicsStep);

        SceneObject& car = engine.createObject("Car");
        car.transform().setPosition({0, 0, 5});
        car.add<RigidBody>().useGravity = false;
        // The chain is Car, Mount, Shell, so in the table above the shell's parent is the mount
        // and the parent of that is the car, which has the body.
        SceneObject& mount = engine.createObject("Mount", &car.transform());
        SceneObject& shell = engine.createObject("Shell", &mount.transform());
        shell.add<BoxCollider>();
        for (int i = 0; i < 3; ++i) engine.frame(Time::kPhysicsStep);
        RayHit hit;
        ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, hit));
        EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);

        c.change(shell);
        engine.frame(Time::kPhysicsStep);
        expectRayAlongZMeets(world, c.hitZ);
    }
}

// Each collider belongs to the nearest body on its object or above, whatever came or went since
// the world settled: a body coming over colliders that were static or another body's parts takes
// them, one going hands them to the next body up or leaves them static, and the others stay.
TEST(PhysicsOwners, EachColliderFindsItsBodyAsBodiesComeAndGo) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> change;
        std::vector<std::pair<const char*, const char*>> owners;  // collider's object, its body's object ("": static)
    };
    // Both helpers look objects up by name and use the result unchecked, so the name has to exist.
    // `drop` destroys the body component and leaves its object and colliders in place.
    auto body = [](Engine& e, const char* name) { e.find(name)->add<RigidBody>().useGravity = false; };
    auto drop = [](Engine& e, const char* name) { e.destroy(*e.find(name)->get<RigidBody>()); };
    // The tree is Cart > Seat > Cushion, Shelf > Jar, and Post by itself, with one body, on Cart,
    // at the start. Seat has no collider and so is missing from the lists. A body on Seat takes
    // Cushion, the collider below it, while Cart's own box stays with Cart.
    const Case cases[] = {
        {"nothing", [](Engine&) {}, {{"Cart", "Cart"}, {"Cushion", "Cart"}, {"Shelf", ""}, {"Jar", ""}, {"Post", ""}}},
        {"a body on a part's parent", [&](Engine& e) { body(e, "Seat"); },
         {{"Cart", "Cart"}, {"Cushion", "Seat"}, {"Shelf", ""}, {"Jar", ""}, {"Post", ""}}},
        {"a body over static colliders", [&](Engine& e) { body(e, "Shelf"); },
         {{"Cart", "Cart"}, {"Cushion", "Cart"}, {"Shelf", "Shelf"}, {"Jar", "Shelf"}, {"Post", ""}}},
        {"a body on a static collider's object", [&](Engine& e) { body(e, "Jar"); },
         {{"Cart", "Cart"}, {"Cushion", "Cart"}, {"Shelf", ""}, {"Jar", "Jar"}, {"Post", ""}}},
        {"the body the parts belong to goes", [&](Engine& e) { drop(e, "Cart"); },
         {{"Cart", ""}, {"Cushion", ""}, {"Shelf", ""}, {"Jar", ""}, {"Post", ""}}},
        {"a body comes between and goes again", [&](Engine& e) {
             body(e, "Seat");
             // The step lets the new body take over its colliders before it goes. The expected
             // owners are those of the untouched scene, so nothing of the visit may remain.
             e.frame(Time::kPhysicsStep);
             drop(e, "Seat");
         },
         {{"Cart", "Cart"}, {"Cushion", "Cart"}, {"Shelf", ""}, {"Jar", ""}, {"Post", ""}}},
        {"a body over static colliders goes", [&](Engine& e) {
             body(e, "Shelf");
             e.frame(Time::kPhysicsStep);
             drop(e, "Shelf");
         },
         {{"Cart", "Cart"}, {"Cushion", "Cart"}, {"Shelf", ""}, {"Jar", ""}, {"Post", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        SceneObject& cart = e.createObject("Cart");
        cart.transform().setPosition({0, 5, 0});
        cart.add<BoxCollider>();
        SceneObject& seat = e.createObject("Seat", &cart.transform());
        e.createObject("Cushion", &seat.transform()).add<BoxCollider>().setSize({0.5f, 0.2f, 0.5f});
        // Added after the colliders on and below the cart, so the body has to gather parts that
        // are already there, Cushion two levels down among them.
        cart.add<RigidBody>().useGravity = false;
        SceneObject& shelf = e.createObject("Shelf");
        shelf.transform().setPosition({5, 0, 0});
        shelf.add<BoxCollider>();
        SceneObject& jar = e.createObject("Jar", &shelf.transform());
        jar.transform().setLocalPosition({0, 1, 0});
        jar.add<SphereCollider>();
        e.createObject("Post").add<BoxCollider>();
        for (int i = 0; i < 3; ++i) e.frame(Time::kPhysicsStep);
        c.change(e);
        for (int i = 0; i < 2; ++i) e.frame(Time::kPhysicsStep);  // a destroyed body leaves at its frame's end
        for (const auto& [name, owner] : c.owners) {
            const Collider* k = e.find(name)->get<Collider>();
            ASSERT_NE(k, nullptr) << name;
            EXPECT_TRUE(k->inWorld()) << name;
            // Null stands for a static collider and is compared as the empty owner name in the
            // table.
            const RigidBody* b = k->attachedBody();
            EXPECT_EQ(b ? b->object().name() : std::string(), std::string(owner)) << name;
        }
    }
}

class PhysicsEvents : public testing::PhysicsScene {};

TEST_F(PhysicsQueries, WheelsFindTheBodyUnderThemWhileOtherBodiesPassAndComeAndGo) {
    // The wheels look for bodies under them among the bodies' boxes in order of their low x, an
    // order kept from step to step: boxes passing one another along x, and a body going in the
    // step another comes, must never hide the slab a car stands on.
    groundBox();
    SceneObject& slabObject = engine.createObject("Slab");
    // Centred at 0.02 with a thickness of 0.04, the slab lies on the ground and its top is at
    // 0.04, the height added to the car's start. A wheel that missed the slab would find the
    // ground just below it, which is why the test compares the collider and not merely whether
    // there was a hit.
    slabObject.transform().setPosition({0, 0.02f, 0});
    BoxCollider& slab = slabObject.add<BoxCollider>();
    slab.setSize({10, 0.04f, 10});
    RigidBody& slabBody = slabObject.add<RigidBody>();
    slabBody.mass = 100000.0f;
    slabBody.kinematic = true;
    const testing::Vehicle car =
        testing::build(engine, testing::car(), {0, 0.04f + testing::restHeight(testing::car()), 0});
    // Kinematic boxes off to the side, swinging along x across the slab's ends at their own rates.
    std::vector<SceneObject*> runners;
    int made = 0;
    auto addRunner = [&] {
        SceneObject& o = engine.createObject("Runner" + std::to_string(made++));
        o.transform().setPosition({0, 0.5f, 30});
        o.add<BoxCollider>().setSize({2, 1, 1});
        o.add<RigidBody>().kinematic = true;
        runners.push_back(&o);
    };
    for (int i = 0; i < 8; ++i) addRunner();
    for (int step = 0; step < 150; ++step) {
        for (std::size_t i = 0; i < runners.size(); ++i) {
            // The rate depends on the place in the list: 0.3 per step for the first runner and
            // 0.411 for the second, so they keep overtaking one another. A swing of 12 carries
            // them well past the slab's ends at x -5 and 5. After an exchange the runners move up
            // one place and jump to the phase that belongs to it.
            const float phase = 0.3f * static_cast<float>(step) * (1.0f + 0.37f * static_cast<float>(i)) + static_cast<float>(i);
            runners[i]->transform().setPosition({12.0f * std::sin(phase), 0.5f, 30.0f + 3.0f * static_cast<float>(i)});
        }
        if (step % 15 == 7) {  // one goes as another comes: as many boxes, not the same bodies
            // The pointer leaves the list together with the destroy request, so the loop above
            // does not write to a runner that is going away.
            engine.destroy(*runners.front());
            runners.erase(runners.begin());
            addRunner();
        }
        steps(1);
        if (step < 10) continue;  // the suspensions settle
        for (const WheelCollider* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->groundHit(hit)) << "step " << step;
            EXPECT_EQ(hit.collider, &slab) << "step " << step;
        }
    }
}

TEST_F(PhysicsEvents, TriggerEnterFiresOncePerEntryWhereTheMatrixAllows) {
    struct Case {
        const char* name;
        int bodyLayer;
        bool bodyIsTrigger;
        int expected;
    };
    const Case cases[] = {
        {"solid body through water, twice", LayerTable::kRider, false, 2},
        {"trigger sensor through water, twice", LayerTable::kRider, true, 2},
        {"a layer the matrix keeps apart", LayerTable::kVehicles, false, 0},
        {"waypoints trigger nothing", LayerTable::kWaypoints, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        PhysicsWorld& w = PhysicsWorld::of(e);
        // Keeps cars and water apart in this world's matrix, which is what the vehicle row relies
        // on; the other rows run with the settings a new world has.
        w.layers().setTriggers(LayerTable::kVehicles, LayerTable::kWater, false);
        SceneObject& water = e.createObject("Water");
        water.setLayer(LayerTable::kWater);
        water.add<BoxCollider>().setTrigger(true);
        auto& waterHears = water.add<Listener>();
        SceneObject& rider = e.createObject("Rider");
        rider.setLayer(c.bodyLayer);
        rider.transform().setPosition({-3, 0, 0});
        rider.add<SphereCollider>().setTrigger(c.bodyIsTrigger);
        RigidBody& body = rider.add<RigidBody>();
        body.useGravity = false;
        auto& riderHears = rider.add<Listener>();
        for (int pass = 0; pass < 2; ++pass) {
            // The body goes from x -3 to 3 and back. Both ends are clear of the water's unit box,
            // so each pass is a fresh entry and two passes make the expected 2. Firing on every
            // step of overlap would give far more.
            body.setVelocity({pass == 0 ? 3.0f : -3.0f, 0, 0});
            for (int i = 0; i < 100; ++i) e.frame(Time::kPhysicsStep);  // 6 m: through and out
        }
        EXPECT_EQ(waterHears.triggers, c.expected);
        EXPECT_EQ(riderHears.triggers, c.expected);
        // An overlap with a trigger must not be reported as a collision as well, on either side.
        EXPECT_EQ(waterHears.collisions + riderHears.collisions, 0);
    }
}

TEST_F(PhysicsEvents, ChangingTheMatrixSeparatesLayersAlreadyTouching) {
    groundBox();
    RigidBody& b = box({0, 0.5f, 0});
    b.object().setLayer(LayerTable::kVehicles);
    seconds(1);
    EXPECT_NEAR(b.position().y, 0.5f, 0.01f);
    // The box is already lying on the ground here, so the new setting has to end a contact that
    // exists. If it applied to new pairs alone, the box would stay at 0.5.
    world.layers().setCollides(LayerTable::kVehicles, LayerTable::kDefault, false);
    seconds(1);
    EXPECT_LT(b.position().y, -1.0f) << "falls through the ground it no longer touches";
}

TEST_F(PhysicsEvents, CollisionBeginFiresOncePerNewContactOnBothSides) {
    groundBox();
    auto& groundHears = engine.find("Ground")->add<Listener>();
    RigidBody& b = box({0, 2, 0});
    auto& boxHears = b.object().add<Listener>();
    seconds(2);
    // One count has to cover the landing and the rest of the two seconds spent lying there, on the
    // box as well as on the static ground.
    EXPECT_EQ(boxHears.collisions, 1);
    EXPECT_EQ(groundHears.collisions, 1);
    ASSERT_EQ(boxHears.touched.size(), 1u);
    EXPECT_EQ(boxHears.touched[0], "Ground");
    // Setting what is already set, every step, is no new contact.
    for (int i = 0; i < 50; ++i) {
        b.kinematic = false;
        b.mass = 1.0f;
        b.freeze = RigidBody::FreezeNone;
        b.object().get<BoxCollider>()->setEnabled(true);
        steps(1);
    }
    EXPECT_EQ(boxHears.collisions, 1);
    // Lifted clear and dropped again: a second contact.
    b.transform().setPosition({0, 2, 0});
    // Moving the transform lifts the dynamic body off the ground and ends the old contact, so the
    // second landing counts as new.
    seconds(2);
    EXPECT_EQ(boxHears.collisions, 2);
}

TEST_F(PhysicsEvents, ChildCollidersReportToTheirBodysObject) {
    groundBox();
    SceneObject& bike = engine.createObject("Bike");
    bike.transform().setPosition({0, 2, 0});
    bike.add<RigidBody>();
    auto& bikeHears = bike.add<Listener>();
    // The bike has the body but no collider, and the frame has the collider but no body. One
    // landing has to reach the listeners on both objects, once each.
    SceneObject& frame = engine.createObject("Frame", &bike.transform());
    frame.add<BoxCollider>().setSize({0.5f, 0.5f, 2});
    auto& frameHears = frame.add<Listener>();
    seconds(2);
    EXPECT_EQ(bikeHears.collisions, 1);
    EXPECT_EQ(frameHears.collisions, 1);
}

TEST_F(PhysicsEvents, DestroyingABodyInsideItsOwnCollisionEventIsSafe) {
    for (bool now : {false, true}) {
        SCOPED_TRACE(now ? "destroyNow" : "destroy");
        Engine e;
        PhysicsWorld& w = PhysicsWorld::of(e);
        SceneObject& ground = e.createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<BoxCollider>().setSize({50, 1, 50});
        auto& groundHears = ground.add<Listener>();
        e.frame(Time::kPhysicsStep);
        // Taken with the ground in place and stepped, so matching it at the end means that the
        // crates are gone and the ground is still there.
        const std::size_t baseline = w.objectCount();
        for (int k = 0; k < 3; ++k) {
            SceneObject& o = e.createObject("Crate");
            // Starting heights of 1.0, 1.2 and 1.4 make the crates land one after another, so a
            // later landing happens in a world that has already lost a crate.
            o.transform().setPosition({static_cast<float>(k) * 2.0f, 1.0f + k * 0.2f, 0});
            o.add<BoxCollider>();
            o.add<RigidBody>();
            auto& l = o.add<Listener>();
            // `o` is itself a reference, so the capture refers to the engine's object and stays
            // good after this pass of the loop ends.
            l.onCollision = [&e, &o, now](const Collision&) {
                if (now) e.destroyNow(o);
                else e.destroy(o);
            };
        }
        for (int i = 0; i < 120; ++i) e.frame(Time::kPhysicsStep);
        EXPECT_EQ(e.find("Crate"), nullptr);
        EXPECT_EQ(w.objectCount(), baseline);
        EXPECT_EQ(w.bodyCount(), 0u);
        // Asks for at least one landing heard by the ground and leaves open how many of the three
        // it hears when crates vanish during their own events.
        EXPECT_GE(groundHears.collisions, 1);
    }
}

TEST_F(PhysicsEvents, ObjectsComeAndGoAtAnyMomentWithoutLeavingBulletObjects) {
    groundMesh();
    steps(1);
    const std::size_t baseline = world.objectCount();
    // Weak references: a destroyed object is freed a frame or two later, and a raw pointer to it
    // would then be read after its end.
    std::vector<Ref<SceneObject>> made;
    for (int round = 0; round < 20; ++round) {
        SceneObject& o = engine.createObject("Thing");
        o.transform().setPosition({static_cast<float>(round % 5), 2, static_cast<float>(round / 5)});
        SceneObject& child = engine.createObject("Part", &o.transform());
        // The colliders, one solid and one trigger, sit on the child, so destroying or switching
        // off the parent has to take them out of the world too.
        child.add<CapsuleCollider>();
        child.add<BoxCollider>().setTrigger(true);
        // Odd rounds have a body and even rounds stay static, so the removals below meet both
        // kinds.
        if (round % 2) o.add<RigidBody>();
        made.emplace_back(&o);
        steps(3);
        if (round % 3 == 0) child.get<CapsuleCollider>()->setEnabled(false);
        if (round % 4 == 0) o.setActive(false);
        // Destroys the thing from half as many rounds ago: round 10 takes number 5, and round 0
        // takes the one just made. The weak reference gives null if that one has already gone.
        if (SceneObject* earlier = made[round / 2].get(); earlier && round % 5 == 0) engine.destroy(*earlier);
        // Of rounds 0, 7 and 14 just round 7 is odd and has a body, so it alone loses the body
        // while its object stays.
        if (round % 7 == 0 && o.get<RigidBody>()) engine.destroy(*o.get<RigidBody>());
    }
    for (const Ref<SceneObject>& r : made)
        if (SceneObject* o = r.get()) engine.destroy(*o);
    // A destroyed object leaves at the end of a frame, so the counts are read after stepping.
    steps(2);
    EXPECT_EQ(world.objectCount(), baseline);
    EXPECT_EQ(world.bodyCount(), 0u);
}

}  // namespace
}  // namespace rideout

namespace rideout {
namespace {

// A scripted scene: a car driving a curve among boxes; the hash of everything that moved.
std::uint64_t rideHash() {
    Engine e;
    SceneObject& ground = e.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.add<BoxCollider>().setSize({300, 1, 300});
    for (int k = 0; k < 6; ++k) {
        SceneObject& o = e.createObject("Crate");
        // Crates after the first start 0.1 above the one below and 0.4 to its side, so the pile
        // drops and leans, and the hash depends on contacts between many bodies.
        o.transform().setPosition({3.0f + k * 0.4f, 0.5f + k * 1.1f, 8.0f});
        o.add<BoxCollider>();
        o.add<RigidBody>().mass = 20.0f;
    }
    SceneObject& car = e.createObject("Car");
    car.transform().setPosition({0, 0.05f, 0});
    auto& box = car.add<BoxCollider>();
    box.setSize({1.8f, 1.0f, 4.2f});
    box.setCenter({0, 0.9f, 0});
    std::vector<WheelCollider*> wheels;
    for (float x : {0.8f, -0.8f})
        for (float z : {1.3f, -1.3f}) {
            // The wheels are created before the car has a body, so the body added further down has
            // to find them among its children.
            SceneObject& w = e.createObject("Wheel", &car.transform());
            w.transform().setLocalPosition({x, 0.4f, z});
            auto& wc = w.add<WheelCollider>();
            wc.radius = 0.35f;
            wc.suspensionDistance = 0.2f;
            wheels.push_back(&wc);
        }
    RigidBody& body = car.add<RigidBody>();
    body.mass = 1200.0f;
    body.setCenterOfMass({0, -0.2f, 0});
    body.interpolate = true;
    for (int i = 0; i < 400; ++i) {
        for (WheelCollider* w : wheels) {
            // Drives for 250 frames and brakes for the remaining 150, so the hash covers both.
            w->motorTorque = i < 250 ? 300.0f : 0.0f;
            w->brakeTorque = i < 250 ? 0.0f : 1500.0f;
            // Just the two wheels at z 1.3 steer. The angle swings up to 12 either way and repeats
            // after about 209 frames (2 pi / 0.03), so the car weaves almost twice.
            if (w->transform().localPosition().z > 0) w->steerAngle = 12.0f * std::sin(i * 0.03f);
        }
        // Uses 1/60 instead of Time::kPhysicsStep as the frame length, so the ride also depends on
        // how frames are divided into physics steps.
        e.frame(1.0f / 60);
    }
    std::uint64_t h = 1469598103934665603ull;
    // Mixes in the exact bits, so a difference in the last place of one float counts, and 0.0
    // differs from -0.0. memcpy is the defined way to read those bits. The multiplication after
    // the xor makes the order of the values matter too.
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    // The bodies are hashed in the order findComponents returns them, so that order has to repeat
    // between runs as well.
    for (RigidBody* b : e.findComponents<RigidBody>()) {
        for (float f : {b->position().x, b->position().y, b->position().z, b->rotation().w, b->rotation().x,
                        b->velocity().x, b->velocity().z, b->angularVelocity().y})
            mix(f);
        // With interpolation on, the transform can differ from the body's own position, so the
        // pose that is shown is hashed separately.
        const glm::vec3 shown = b->transform().position();
        mix(shown.x);
        mix(shown.z);
    }
    for (WheelCollider* w : wheels) mix(w->rpm());
    return h;
}

TEST(PhysicsDeterminism, TheSameRideGivesTheSameStateStepForStep) {
    const std::uint64_t first = rideHash();
    // Two rides with separate engines in one process are compared with each other and not with a
    // stored number, so the test asks for repeatability and not for particular float results. The
    // hash is taken at the end of the ride, where an earlier difference in motion would normally
    // still show.
    EXPECT_EQ(first, rideHash());
}

}  // namespace
}  // namespace rideout
