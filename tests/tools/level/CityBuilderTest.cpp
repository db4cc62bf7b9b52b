// A generated map: where riders start, what stands where, the harbour's water and the props a
// rider can knock over.
#include "tools/level/CityBuilder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tools/level/MapGenerator.hpp"
#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"
#include "content/ObjectTreeWriter.hpp"
#include "content/ProceduralMaterials.hpp"
#include "content/ProceduralMeshes.hpp"
#include "content/ProceduralTextures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/LayerTable.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace rideout {
namespace {

using Rect = StreetGrid::Rect;
using T = TreeEdit;

// Points into the tree given to flatten(), so that tree must outlive the list; this is why the
// tests keep the built root in a variable of its own.
struct Placed {
    const ObjectData* object;
    glm::vec3 position;  // local to the map root; the builders turn only leaves and lamps
    std::string path;
};

// Walks depth first, adding up the children's positions and joining names into paths such as
// "/FirstMap/Harbour/Quay". The root counts as zero whatever its own position, so tests that
// compare with world positions have to bring in the map's origin.
std::vector<Placed> flatten(const ObjectData& root) {
    std::vector<Placed> out;
    std::function<void(const ObjectData&, glm::vec3, const std::string&)> walk =
        [&](const ObjectData& o, glm::vec3 at, const std::string& path) {
            out.push_back({&o, at, path});
            for (const auto& c : o.children) walk(c, at + c.position, path + "/" + c.name);
        };
    walk(root, glm::vec3(0.0f), "/" + root.name);
    return out;
}

const ComponentData* part(const ObjectData& o, const char* type) { return T::component(o, type); }

// A missing field reads as 0, so checks that want a positive number also catch its absence. The
// index matters only for arrays, where one past the end throws.
float numberOf(const ComponentData& c, const char* name, std::size_t i = 0) {
    const Value* v = T::field(c, name);
    if (!v) return 0.0f;
    return static_cast<float>(v->kind == Value::Kind::Array ? v->items.at(i).number : v->number);
}

// A collider without the field counts as solid.
bool isTrigger(const ComponentData& c) {
    const Value* v = T::field(c, "trigger");
    return v && v->boolean;
}

// Zero for an object without a box collider, whose footprint then shrinks to a point.
glm::vec3 boxSize(const ObjectData& o) {
    const auto* c = part(o, "BoxCollider");
    if (!c) return glm::vec3(0.0f);
    return {numberOf(*c, "size", 0), numberOf(*c, "size", 1), numberOf(*c, "size", 2)};
}

std::string written(const ObjectData& o) { return ObjectTreeWriter::write({o}); }

// The collider's box on the ground; roads running east-west are turned a quarter.
Rect footprint(const Placed& p) {
    glm::vec3 s = boxSize(*p.object);
    // The sine is near 0 at a yaw of 0 or 180 and near 1 or -1 at 90 or 270, so only quarter turns
    // swap the sides. A box of 12 by 100 turned by 90 degrees covers 100 along X and 12 along Z.
    if (std::abs(std::sin(glm::radians(p.object->rotation.y))) > 0.5f) std::swap(s.x, s.z);
    return {p.position.x - s.x / 2, p.position.x + s.x / 2, p.position.z - s.z / 2, p.position.z + s.z / 2};
}

// Rectangles must share more than a centimetre on both axes to count. With X ranges of 0 to 10 and
// 10 to 20 they only touch, and rounding at a common edge does not fail a test.
bool overlaps(const Rect& a, const Rect& b) {
    const float e = 1e-2f;
    return a.minX < b.maxX - e && b.minX < a.maxX - e && a.minZ < b.maxZ - e && b.minZ < a.maxZ - e;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<Rect> carriageways(const std::vector<Placed>& all) {
    std::vector<Rect> out;
    for (const auto& p : all)
        if (startsWith(p.object->name, "Avenue") || startsWith(p.object->name, "Street")) {
            // "Streets" begins with "Street" too but is no carriageway, so it is left out by its
            // full name.
            if (p.object->name != "Streets") out.push_back(footprint(p));
        }
    return out;
}

std::vector<CityBuilder::Settings> bothMaps() {
    return {MapGenerator::firstMapSettings(), MapGenerator::secondMapSettings()};
}

// Compares the written text of whole maps, so a difference anywhere in what the writer puts out
// shows up. The second build with seed 11 uses a new builder, which rules out state carried over
// from the first.
TEST(CityBuilder, TheSameSeedBuildsTheSameMapAndAnotherSeedAnother) {
    for (const auto& settings : bothMaps()) {
        const auto a = written(CityBuilder(settings, 11).build());
        EXPECT_EQ(a, written(CityBuilder(settings, 11).build())) << settings.rootName;
        EXPECT_NE(a, written(CityBuilder(settings, 12).build())) << settings.rootName;
    }
}

// Checks each spawn point twice: against the object its path names in the tree, and against the
// street grid, from which the side of the road is worked out. The points and their paths are
// matched by index, so both lists must keep the same order.
TEST(CityBuilder, SpawnPointsStandOnTheRightLaneFacingAlongTheStreet) {
    for (std::uint32_t seed : {1u, 7u, 99u}) {
        for (const auto& settings : bothMaps()) {
            const CityBuilder city(settings, seed);
            const ObjectData root = city.build();
            const auto all = flatten(root);
            const auto roads = carriageways(all);
            const auto spawns = city.spawns();
            const auto paths = city.spawnPointPaths();
            ASSERT_EQ(spawns.size(), 4u);
            ASSERT_EQ(paths.size(), 4u);
            const float half = settings.grid.roadWidth / 2;
            for (std::size_t i = 0; i < spawns.size(); ++i) {
                SCOPED_TRACE(settings.rootName + " seed " + std::to_string(seed) + " spawn " + std::to_string(i));
                const auto it = std::find_if(all.begin(), all.end(), [&](const Placed& p) { return p.path == paths[i]; });
                ASSERT_NE(it, all.end()) << paths[i];
                // Spawn points are given with the map's origin included, the flattened tree
                // without it, so the origin comes off before the two are compared.
                const glm::vec3 local = spawns[i].position - settings.origin;
                EXPECT_NEAR(glm::length(it->position - local), 0.0f, 0.01f);
                EXPECT_NEAR(it->object->rotation.y, spawns[i].yaw, 0.01f);
                EXPECT_FLOAT_EQ(local.y, 0.0f);

                // Along an axis, right of the centreline of the street it stands on.
                const float yaw = spawns[i].yaw;
                // A yaw of 0 faces +Z and a yaw of 90 faces +X.
                const glm::vec3 forward{std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw))};
                // The added 0.01 keeps a yaw just short of a right angle from leaving a remainder
                // of nearly 90. For 89.995 the sum is 90.005 and the remainder 0.005, which is
                // within the tolerance.
                EXPECT_NEAR(std::fmod(std::abs(yaw) + 0.01f, 90.0f), 0.01f, 0.02f);
                const bool northSouth = std::abs(forward.z) > 0.5f;
                const StreetGrid& g = city.grid();
                // Starts out larger than any real distance; the loops then keep the signed offset
                // from the nearest centreline.
                float offset = 1e9f;
                if (northSouth) {
                    for (int a = 0; a < settings.grid.avenues; ++a)
                        if (std::abs(local.x - g.avenueX(a)) < std::abs(offset)) offset = local.x - g.avenueX(a);
                    // The sign flips for a rider going the other way: facing -Z and standing 2 m
                    // to the -X side, the offset is -2 times -1, so 2 m to the right.
                    offset *= forward.z;  // right of a northbound rider is +X
                } else {
                    for (int s = 0; s < settings.grid.streets; ++s)
                        if (std::abs(local.z - g.streetZ(s)) < std::abs(offset)) offset = local.z - g.streetZ(s);
                    offset *= -forward.x;  // right of an eastbound rider is −Z
                }
                // Positive means the right-hand side; the limits keep the rider a metre off the
                // centreline and a metre inside the road's edge.
                EXPECT_GT(offset, 1.0f);
                EXPECT_LT(offset, half - 1.0f);
                EXPECT_TRUE(std::any_of(roads.begin(), roads.end(),
                                        [&](const Rect& r) { return r.contains({local.x, local.z}); }));

                // Nothing to hit in the first stretch ahead.
                for (const auto& p : all) {
                    // Only objects with both a box collider and a mesh count as obstacles, which
                    // passes over unseen volumes. What is tagged "street" is ridden on, so it is
                    // skipped as well.
                    if (!part(*p.object, "BoxCollider") || part(*p.object, "MeshRenderer") == nullptr) continue;
                    if (p.object->tag == "street") continue;
                    // Tests 26 points a metre apart, from the rider's own position to 25 m ahead.
                    for (float d = 0; d <= 25.0f; d += 1.0f) {
                        const glm::vec3 q = local + forward * d;
                        EXPECT_FALSE(footprint(p).contains({q.x, q.z})) << p.path << " " << d << " m ahead";
                    }
                }
            }
        }
    }
}

