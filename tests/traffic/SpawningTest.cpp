// Lane spawns, parked spawns, the ring spawner, the registry's count and the traffic light.
#include <gtest/gtest.h>

#include <set>

#include "platform/gui/Gui.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "traffic/AIVehicle.hpp"
#include "traffic/CreateAIVehicle.hpp"
#include "traffic/TrafficFixture.hpp"
#include "traffic/TrafficLight.hpp"
#include "traffic/VehicleParked.hpp"
#include "traffic/VehicleWays.hpp"

namespace rideout {
namespace {

using testing::TrafficFixture;

// Checks who may spawn a vehicle, when and in what pose, and what the registry, the ring spawner
// and the traffic light make of the result. The first tests call InstantiateCar() on a lane node
// or parked spot directly; the ring tests let the spawner ask the points during frames(). A spawn
// depends on the point's timer, on vehicles nearby and on the registry's count, so tests set or
// clear the ones they are not about. Physics queries see the last step, so moved objects need
// frames before they matter.
class SpawningTest : public TrafficFixture {
protected:
    /// A lane of `mode` running north from (x, 0, 0), 4 nodes 10 m apart, between two junctions.
    SceneObject& northLane(int mode, float x = 0.0f) {
        // Node n ends up at z = 10 * (n - 1). The frame run after end() lets lane start settle the
        // modes before a test reads or changes them.
        begin();
        SceneObject& j = junction("J", {x, 0, -10});
        SceneObject& k = junction("K", {x, 0, 40});
        SceneObject& path = lane("Lane", line({x, 0, 0}, {x, 0, 30}, 4), &j, &k, mode);
        end();
        frames(1);
        return path;
    }
    /// An object tagged `tag` with a small collider at `at`.
    SceneObject& tagged(const std::string& tag, const glm::vec3& at) {
        SceneObject& o = engine.createObject("Blocker");
        o.setTag(tag);
        o.transform().setPosition(at);
        o.add<BoxCollider>().setSize(glm::vec3(1.0f));
        return o;
    }
    // Filters by name as well as tag, because blockers made by tagged() may also carry "Vehicle".
    // Lane spawns are named "AICar", parked ones "AICarPark".
    std::vector<SceneObject*> spawned(const char* name = "AICar") {
        std::vector<SceneObject*> out;
        for (SceneObject* o : engine.findAllWithTag("Vehicle"))
            if (o->name() == name) out.push_back(o);
        return out;
    }
    // The frame afterwards also brings the registry's count up to date, which destroying alone
    // does not.
    void clearVehicles() {
        for (SceneObject* v : engine.findAllWithTag("Vehicle")) engine.destroy(*v);
        frames(1);
    }
};

TEST_F(SpawningTest, ALaneSpawnWaitsForItsTimerAndRearmsIt) {
    SceneObject& path = northLane(2);
    VehicleWay& n = node(path, 2);
    // The first call spawns at once and sets the timer to a new wait between 1 and 2 s.
    n.InstantiateCar();
    ASSERT_EQ(spawned().size(), 1u);
    EXPECT_GE(n.InstantiateTime, 1.0f);
    EXPECT_LE(n.InstantiateTime, 2.0f);
    EXPECT_EQ(n.aiCar.name, "DeliveryVan");
    // The first van would otherwise block the next spawn at this node and end the loop below
    // before its first call.
    clearVehicles();

    // Calls count the timer down by the frame's delta; only the call that reaches 0 spawns.
    n.InstantiateTime = 0.04f;
    int calls = 0;
    // After one call about 0.023 s are left, after two 0.007 s, and the third reaches 0. The cap
    // of 10 ends the loop if no van ever comes.
    while (spawned().empty() && calls < 10) {
        frames(1);
        n.InstantiateCar();
        ++calls;
    }
    EXPECT_EQ(calls, 3) << "0.04 s at 1/60 s a call";
}

TEST_F(SpawningTest, AVehicleWithinFiftyMetresBlocksALaneSpawn) {
    SceneObject& path = northLane(2);
    VehicleWay& n = node(path, 1);
    // The box is 1 m wide, so its near face is 48.5 m from node 1, inside the 50 m.
    SceneObject& near = tagged("Vehicle", {49.0f, 0.5f, 0.0f});
    tagged("car", {5.0f, 0.5f, 0.0f});  // only "Vehicle" blocks
    for (int i = 0; i < 5; ++i) {
        frames(1);
        n.InstantiateCar();
        EXPECT_EQ(n.InstantiateTime, 0.0f) << "blocked: the attempt repeats on the next call";
    }
    EXPECT_EQ(spawned().size(), 0u);
    near.transform().setPosition({51.5f, 0.5f, 0.0f});  // its near face 51 m off
    frames(3);  // queries see the world of the last physics step
    n.InstantiateCar();
    EXPECT_EQ(spawned().size(), 1u);
}

// With a limit of 8, a count of 7 already refuses and 6 is the highest that spawns. The spawning
// case comes last because its van stays in the scene and would upset the counts of later cases.
TEST_F(SpawningTest, LaneSpawnsStopOneShortOfTheLimit) {
    SceneObject& path = northLane(2);
    registry->AIVehicle.maxVehicles = 8;
    struct Case {
        int counted;
        bool spawns;
    };
    for (const Case c : {Case{7, false}, Case{8, false}, Case{6, true}}) {
        // Written by hand, and it holds because no frame runs before the spawn call; a frame would
        // recount the real vehicles.
        registry->numVehicles = c.counted;
        node(path, 1).InstantiateTime = 0.0f;
        node(path, 1).InstantiateCar();
        EXPECT_EQ(spawned().size(), c.spawns ? 1u : 0u) << c.counted << " counted";
        // A refused attempt must leave the timer at 0, so the next call tries again. The spawning
        // case puts no demand on the new wait.
        EXPECT_EQ(node(path, 1).InstantiateTime, c.spawns ? node(path, 1).InstantiateTime : 0.0f);
    }
}

TEST_F(SpawningTest, ACentreLaneSpawnFacesAlongTheLaneAboveItsNode) {
    SceneObject& path = northLane(2);
    // No frame follows, so the pose checked below is the one given at the spawn, before gravity or
    // driving can change it.
    node(path, 2).InstantiateCar();
    ASSERT_EQ(spawned().size(), 1u);
    SceneObject& van = *spawned()[0];
    const AIVehicle& driver = *van.get<AIVehicle>();
    EXPECT_EQ(van.name(), "AICar");
    EXPECT_EQ(driver.myStatue, "before");
    // Centre lanes leave this at 0; side lanes store the drawn direction, 1 or 2.
    EXPECT_EQ(driver.randomStart, 0);
    EXPECT_EQ(driver.currentPoint.get(), &nodeObject(path, 2));
    EXPECT_EQ(driver.next_point.get(), &nodeObject(path, 3));
    const glm::vec3 at = van.transform().position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f / 3.0f, 1e-4f) << "raised 1/3 m before physics settles it";
    EXPECT_NEAR(at.z, 10.0f, 1e-4f);
    EXPECT_GT(van.transform().forward().z, 0.99f) << "facing node 3, north";
}

// A draw of 1 faces back towards node 1 and 2 faces on towards node 3. The label, next point and
// heading must all agree with that draw, whichever it is.
TEST_F(SpawningTest, SideLaneSpawnsFaceEitherWayFiveMetresToTheirRight) {
    SceneObject& path = northLane(1);
    VehicleWay& n = node(path, 2);
    const glm::vec3 nodeAt = n.transform().position();
    std::set<int> directions;
    for (int i = 0; i < 24; ++i) {
        // The spawn of the previous turn set a wait of 1 to 2 s, which would make this call only
        // count down.
        n.InstantiateTime = 0.0f;
        n.InstantiateCar();
        ASSERT_EQ(spawned().size(), 1u);
        SceneObject& van = *spawned()[0];
        const AIVehicle& driver = *van.get<AIVehicle>();
        const bool backward = n.random == 1;
        directions.insert(n.random);
        EXPECT_EQ(driver.randomStart, n.random);
        EXPECT_EQ(driver.myStatue, backward ? "next" : "before");
        EXPECT_EQ(driver.next_point.get(), &nodeObject(path, backward ? 1 : 3));
        EXPECT_EQ(driver.currentPoint.get(), &n.object());
        const Transform& pose = van.transform();
        EXPECT_NEAR(pose.forward().z, backward ? -1.0f : 1.0f, 0.01f);
        // Measured from the node raised by 1/3 m, so the lift drops out and only the sideways
        // shift remains.
        const glm::vec3 offset = pose.position() - (nodeAt + glm::vec3(0, 1.0f / 3.0f, 0));
        EXPECT_NEAR(glm::dot(offset, pose.right()), 5.0f, 0.02f) << "5 m to its own right";
        // A length of 5 m together with 5 m along the van's right leaves no room for a shift
        // forwards, backwards or up.
        EXPECT_NEAR(glm::length(offset), 5.0f, 0.02f);
        // Removed at once, without a frame, so the next turn finds exactly one van and none in its
        // way.
        engine.destroyNow(van);
    }
    // Both directions must turn up within 24 spawns. If they are equally likely, missing one has a
    // chance of 2 in 2^24, about one in eight million.
    EXPECT_EQ(directions, (std::set<int>{1, 2}));
}

// A lane end 2 m from its junction (radius 9 m), as in a corner's crossing: facing the junction a
// van would start inside it with no node passed, so every spawn there faces along the lane.
TEST_F(SpawningTest, ASideLaneSpawnNeverFacesAJunctionItStartsIn) {
    begin();
    SceneObject& j = junction("J", {0, 0, -2});
    SceneObject& k = junction("K", {0, 0, 40});
    SceneObject& path = lane("Lane", line({0, 0, 0}, {0, 0, 30}, 4), &j, &k, 1);
    end();
    // Node 1 is 2 m from J, well inside these 9 m, so the backward direction is ruled out there.
    j.get<VehicleWays>()->stopDistance = 9.0f;
    frames(1);
    VehicleWay& n = node(path, 1);
    const glm::vec3 nodeAt = n.transform().position();
    // Repeated because a free draw could also give 2 once by luck; 24 times in a row it hardly
    // would.
    for (int i = 0; i < 24; ++i) {
        n.InstantiateTime = 0.0f;
        n.InstantiateCar();
        ASSERT_EQ(spawned().size(), 1u);
        SceneObject& van = *spawned()[0];
        const AIVehicle& driver = *van.get<AIVehicle>();
        EXPECT_EQ(n.random, 2);
        EXPECT_EQ(driver.randomStart, 2);
        EXPECT_EQ(driver.myStatue, "before");
        EXPECT_EQ(driver.next_point.get(), &nodeObject(path, 2));
        const Transform& pose = van.transform();
        EXPECT_NEAR(pose.forward().z, 1.0f, 0.01f);
        const glm::vec3 offset = pose.position() - (nodeAt + glm::vec3(0, 1.0f / 3.0f, 0));
        EXPECT_NEAR(glm::dot(offset, pose.right()), 5.0f, 0.02f) << "5 m to its own right";
        EXPECT_NEAR(glm::length(offset), 5.0f, 0.02f);
        engine.destroyNow(van);
    }
}

// Lane start found no mode and left 0 on the lane. The spawn at node 3 looks again and takes the 1
// now held by its neighbour, node 2.
TEST_F(SpawningTest, AZeroModeIsResolvedAgainAtSpawn) {
    SceneObject& path = northLane(0);
    ASSERT_EQ(node(path, 3).mode, 0);
    node(path, 2).mode = 1;  // as if the designer filled it in later
    node(path, 3).InstantiateCar();
    EXPECT_EQ(node(path, 3).mode, 1);
}

TEST_F(SpawningTest, AParkedSpotSpawnsAtItsPoseUntilAParkedCarIsNear) {
    begin();
    SceneObject& spot = engine.createObject("Spot", &root->transform());
    spot.transform().setPosition({20, 0, 20});
    // A quarter turn about the vertical points the spot east, which is why the van's forward x is
    // checked below.
    spot.transform().setEulerAngles({0, 90, 0});
    VehicleParked& parked = spot.add<VehicleParked>();
    end();
    EXPECT_EQ(parked.ACScript.get(), registry);
    parked.InstantiateCar();
    ASSERT_EQ(spawned("AICarPark").size(), 1u);
    SceneObject& van = *spawned("AICarPark")[0];
    // The van stands at the spot's own position, without the 1/3 m lift that a lane spawn gets.
    EXPECT_NEAR(glm::distance(van.transform().position(), glm::vec3(20, 0, 20)), 0.0f, 1e-4f);
    EXPECT_GT(van.transform().forward().x, 0.99f);
    EXPECT_EQ(van.get<AIVehicle>()->currentPoint.get(), nullptr) << "a parked car has no lane";

    // The van's own "carcollider" keeps the spot quiet; a "Vehicle" does not.
    for (int i = 0; i < 5; ++i) {
        // Each frame takes a physics step, so the next attempt can see the van's collider.
        frames(1);
        parked.InstantiateCar();
    }
    EXPECT_EQ(spawned("AICarPark").size(), 1u);
    engine.destroy(van);
    frames(1);
    tagged("Vehicle", {30, 0.5f, 20});
    parked.InstantiateCar();
    // The first van was destroyed above, so the one found here is a new spawn.
    EXPECT_EQ(spawned("AICarPark").size(), 1u);
}

TEST_F(SpawningTest, TheRegistryCountsActiveVehiclesOnly) {
    SceneObject& a = tagged("Vehicle", {0, 0.5f, 0});
    tagged("Vehicle", {10, 0.5f, 0});
    SceneObject& parent = engine.createObject("Parent");
    SceneObject& hidden = tagged("Vehicle", {20, 0.5f, 0});
    // The vehicle's own active flag is not touched; it drops out of the count because its parent
    // is inactive.
    hidden.transform().setParent(&parent.transform());
    parent.setActive(false);
    frames(1);
    EXPECT_EQ(registry->numVehicles, 2);
    EXPECT_EQ(registry->label(), "MaxVehicles: 2/8");
    engine.destroy(a);
    EXPECT_EQ(registry->numVehicles, 2) << "still counted until the next recount";
    frames(1);
    EXPECT_EQ(registry->numVehicles, 1);
}

TEST_F(SpawningTest, TheCountLabelIsDrawnInBlackWhileShown) {
    frames(1);
    for (bool shown : {true, false}) {
        registry->showGUI = shown;
        // A new recorder for each pass, so the hidden pass cannot see the label drawn in the
        // first.
        Gui gui(1920, 1080);
        registry->onGui(gui);
        if (!shown) {
            EXPECT_TRUE(gui.commands().empty());
            continue;
        }
        ASSERT_EQ(gui.commands().size(), 1u);
        const GuiCommand& label = gui.commands()[0];
        EXPECT_EQ(label.text, "MaxVehicles: 0/8");
        EXPECT_EQ(label.colour, glm::vec4(0, 0, 0, 1));
        EXPECT_EQ(label.rect.x, 10.0f);
        EXPECT_EQ(label.rect.y, 30.0f);
        EXPECT_EQ(label.rect.width, 200.0f);
        EXPECT_EQ(label.rect.height, 20.0f);
    }
}

// The weights become 3, 1 and 1, five in total, so the shares expected are 3/5, 1/5 and 1/5. With
// 5000 draws the standard deviation is at most about 0.007, so 0.03 leaves a wide margin for
// chance.
TEST_F(SpawningTest, ATemplateIsDrawnByItsWeight) {
    registry->AIVehicle.AIVehicleTemplates = {TemplateRef{"A"}, TemplateRef{"B"}, TemplateRef{"C"}};
    registry->AIVehicle.templateWeights = {3, 0};  // B counts 1, C (no entry) counts 1
    std::map<std::string, int> drawn;
    for (int i = 0; i < 5000; ++i) ++drawn[registry->drawTemplate(engine.random()).name];
    EXPECT_NEAR(drawn["A"] / 5000.0, 0.6, 0.03);
    EXPECT_NEAR(drawn["B"] / 5000.0, 0.2, 0.03);
    EXPECT_NEAR(drawn["C"] / 5000.0, 0.2, 0.03);
    // The weights still hold two entries here; an empty template list must give an empty reference
    // regardless.
    registry->AIVehicle.AIVehicleTemplates.clear();
    EXPECT_TRUE(registry->drawTemplate(engine.random()).empty());
}

// The ring spawner at the origin, with lane nodes at chosen distances east of it.
class RingTest : public SpawningTest {
protected:
    RingTest() {
        SceneObject& rider = engine.createObject("Rider");
        spawner = &engine.createObject("Spawner", &rider.transform()).add<CreateAIVehicle>();
        // The spawner looks for points on this layer only, so a point made by hand has to be put
        // on it.
        spawner->PointMask = LayerTable::bit(LayerTable::kWaypoints);
    }
    /// Nodes at these distances east, each on its own lane; returns their nodes.
    std::vector<VehicleWay*> nodesAt(const std::vector<float>& distances) {
        // Each lane has a single node and shares one junction 500 m north, far outside the ring.
        // The pointers returned are plain ones and must not be used once their node is destroyed.
        begin();
        std::vector<SceneObject*> paths;
        SceneObject& j = junction("J", {0, 0, 500});
        for (float d : distances) paths.push_back(&lane("Lane", {{d, 0, 0}}, &j, &j, 2));
        end();
        std::vector<VehicleWay*> out;
        for (SceneObject* p : paths) out.push_back(&node(*p, 1));
        return out;
    }
    CreateAIVehicle* spawner = nullptr;
};

TEST_F(RingTest, OnlyPointsStrictlyBetweenEightyAndHundredMetresAreAsked) {
    const std::vector<float> distances{79.9f, 80.0f, 80.1f, 99.9f, 100.0f, 100.1f};
    std::vector<VehicleWay*> nodes = nodesAt(distances);
    // Ten seconds outlast the two frames, so a timer below 10 shows that a point was asked, and no
    // van appears to disturb the others.
    for (VehicleWay* n : nodes) n->InstantiateTime = 10.0f;  // asked ones count down, none spawns
    frames(2);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const bool inside = distances[i] > 80.0f && distances[i] < 100.0f;
        EXPECT_EQ(nodes[i]->InstantiateTime < 10.0f, inside) << distances[i] << " m";
    }
}