// Finds buildings by name and holds each footprint against every carriageway and every block's
// lot. A building must fit within a single lot, so one that straddles two lots fails even where it
// touches no road.
TEST(CityBuilder, BuildingsStandOnTheirLotsClearOfTheRoads) {
    for (const auto& settings : bothMaps()) {
        const CityBuilder city(settings, 5);
        const ObjectData root = city.build();
        const auto all = flatten(root);
        const auto roads = carriageways(all);
        const auto blocks = city.grid().blocks();
        int buildings = 0;
        for (const auto& p : all) {
            if (!startsWith(p.object->name, "Building")) continue;
            ++buildings;
            SCOPED_TRACE(p.path);
            const Rect f = footprint(p);
            for (const auto& r : roads) EXPECT_FALSE(overlaps(f, r));
            const bool onALot = std::any_of(blocks.begin(), blocks.end(), [&](const StreetGrid::Block& b) {
                return f.minX >= b.lot.minX - 0.01f && f.maxX <= b.lot.maxX + 0.01f && f.minZ >= b.lot.minZ - 0.01f &&
                       f.maxZ <= b.lot.maxZ + 0.01f;
            });
            EXPECT_TRUE(onALot);
            const glm::vec3 size = boxSize(*p.object);
            // The position is the box's centre, so half the height comes off to find its foot.
            // With a kerb of 0.15 m, for example, a building 10 m high has to be centred at 5.15
            // m.
            EXPECT_NEAR(p.position.y - size.y / 2, settings.grid.kerbHeight, 0.01f) << "stands on the pavement";
            EXPECT_GE(size.y, 6.0f);
            // Leaves room for buildings up to a fifth above the set maximum: a setting of 30 would
            // allow 36 m.
            EXPECT_LE(size.y, settings.maxHeight * 1.2f);
            // Has to stop the test here, since the next line dereferences the component.
            ASSERT_NE(part(*p.object, "MeshRenderer"), nullptr);
            EXPECT_TRUE(startsWith(T::field(*part(*p.object, "MeshRenderer"), "mesh")->text, "mesh:building "));
        }
        // Without this count the test would pass on a map where no name starts with "Building".
        EXPECT_GT(buildings, 20) << settings.rootName;
    }
}

// Picks the surfaces by name and checks tag, solidity and height together, because riding needs
// all three. The count at the end guards against names that no longer match.
TEST(CityBuilder, RidingSurfacesAreTaggedStreetAndSolid) {
    const CityBuilder city(MapGenerator::firstMapSettings(), 3);
    const ObjectData root = city.build();
    const auto all = flatten(root);
    int surfaces = 0;
    for (const auto& p : all) {
        const std::string& n = p.object->name;
        const bool road = (startsWith(n, "Avenue") || startsWith(n, "Street")) && n != "Streets";
        if (!(road || n == "Pavement" || n == "Quay" || n == "Jetty")) continue;
        ++surfaces;
        SCOPED_TRACE(p.path);
        EXPECT_EQ(p.object->tag, "street");
        const auto* c = part(*p.object, "BoxCollider");
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(isTrigger(*c));
        // Top of the collider: the road at 0, pavements, quay and jetty at the kerb's height.
        float centre = p.position.y;
        // The collider may sit off the object's own position, so its centre is added before half
        // the height. A slab 1 m thick with its top at 0, for instance, has its centre at -0.5.
        centre += numberOf(*c, "center", 1);
        const float top = centre + boxSize(*p.object).y / 2;
        EXPECT_NEAR(top, road ? 0.0f : city.settings().grid.kerbHeight, 0.01f);
    }
    EXPECT_GT(surfaces, 40);
}