TEST_F(RingTest, AtTheLimitNobodyIsAskedAndOneBelowOnlySpotsSpawn) {
    registry->AIVehicle.maxVehicles = 3;
    std::vector<VehicleWay*> nodes = nodesAt({90.0f});
    begin();
    SceneObject& spot = engine.createObject("Spot", &root->transform());
    // Built without lane(), the spot gets the waypoint layer and a trigger sphere here. At 90 m
    // south it lies inside the ring, as the lane node does.
    spot.setLayer(LayerTable::kWaypoints);
    spot.transform().setPosition({0, 0, -90});
    SphereCollider& c = spot.add<SphereCollider>();
    c.setRadius(0.5f);
    c.setTrigger(true);
    spot.add<VehicleParked>();
    end();
    // Three vehicles far off count against the limit.
    std::vector<SceneObject*> far;
    // More than 420 m from the origin, so they raise the count without blocking either point by
    // being near.
    for (int i = 0; i < 3; ++i) far.push_back(&tagged("Vehicle", {-300.0f - 10 * i, 0.5f, 300}));
    frames(3);
    EXPECT_EQ(nodes[0]->aiCar.name, "") << "at the limit nobody is asked";
    EXPECT_EQ(spawned("AICarPark").size(), 0u);

    // Two of three remain. The lane node needs a count below 2 and refuses, while the parked spot
    // may still fill the last place.
    engine.destroy(*far[0]);
    frames(3);
    EXPECT_EQ(nodes[0]->aiCar.name, "DeliveryVan") << "asked, drew, and refused one short of the limit";
    EXPECT_EQ(spawned("AICar").size(), 0u);
    EXPECT_EQ(spawned("AICarPark").size(), 1u) << "parked spots are not held to limit − 1";
}