// Looks up the water volume and the quay by full path, compares their edges and heights, then goes
// through every other collider to see that none reaches into the water. The second map is built
// last to show that it has no water trigger at all.
TEST(CityBuilder, TheHarbourWaterIsATriggerOnTheWaterLayerBeyondTheQuay) {
    const CityBuilder city(MapGenerator::firstMapSettings(), 3);
    const ObjectData root = city.build();
    const auto all = flatten(root);
    // Returns a pointer into the flattened list, or null for an unknown path, which the assertion
    // below turns into a clear failure.
    auto find = [&](const std::string& path) -> const Placed* {
        for (const auto& p : all)
            if (p.path == path) return &p;
        return nullptr;
    };
    const Placed* volume = find("/FirstMap/Harbour/WaterVolume");
    const Placed* quay = find("/FirstMap/Harbour/Quay");
    ASSERT_TRUE(volume && quay);
    EXPECT_EQ(volume->object->layer, LayerTable::kWater);
    ASSERT_NE(part(*volume->object, "WaterTrigger"), nullptr);
    const auto* trigger = part(*volume->object, "BoxCollider");
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(isTrigger(*trigger));
    // The volume only detects; it must not be drawn.
    EXPECT_EQ(part(*volume->object, "MeshRenderer"), nullptr);

    const Rect water = footprint(*volume), deck = footprint(*quay);
    // The water lies on the -Z side of the quay, so its largest Z has to meet the quay's smallest.
    EXPECT_NEAR(water.maxZ, deck.minZ, 0.01f) << "the water starts at the quay's edge";
    EXPECT_NEAR(water.width(), deck.width(), 0.01f);
    EXPECT_GE(water.depth(), 100.0f);
    const glm::vec3 size = boxSize(*volume->object);
    // Centre plus half the height is the surface, which must lie below zero, the height of the
    // road, by the set drop.
    EXPECT_NEAR(volume->position.y + size.y / 2, -city.settings().waterDrop, 0.01f) << "surface below the quay";
    EXPECT_GE(size.y, 5.0f) << "deep enough to hold a sunk rider";

    // Nothing solid but the jetty and its piles stands in the water, and a floor stops the fall.
    bool floor = false;
    for (const auto& p : all) {
        // The volume is skipped because it would overlap itself. The quay needs no exception: it
        // shares only an edge with the water, and overlaps() does not count that.
        if (p.object == volume->object || !part(*p.object, "BoxCollider")) continue;
        if (p.object->name == "Seabed") floor = true;
        if (p.object->name == "Seabed" || p.object->name == "Water" || p.object->name == "Jetty" ||
            startsWith(p.object->name, "Pile") || startsWith(p.path, "/FirstMap/Bounds") || p.object->name == "Ground")
            continue;
        EXPECT_FALSE(overlaps(footprint(p), water)) << p.path;
    }
    EXPECT_TRUE(floor);

    // Kept in a variable because the flattened list points into it; a temporary would be gone
    // before the check below.
    const ObjectData townRoot = CityBuilder(MapGenerator::secondMapSettings(), 3).build();
    const auto town = flatten(townRoot);
    EXPECT_TRUE(std::none_of(town.begin(), town.end(), [](const Placed& p) { return part(*p.object, "WaterTrigger"); }));
}

// Goes by the component rather than the name to find the props, then uses the names only to count
// cones and barrels.
TEST(CityBuilder, KnockablePropsAreLightBodiesThatCanBeHit) {
    const ObjectData root = CityBuilder(MapGenerator::firstMapSettings(), 3).build();
    const auto all = flatten(root);
    int cones = 0, barrels = 0;
    for (const auto& p : all) {
        if (!part(*p.object, "KnockableProp")) continue;
        SCOPED_TRACE(p.path);
        const auto* body = part(*p.object, "RigidBody");
        ASSERT_NE(body, nullptr);
        // A body without a mass field reads as 0 and fails here too.
        EXPECT_GT(numberOf(*body, "mass"), 0.0f);
        EXPECT_LE(numberOf(*body, "mass"), 20.0f);
        const auto* c = part(*p.object, "BoxCollider");
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(isTrigger(*c));
        EXPECT_NE(part(*p.object, "MeshRenderer"), nullptr);
        EXPECT_TRUE(p.object->children.empty());
        // The traffic's obstacle rays see only tagged objects: an untagged cone is driven into.
        EXPECT_EQ(p.object->tag, "Collider");
        // The comparison adds 1 for a match and 0 otherwise.
        cones += startsWith(p.object->name, "Cone");
        barrels += startsWith(p.object->name, "Barrel");
    }
    EXPECT_GE(cones, 10);
    EXPECT_GE(barrels, 5);
}

// Traffic keeps 4.5-5 m either side of a street's centreline and cannot leave that line to pass
// an obstacle: its inner obstacle ray, starting 1.2 m nearer the centreline, reaches 1.46 m nearer
// still (to 1.84 m), and the rider's line is 2 m out. Roadworks within 1.5 m of the centreline
// meet none of them; roadworks in a lane would hold its traffic for good.
TEST(CityBuilder, RoadworksStandOnTheCentrelineClearOfBothLanesAndOfTheCrossings) {
    for (std::uint32_t seed : {1u, 5u, 7u, 8u, 99u}) {
        for (const auto& settings : bothMaps()) {
            const CityBuilder city(settings, seed);
            const ObjectData root = city.build();
            const auto segments = city.grid().segments();
            const float h = city.grid().settings().roadWidth * 0.5f;
            int props = 0;
            for (const auto& p : flatten(root)) {
                if (p.path.find("/Props/") == std::string::npos) continue;
                SCOPED_TRACE(p.path + ", seed " + std::to_string(seed));
                ++props;
                // Half the collider's X size stands for the prop's reach in every direction.
                const float radius = boxSize(*p.object).x * 0.5f;
                const StreetGrid::Segment* on = nullptr;
                float along = 0.0f, across = 0.0f;
                for (const auto& s : segments) {
                    const glm::vec3 d = glm::normalize(s.to - s.from);
                    // The segment's direction turned a quarter on the ground, so that the two dot
                    // products below give the distance along the street and the signed distance
                    // from its centreline.
                    const glm::vec3 r{d.z, 0.0f, -d.x};
                    const glm::vec3 rel = p.position - s.from;
                    const float a = glm::dot(rel, d), c = glm::dot(rel, r);
                    // The prop belongs to a segment if it lies between its ends and within half a
                    // road's width of its line. Where several segments match, the last one is
                    // used.
                    if (a >= 0.0f && a <= glm::distance(s.from, s.to) && std::abs(c) <= h)
                        on = &s, along = a, across = c;
                }
                ASSERT_NE(on, nullptr) << "on a carriageway";
                // The prop's edge is what counts, not its centre: one 0.6 m wide may stand at most
                // 1.2 m off the centreline.
                EXPECT_LE(std::abs(across) + radius, 1.5f) << "clear of both lanes and their rays";
                // Measured to the nearer end of the segment. At 30 m along a 100 m segment it is
                // 30 m; with a road 12 m wide and a radius of 0.3 m, the 29.7 m left clears the 19
                // m needed.
                const float toCrossing = std::min(along, glm::distance(on->from, on->to) - along);
                EXPECT_GE(toCrossing - radius, h + 13.0f) << "clear of the lane ends and the turns";
            }
            EXPECT_GT(props, 0) << settings.rootName;
        }
    }
}