TEST_F(RingTest, PointsThatComeOrGoAreSeenWithoutTheRiderMoving) {
    std::vector<VehicleWay*> nodes = nodesAt({85.0f, 90.0f});
    for (VehicleWay* n : nodes) n->InstantiateTime = 10.0f;
    frames(2);  // gathered: both are asked
    for (VehicleWay* n : nodes) EXPECT_LT(n->InstantiateTime, 10.0f);

    // One goes: the next frames ask the other without touching the gone one.
    engine.destroy(nodes[0]->object());
    frames(1);
    // Read after the frame in which the point went, so the fall measured next comes from asking
    // done without it.
    const float left = nodes[1]->InstantiateTime;
    frames(2);
    EXPECT_LT(nodes[1]->InstantiateTime, left);

    // One comes, on a lane of its own 95 m out: asked at once.
    std::vector<VehicleWay*> late = nodesAt({95.0f});
    late[0]->InstantiateTime = 10.0f;
    frames(2);
    EXPECT_LT(late[0]->InstantiateTime, 10.0f) << "a point that came is among the gathered ones";
}

TEST_F(RingTest, WithoutARegistryTheSpawnerDoesNothing) {
    std::vector<VehicleWay*> nodes = nodesAt({90.0f});
    // The registry goes with the root, so the spawner created next finds none. The fixture's
    // registry pointer must not be used after this.
    engine.destroyNow(*root);
    SceneObject& other = engine.createObject("Rider2");
    CreateAIVehicle& lone = engine.createObject("Spawner", &other.transform()).add<CreateAIVehicle>();
    frames(2);
    EXPECT_EQ(lone.ACScript.get(), nullptr);
    EXPECT_EQ(engine.countWithTag("Vehicle"), 0u);
}