// The map alone, built and woken in a real engine with its physics: what a wheel or a falling
// rider actually meets.
TEST(CityBuilder, UnderEverySpawnPointIsTheRoadAndBeyondTheQuayTheWater) {
    ProceduralMeshes::install();
    ProceduralTextures::install();
    ProceduralMaterials::install();
    const CityBuilder city(MapGenerator::firstMapSettings(), 7);
    std::string error;
    // The map goes through its written form and back, so what is built here is what a reader of
    // the text would get.
    const auto roots = ObjectTreeReader::parse(written(city.build()), "FirstMap", error);
    ASSERT_TRUE(roots) << error;
    Engine engine;
    engine.beginBatch();
    ObjectTreeBuilder builder(engine, "FirstMap", ObjectTreeBuilder::Scope::Scene);
    ASSERT_TRUE(builder.build(*roots, nullptr, error)) << error;
    engine.endBatch();
    // The rays and overlap queries below come after a frame of one physics step, not straight
    // after the build.
    engine.frame(Time::kPhysicsStep);
    const PhysicsWorld& world = PhysicsWorld::of(engine);

    for (const auto& spawn : city.spawns()) {
        RayHit hit;
        // Starts 5 m above the spawn point and reaches 15 m below it, so a road at the wrong
        // height still gives a hit, and the next check then reports where it is.
        ASSERT_TRUE(world.raycast(spawn.position + glm::vec3(0, 5, 0), {0, -1, 0}, hit, 20.0f));
        EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
        ASSERT_NE(hit.object(), nullptr);
        EXPECT_EQ(hit.object()->tag(), "street") << hit.object()->name();
    }

    const Rect water = city.water();
    // A point 30 m out from the quay's edge. Taking 0.3 of the sum instead of half moves it off
    // the middle: edges at 0 and 200 would give 60, not 100.
    const glm::vec3 out{(water.minX + water.maxX) * 0.3f, 0.0f, water.maxZ - 30.0f};
    RayHit floor;
    ASSERT_TRUE(world.raycast(out + glm::vec3(0, 5, 0), {0, -1, 0}, floor, 30.0f));
    EXPECT_EQ(floor.object()->name(), "Seabed") << "rays pass through the water trigger";
    bool wet = false;
    // Asks for the water layer alone, so the seabed or a pile cannot answer in place of the
    // trigger.
    for (Collider* c : world.overlapSphere(out + glm::vec3(0, -3, 0), 0.3f, LayerTable::bit(LayerTable::kWater)))
        wet = wet || (c->trigger() && c->object().getByTypeName("WaterTrigger"));
    EXPECT_TRUE(wet) << "a rider 3 m under the surface is in the water";

    RayHit quay;
    // The same X as the water point but 5 m to the quay's side of the edge, where the ray has to
    // meet the deck at kerb height.
    ASSERT_TRUE(world.raycast({out.x, 5.0f, water.maxZ + 5.0f}, {0, -1, 0}, quay, 20.0f));
    EXPECT_NEAR(quay.point.y, city.settings().grid.kerbHeight, 0.01f);
}

// Where the dust and spray come from: a ray down onto each patch meets its own kind of ground, a
// step of a centimetre or two above what it lies on, so a rider rolls onto it. The park is in both
// maps, the quay's wet edge in the harbour city. A few roofs carry a weather vane with its blade.
TEST(CityBuilder, TheParkAndTheQuaysEdgeAreGroundOfTheirOwnKindsAndSomeRoofsHaveVanes) {
    ProceduralMeshes::install();
    ProceduralTextures::install();
    ProceduralMaterials::install();
    for (const auto& settings : bothMaps()) {
        SCOPED_TRACE(settings.rootName);
        const CityBuilder city(settings, 7);
        const ObjectData root = city.build();
        std::string error;
        const auto roots = ObjectTreeReader::parse(written(root), settings.rootName, error);
        ASSERT_TRUE(roots) << error;
        Engine engine;
        engine.beginBatch();
        ObjectTreeBuilder builder(engine, settings.rootName, ObjectTreeBuilder::Scope::Scene);
        ASSERT_TRUE(builder.build(*roots, nullptr, error)) << error;
        engine.endBatch();
        engine.findPath("/" + settings.rootName)->setActive(true);  // the town waits switched off
        engine.frame(Time::kPhysicsStep);
        const PhysicsWorld& world = PhysicsWorld::of(engine);

        // One spot to test: the object's name, the tag its ground must carry and how far its top
        // lies above the kerb.
        struct Patch {
            const char* name;
            const char* tag;
            glm::vec3 offset;  // from the patch's centre, clear of what lies on it
            float rise;        // m above the kerb
        };
        std::vector<Patch> patches = {{"Lawn", "grass", {0.0f, 0.0f, -8.0f}, 0.02f},
                                      {"Path", "dirt", {-2.0f, 0.0f, 0.0f}, 0.03f},
                                      {"Sandpit", "sand", {0.0f, 0.0f, 0.0f}, 0.03f}};
        // Added only for a map with a harbour, since the search below fails the test when a patch
        // is not found.
        if (settings.harbour) patches.push_back({"QuayEdge", "water", {5.0f, 0.0f, 0.0f}, 0.01f});
        const auto all = flatten(root);
        for (const Patch& want : patches) {
            SCOPED_TRACE(want.name);
            // Takes the first object of that name in tree order.
            const auto found = std::find_if(all.begin(), all.end(), [&](const Placed& p) { return p.object->name == want.name; });
            ASSERT_NE(found, all.end());
            RayHit hit;
            // Flattened positions leave out the map's origin, while the physics world holds the
            // map where it really stands, so the origin is put back.
            const glm::vec3 above = settings.origin + found->position + want.offset + glm::vec3(0.0f, 5.0f, 0.0f);
            ASSERT_TRUE(world.raycast(above, {0, -1, 0}, hit, 10.0f));
            ASSERT_NE(hit.object(), nullptr);
            EXPECT_EQ(hit.object()->tag(), want.tag) << hit.object()->name();
            // The tolerance is half the smallest step between the rises: at 0.02 the lawn cannot
            // pass for the path at 0.03, nor bare pavement for the quay's edge at 0.01.
            EXPECT_NEAR(hit.point.y, settings.grid.kerbHeight + want.rise, 0.005f);
        }
        // Vanes are counted by object name and blades by component, so a vane that lost its blade
        // shows up as unequal counts.
        int vanes = 0, blades = 0;
        for (const auto& p : all) {
            if (p.object->name == "WeatherVane") {
                ++vanes;
                EXPECT_NE(p.path.find("/Building"), std::string::npos) << p.path << " stands on a roof";
            }
            if (part(*p.object, "WeatherVaneBlade")) ++blades;
        }
        EXPECT_EQ(vanes, 4);
        EXPECT_EQ(blades, 4);
    }
}

// The lower bound catches a build that came out nearly empty; the upper one makes a change that
// multiplies objects show up here.
TEST(CityBuilder, StaysModestInObjects) {
    for (const auto& settings : bothMaps()) {
        const std::size_t n = T::count(CityBuilder(settings, 3).build());
        EXPECT_GT(n, 50u) << settings.rootName;
        EXPECT_LT(n, 700u) << settings.rootName;
    }
}

}  // namespace
}  // namespace rideout