TEST_F(SpawningTest, ATrafficLightShowsItsNodesFlag) {
    SceneObject& path = northLane(2);
    SceneObject& lamp = engine.createObject("Lamp");
    MeshRenderer& renderer = lamp.add<MeshRenderer>();
    TrafficLight& light = engine.createObject("Light").add<TrafficLight>();
    light.Way.reset(&nodeObject(path, 4));
    light.renderObject.reset(&lamp);
    light.redLight = std::make_shared<Texture>("red", 1, 1);
    light.greenLight = std::make_shared<Texture>("green", 1, 1);
    // Goes to red, to green and back, so both changes are seen as well as the first state.
    for (bool stop : {true, false, true}) {
        node(path, 4).stop = stop;
        frames(1);
        EXPECT_EQ(renderer.mainTexture(), stop ? light.redLight : light.greenLight) << "stop " << stop;
    }
    EXPECT_TRUE(renderer.hasInstance()) << "the lamp's own material, not the shared one";
}

// Covers three ways of missing a change: the component disabled, its object inactive, and the
// light destroyed. The first two must catch up on return without a frame; the last must leave the
// lamp as it was.
TEST_F(SpawningTest, ALightSwitchedOffShowsTheFlagItMissedWhenSwitchedOnAgain) {
    SceneObject& path = northLane(2);
    SceneObject& lamp = engine.createObject("Lamp");
    MeshRenderer& renderer = lamp.add<MeshRenderer>();
    SceneObject& pole = engine.createObject("Light");
    TrafficLight& light = pole.add<TrafficLight>();
    light.Way.reset(&nodeObject(path, 4));
    light.renderObject.reset(&lamp);
    light.redLight = std::make_shared<Texture>("red", 1, 1);
    light.greenLight = std::make_shared<Texture>("green", 1, 1);
    frames(1);
    ASSERT_EQ(renderer.mainTexture(), light.greenLight);

    light.setEnabled(false);
    node(path, 4).stop = true;
    frames(1);
    EXPECT_EQ(renderer.mainTexture(), light.greenLight) << "a light switched off shows nothing new";
    light.setEnabled(true);
    EXPECT_EQ(renderer.mainTexture(), light.redLight) << "switched on, it shows the flag as it stands";

    pole.setActive(false);
    // Changed while the light's object is inactive, so the green expected next can only come from
    // its return.
    node(path, 4).stop = false;
    pole.setActive(true);
    EXPECT_EQ(renderer.mainTexture(), light.greenLight) << "and so when its object comes back";

    // Keeps the texture for the last comparison, because the light that names it is destroyed on
    // the next line. The lamp is a separate object, so its renderer stays valid.
    const std::shared_ptr<Texture> green = light.greenLight;
    engine.destroyNow(pole);
    node(path, 4).stop = true;  // the node no longer tells the light that went
    frames(1);
    EXPECT_EQ(renderer.mainTexture(), green);
}

}  // namespace
}  // namespace rideout
