#include "tools/level/CityBuilder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "tools/level/ScenePieces.hpp"

namespace rideout {
namespace {

using Rect = StreetGrid::Rect;
using T = TreeEdit;

// Each part of the map draws from its own stream, so adding props never moves a building.
enum Stream : std::uint32_t { kPlan = 1, kBuildings = 2, kProps = 3, kHarbour = 4, kRoofs = 5 };

// Ranges are mapped from the raw 32-bit draws here rather than through the standard
// distributions, whose results differ between standard libraries.
class Dice {
public:
    Dice(std::uint32_t seed, Stream stream) {
        std::seed_seq seq{seed, static_cast<std::uint32_t>(stream)};
        rng_.seed(seq);
    }
    float uniform(float a, float b) { return a + (b - a) * static_cast<float>(rng_() >> 8) / 16777216.0f; }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[i], v[below(i + 1)]);
    }

private:
    std::mt19937 rng_;
};

constexpr float kMargin = 30.0f;        // ground beyond the outer blocks
constexpr float kSurroundings = 900.0f;  // land and sea beyond the walls, to the horizon
constexpr float kWallHeight = 14.0f;
constexpr float kSeabed = -8.0f;        // top of the harbour floor
constexpr float kStorey = 3.2f;
constexpr float kLaneOffset = 3.5f;     // right of the centreline, where a rider keeps
constexpr float kSpawnPastKerb = 15.0f;  // metres into a segment from the kerb line
constexpr float kWorksHalfLength = 9.0f;  // roadworks island, centreline to either point
constexpr float kWorksHalfWidth = 0.8f;   // centreline to the cones down its sides
constexpr int kVanesPerMap = 4;
constexpr float kPatchDepth = 0.1f;     // lawn, path, sandpit and the quay's wet edge

const std::array<const char*, 6> kFacades{{"facade_sand", "facade_slate", "facade_brick", "facade_white",
                                          "facade_sage", "facade_lilac"}};
const std::array<const char*, 4> kContainers{{"container_red", "container_blue", "container_green",
                                             "container_yellow"}};

std::string name2(const char* base, int a, int b) {
    return std::string(base) + std::to_string(a) + "_" + std::to_string(b);
}

glm::vec3 directionOf(const StreetGrid::Segment& s) { return glm::normalize(s.to - s.from); }
glm::vec3 rightOf(const glm::vec3& forward) { return {forward.z, 0.0f, -forward.x}; }
float yawOf(const glm::vec3& forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

// Cuts [lo, hi] into n pieces of roughly equal length.
std::vector<float> cuts(float lo, float hi, int n, Dice& dice) {
    std::vector<float> out{lo};
    const float step = (hi - lo) / static_cast<float>(n);
    for (int i = 1; i < n; ++i) out.push_back(lo + step * (static_cast<float>(i) + dice.uniform(-0.2f, 0.2f)));
    out.push_back(hi);
    return out;
}

int piecesAlong(float length, Dice& dice) {
    return std::clamp(static_cast<int>(std::lround(length / dice.uniform(22.0f, 34.0f))), 1, 4);
}

// The tag the traffic's obstacle rays react to, so vehicles brake for a prop or steer round it.
constexpr const char* kObstacleTag = "Collider";

ObjectData cone(const std::string& name, const glm::vec3& base) {
    // Taller than the motorcycles' hulls ride (their undersides 0.54 m up): the wheels pass through
    // light props, so a lower cone would meet nothing and be ridden through.
    ObjectData o = ScenePieces::post(name, base, 0.36f, 0.75f, "cone", true);
    o.tag = kObstacleTag;
    ScenePieces::body(o, 2.0f);
    T::add(o, "KnockableProp");
    return o;
}

ObjectData barrel(const std::string& name, const glm::vec3& base) {
    ObjectData o = ScenePieces::post(name, base, 0.6f, 0.9f, "barrel", true);
    o.tag = kObstacleTag;
    ScenePieces::body(o, 15.0f);
    T::add(o, "KnockableProp");
    return o;
}

// A ground surface of its own kind laid on another, its top `top` high: a wheel on it throws the
// dust, spray and sound its tag names in the motorcycle templates.
ObjectData patch(const std::string& name, const glm::vec2& centre, const glm::vec2& size, float top,
                 const std::string& material, const std::string& tag) {
    ObjectData o = ScenePieces::box(name, {centre.x, top - kPatchDepth * 0.5f, centre.y},
                                    {size.x, kPatchDepth, size.y}, material, true);
    o.tag = tag;
    return o;
}

// A weather vane for a roof: a mast, and on it an arm with a tail fin and a propeller that spins
// in the wind. Drawn only.
ObjectData weatherVane(const glm::vec3& base, float yaw, float spin) {
    ObjectData vane = T::object("WeatherVane", base);
    vane.children.push_back(ScenePieces::post("Mast", {0, 0, 0}, 0.1f, 3.0f, "iron", false));
    ObjectData arm = T::object("Arm", {0.0f, 3.0f, 0.0f});
    arm.rotation = {0.0f, yaw, 0.0f};
    arm.children.push_back(ScenePieces::box("Rod", {0.0f, 0.0f, 0.0f}, {0.08f, 0.08f, 2.0f}, "iron", false));
    arm.children.push_back(ScenePieces::box("Fin", {0.0f, 0.15f, -0.8f}, {0.05f, 0.6f, 0.7f}, "paint_red", false));
    ObjectData blade = T::object("Blade", {0.0f, 0.0f, 1.05f});
    T::add(blade, "WeatherVaneBlade", {{"speed", T::number(spin)}});
    blade.children.push_back(ScenePieces::box("VaneA", {0.0f, 0.0f, 0.0f}, {1.8f, 0.16f, 0.04f}, "white", false));
    blade.children.push_back(ScenePieces::box("VaneB", {0.0f, 0.0f, 0.0f}, {0.16f, 1.8f, 0.04f}, "white", false));
    arm.children.push_back(std::move(blade));
    vane.children.push_back(std::move(arm));
    return vane;
}

}  // namespace

CityBuilder::CityBuilder(Settings settings, std::uint32_t seed)
    : settings_(std::move(settings)), seed_(seed), grid_([&] {
          StreetGrid::Settings g = settings_.grid;
          if (settings_.harbour) g.edgeSouth = false;
          return g;
      }()) {}

CityBuilder::Plan CityBuilder::plan() const {
    Dice dice(seed_, kPlan);
    const auto segments = grid_.segments();
    std::vector<int> order(segments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    dice.shuffle(order);
    Plan p;
    std::size_t next = 0;
    for (int i = 0; i < kSpawnPoints && next < order.size(); ++i) {
        p.spawnSegments.push_back(order[next++]);
        p.spawnForward.push_back(dice.chance(0.5f));
    }
    for (int i = 0; i < settings_.roadworks && next < order.size(); ++i) p.roadworkSegments.push_back(order[next++]);
    return p;
}

StreetGrid::Rect CityBuilder::quay() const {
    if (!settings_.harbour) return {};
    const Rect land = grid_.extent();
    const Rect roads = grid_.roadExtent();
    return {land.minX - kMargin, land.maxX + kMargin, roads.minZ - settings_.quayDepth, roads.minZ};
}

StreetGrid::Rect CityBuilder::water() const {
    if (!settings_.harbour) return {};
    const Rect q = quay();
    return {q.minX, q.maxX, q.minZ - settings_.harbourLength, q.minZ};
}

bool CityBuilder::onLand(glm::vec2 local) const {
    for (const auto& b : grid_.blocks())
        if (b.kerb.contains(local)) return true;
    return settings_.harbour && quay().contains(local);
}

std::vector<CityBuilder::Spawn> CityBuilder::spawns() const {
    const Plan p = plan();
    const auto segments = grid_.segments();
    const float h = grid_.settings().roadWidth * 0.5f;
    std::vector<Spawn> out;
    for (std::size_t i = 0; i < p.spawnSegments.size(); ++i) {
        const auto& s = segments[static_cast<std::size_t>(p.spawnSegments[i])];
        const glm::vec3 start = p.spawnForward[i] ? s.from : s.to;
        const glm::vec3 f = p.spawnForward[i] ? directionOf(s) : -directionOf(s);
        const glm::vec3 local = start + f * (h + kSpawnPastKerb) + rightOf(f) * kLaneOffset;
        out.push_back({settings_.origin + local, yawOf(f)});
    }
    return out;
}

std::vector<std::string> CityBuilder::spawnPointPaths() const {
    std::vector<std::string> out;
    for (int i = 0; i < kSpawnPoints; ++i)
        out.push_back("/" + settings_.rootName + "/SpawnPoints/Spawn" + std::to_string(i));
    return out;
}

ObjectData CityBuilder::build() const {
    const StreetGrid::Settings& g = grid_.settings();
    const float h = g.roadWidth * 0.5f;
    const Rect roads = grid_.roadExtent();
    const Rect extent = grid_.extent();
    const Rect land{extent.minX - kMargin, extent.maxX + kMargin,
                    settings_.harbour ? roads.minZ : extent.minZ - kMargin, extent.maxZ + kMargin};
    const Plan p = plan();
    const auto segments = grid_.segments();
    const auto blocks = grid_.blocks();

    ObjectData root = T::object(settings_.rootName);
    root.position = settings_.origin;
    root.active = settings_.active;

    // Land and sea to the horizon, to look at only: the walls keep riders inside.
    {
        ObjectData around = T::object("Surroundings");
        const float shore = settings_.harbour ? quay().minZ : land.minZ - kSurroundings;
        const float northEdge = land.maxZ + kSurroundings;
        const float width = land.width() + 2.0f * kSurroundings;
        ObjectData fields = T::object("Land", {land.centre().x, -0.3f, (shore + northEdge) * 0.5f});
        T::add(fields, "MeshRenderer",
               {{"mesh", T::text("mesh:plane " + std::to_string(static_cast<int>(width)) + "x" +
                                 std::to_string(static_cast<int>(northEdge - shore)))},
                {"materials", T::list({T::text("material:ground")})},
                {"castShadows", T::flag(false)}});
        around.children.push_back(std::move(fields));
        if (settings_.harbour) {
            ObjectData sea = T::object("Sea", {land.centre().x, -settings_.waterDrop - 0.02f, shore - kSurroundings * 0.5f});
            T::add(sea, "MeshRenderer",
                   {{"mesh", T::text("mesh:plane " + std::to_string(static_cast<int>(width)) + "x" +
                                     std::to_string(static_cast<int>(kSurroundings)))},
                    {"materials", T::list({T::text("material:water")})},
                    {"castShadows", T::flag(false)}});
            around.children.push_back(std::move(sea));
        }
        root.children.push_back(std::move(around));
    }

    // Under everything, a little below the roads so the two never fight in the depth buffer.
    {
        ObjectData ground = ScenePieces::box("Ground", {land.centre().x, -0.6f, land.centre().y},
                                             {land.width(), 1.0f, land.depth()}, "ground", true);
        ground.tag = "street";
        root.children.push_back(std::move(ground));
    }

    // Avenues run through the junctions; the street pieces stop at the avenues' kerbs.
    ObjectData streets = T::object("Streets");
    for (int a = 0; a < g.avenues; ++a) {
        ObjectData o = ScenePieces::road("Avenue" + std::to_string(a), {grid_.avenueX(a), 0.0f, roads.centre().y},
                                         0.0f, g.roadWidth, roads.depth(), "road");
        o.tag = "street";
        streets.children.push_back(std::move(o));
    }
    for (int s = 0; s < g.streets; ++s)
        for (int a = 0; a + 1 < g.avenues; ++a) {
            const float x0 = grid_.avenueX(a) + h, x1 = grid_.avenueX(a + 1) - h;
            ObjectData o = ScenePieces::road(name2("Street", s, a), {(x0 + x1) * 0.5f, 0.0f, grid_.streetZ(s)},
                                             90.0f, g.roadWidth, x1 - x0, "road");
            o.tag = "street";
            streets.children.push_back(std::move(o));
        }
    root.children.push_back(std::move(streets));

    // Blocks: a pavement slab whose edge is the kerb, and buildings on the lot inside it. One inner
    // block near the middle is a small park.
    {
        Dice dice(seed_, kBuildings);
        const glm::vec2 centre = roads.centre();
        const float reach = glm::length(glm::vec2(extent.width(), extent.depth())) * 0.5f;
        int park = -1;
        {
            float best = 1e9f;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                if (blocks[i].edge) continue;
                const float d = glm::length(blocks[i].kerb.centre() - centre + glm::vec2(g.pitch * 0.6f, 0.0f));
                if (d < best) best = d, park = static_cast<int>(i);
            }
        }
        // A few roofs carry a weather vane: the tallest building of blocks drawn from a stream of
        // their own.
        std::vector<std::size_t> vaned;
        Dice roofs(seed_, kRoofs);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (static_cast<int>(i) != park) vaned.push_back(i);
        roofs.shuffle(vaned);
        if (vaned.size() > kVanesPerMap) vaned.resize(kVanesPerMap);
        ObjectData blocksRoot = T::object("Blocks");
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& b = blocks[i];
            const glm::vec2 c = b.kerb.centre();
            ObjectData block = T::object(name2("Block", b.column + 1, b.row + 1), {c.x, 0.0f, c.y});
            const bool isPark = static_cast<int>(i) == park;
            ObjectData slab = ScenePieces::box("Pavement", {0.0f, g.kerbHeight - 0.25f, 0.0f},
                                               {b.kerb.width(), 0.5f, b.kerb.depth()}, "pavement", true);
            slab.tag = "street";
            block.children.push_back(std::move(slab));
            const Rect lot{b.lot.minX - c.x, b.lot.maxX - c.x, b.lot.minZ - c.y, b.lot.maxZ - c.y};
            if (isPark) {
                // A lawn inside the pavement, a dirt path across it east to west and a sandpit in
                // its north-east quarter, each a little proud of the one below.
                block.children.push_back(patch("Lawn", lot.centre(), {lot.width(), lot.depth()},
                                               g.kerbHeight + 0.02f, "grass", "grass"));
                block.children.push_back(patch("Path", lot.centre(), {lot.width(), 3.0f}, g.kerbHeight + 0.03f,
                                               "dirt", "dirt"));
                block.children.push_back(patch("Sandpit", lot.centre() + glm::vec2(lot.width(), lot.depth()) * 0.15f,
                                               {8.0f, 8.0f}, g.kerbHeight + 0.03f, "sand", "sand"));
                int n = 0;
                for (float fx : {-0.3f, 0.0f, 0.3f})
                    for (float fz : {-0.3f, 0.3f}) {
                        const glm::vec3 base{lot.width() * fx + dice.uniform(-3.0f, 3.0f), g.kerbHeight + 0.02f,
                                             lot.depth() * fz + dice.uniform(-3.0f, 3.0f)};
                        ObjectData tree = T::object("Tree" + std::to_string(n++), base);
                        const float height = dice.uniform(3.0f, 4.5f);
                        tree.children.push_back(ScenePieces::post("Trunk", {0, 0, 0}, 0.5f, height, "bark", true));
                        const float crown = dice.uniform(4.0f, 6.0f);
                        tree.children.push_back(ScenePieces::box("Crown", {0.0f, height + crown * 0.4f, 0.0f},
                                                                 {crown, crown * 0.9f, crown}, "leaves", false));
                        block.children.push_back(std::move(tree));
                    }
                blocksRoot.children.push_back(std::move(block));
                continue;
            }
            const auto xs = cuts(lot.minX, lot.maxX, piecesAlong(lot.width(), dice), dice);
            const auto zs = cuts(lot.minZ, lot.maxZ, piecesAlong(lot.depth(), dice), dice);
            const float centrality =
                std::clamp(1.0f - glm::length(c - centre) / reach, 0.0f, 1.0f);
            int n = 0;
            for (std::size_t ix = 0; ix + 1 < xs.size(); ++ix)
                for (std::size_t iz = 0; iz + 1 < zs.size(); ++iz) {
                    if (dice.chance(0.06f)) continue;  // a yard
                    const float gap = dice.uniform(0.0f, 2.5f);
                    const float x0 = xs[ix] + gap, x1 = xs[ix + 1] - gap;
                    const float z0 = zs[iz] + gap, z1 = zs[iz + 1] - gap;
                    if (x1 - x0 < 6.0f || z1 - z0 < 6.0f) continue;
                    float tall = settings_.minHeight +
                                 (settings_.maxHeight - settings_.minHeight) * std::pow(centrality, 1.5f);
                    tall *= dice.uniform(0.55f, 1.15f);
                    if (dice.chance(0.1f)) tall *= 1.7f;  // the odd tower breaks the skyline
                    tall = std::min(tall, settings_.maxHeight * 1.2f);
                    const float height = std::max(2.0f, std::floor(tall / kStorey)) * kStorey;
                    block.children.push_back(ScenePieces::building(
                        "Building" + std::to_string(n++), {(x0 + x1) * 0.5f, g.kerbHeight, (z0 + z1) * 0.5f},
                        {x1 - x0, height, z1 - z0}, kFacades[static_cast<std::size_t>(dice.below(kFacades.size()))]));
                }
            if (std::find(vaned.begin(), vaned.end(), i) != vaned.end()) {
                ObjectData* tallest = nullptr;
                float top = 0.0f;
                for (ObjectData& o : block.children)
                    if (o.name.rfind("Building", 0) == 0 && o.position.y * 2.0f - g.kerbHeight > top)
                        tallest = &o, top = o.position.y * 2.0f - g.kerbHeight;
                if (tallest)
                    tallest->children.push_back(weatherVane({0.0f, tallest->position.y - g.kerbHeight, 0.0f},
                                                            roofs.uniform(0.0f, 360.0f), roofs.uniform(4.0f, 8.0f)));
            }
            blocksRoot.children.push_back(std::move(block));
        }
        root.children.push_back(std::move(blocksRoot));
    }

    if (settings_.harbour) {
        Dice dice(seed_, kHarbour);
        const Rect q = quay();
        const Rect w = water();
        ObjectData harbour = T::object("Harbour");
        const float deckBottom = kSeabed - 1.0f;
        ObjectData deck = ScenePieces::box("Quay", {q.centre().x, (g.kerbHeight + deckBottom) * 0.5f, q.centre().y},
                                           {q.width(), g.kerbHeight - deckBottom, q.depth()}, "concrete", true);
        deck.tag = "street";
        harbour.children.push_back(std::move(deck));
        // The last 3 m before the water are wet from the waves: ridden, they throw spray.
        harbour.children.push_back(patch("QuayEdge", {q.centre().x, q.minZ + 1.5f}, {q.width(), 3.0f},
                                         g.kerbHeight + 0.01f, "wet_concrete", "water"));
        // The jetty runs on from an inner avenue, so a rider who keeps straight on ends in the water.
        const int jettyAvenue = g.avenues > 2 ? 1 + dice.below(g.avenues - 2) : 0;
        const float jettyX = grid_.avenueX(jettyAvenue);
        const float jettyLength = std::min(60.0f, settings_.harbourLength * 0.5f);
        ObjectData jetty = ScenePieces::box("Jetty", {jettyX, g.kerbHeight - 0.5f, q.minZ - jettyLength * 0.5f},
                                            {10.0f, 1.0f, jettyLength}, "planks", true);
        jetty.tag = "street";
        harbour.children.push_back(std::move(jetty));
        for (int i = 0; i < 4; ++i) {
            const float z = q.minZ - jettyLength * (0.2f + 0.25f * static_cast<float>(i));
            for (float side : {-1.0f, 1.0f})
                harbour.children.push_back(ScenePieces::post(name2("Pile", i, side < 0 ? 0 : 1), {jettyX + side * 4.3f, kSeabed, z},
                                                0.6f, g.kerbHeight - 1.0f - kSeabed, "planks", true));
        }
        harbour.children.push_back(ScenePieces::box("Water", {w.centre().x, -settings_.waterDrop - 0.05f, w.centre().y},
                                       {w.width(), 0.1f, w.depth()}, "water", false));
        // The trigger reaches from the surface to the floor: a rider sinking in fades at once.
        const float top = -settings_.waterDrop;
        ObjectData volume = ScenePieces::volume("WaterVolume", {w.centre().x, (top + kSeabed) * 0.5f, w.centre().y},
                                                 {w.width(), top - kSeabed, w.depth()});
        volume.layer = ScenePieces::layer("Water");
        T::add(volume, "WaterTrigger");
        harbour.children.push_back(std::move(volume));
        harbour.children.push_back(ScenePieces::box("Seabed", {w.centre().x, kSeabed - 0.5f, w.centre().y},
                                       {w.width(), 1.0f, w.depth()}, "seabed", true));
        int n = 0;
        for (float x = q.minX + 10.0f; x < q.maxX - 5.0f; x += 20.0f) {
            if (std::abs(x - jettyX) < 8.0f) continue;
            harbour.children.push_back(ScenePieces::post("Bollard" + std::to_string(n++), {x, g.kerbHeight, q.minZ + 0.8f}, 0.4f,
                                            0.6f, "iron", true));
        }
        // Containers stacked at the west end of the quay, barrels beside them.
        const float cx = q.minX + kMargin + 12.0f, cz = q.centre().y;
        n = 0;
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 2; ++row) {
                const int levels = 1 + dice.below(2);
                for (int l = 0; l < levels; ++l) {
                    harbour.children.push_back(ScenePieces::box(
                        "Container" + std::to_string(n++),
                        {cx + static_cast<float>(col) * 13.0f, g.kerbHeight + 1.3f + 2.6f * static_cast<float>(l),
                         cz + static_cast<float>(row) * 2.6f - 1.3f},
                        {12.2f, 2.6f, 2.45f}, kContainers[static_cast<std::size_t>(dice.below(kContainers.size()))],
                        true));
                }
            }
        for (int i = 0; i < 5; ++i)
            harbour.children.push_back(barrel("Barrel" + std::to_string(i),
                                 {cx + 30.0f + static_cast<float>(i % 3) * 0.8f, g.kerbHeight,
                                  cz + static_cast<float>(i / 3) * 0.8f}));
        root.children.push_back(std::move(harbour));
    }

    // A lamp at one corner of every junction, the corner turning round the grid.
    {
        ObjectData lamps = T::object("Lamps");
        const std::array<glm::vec2, 4> corners{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
        int n = 0;
        for (int s = 0; s < g.streets; ++s)
            for (int a = 0; a < g.avenues; ++a) {
                for (int k = 0; k < 4; ++k) {
                    const glm::vec2 corner = corners[static_cast<std::size_t>((a + s + k) % 4)];
                    const glm::vec3 j = grid_.junction(a, s);
                    const glm::vec2 pt{j.x + corner.x * (h + 0.6f), j.z + corner.y * (h + 0.6f)};
                    if (!onLand(pt)) continue;
                    ObjectData lamp = T::object("Lamp" + std::to_string(n++), {pt.x, g.kerbHeight, pt.y});
                    lamp.rotation = {0.0f, yawOf({-corner.x, 0.0f, -corner.y}), 0.0f};
                    lamp.children.push_back(ScenePieces::post("Pole", {0, 0, 0}, 0.22f, 7.0f, "iron", true));
                    lamp.children.push_back(
                        ScenePieces::box("Head", {0.0f, 7.0f, 0.9f}, {0.45f, 0.18f, 1.6f}, "lamp", false));
                    lamps.children.push_back(std::move(lamp));
                    break;
                }
            }
        root.children.push_back(std::move(lamps));
    }

    // Roadworks: an island on the centreline, cones at its two points and down both its sides,
    // barrels in its middle. Traffic keeps 4.5-5 m either side of the centreline and has no way to
    // leave its line round an obstacle, so nothing stands in a lane: the island is narrow enough
    // that both directions pass it with their rays clear, and the rider (2-3.5 m out) too.
    {
        Dice dice(seed_, kProps);
        ObjectData props = T::object("Props");
        int cones = 0, barrels = 0;
        for (int k : p.roadworkSegments) {
            const auto& s = segments[static_cast<std::size_t>(k)];
            const glm::vec3 f = directionOf(s);
            const glm::vec3 r = rightOf(f);
            const glm::vec3 mid = (s.from + s.to) * 0.5f + f * dice.uniform(-8.0f, 8.0f);
            for (float along : {-kWorksHalfLength, kWorksHalfLength})
                props.children.push_back(cone("Cone" + std::to_string(cones++), mid + f * along));
            for (float along : {-6.0f, -2.0f, 2.0f, 6.0f})
                for (float side : {-1.0f, 1.0f})
                    props.children.push_back(
                        cone("Cone" + std::to_string(cones++), mid + f * along + r * (side * kWorksHalfWidth)));
            for (float along : {-2.5f, 2.5f})
                props.children.push_back(barrel("Barrel" + std::to_string(barrels++), mid + f * along));
        }
        root.children.push_back(std::move(props));
    }

    {
        const Rect w = settings_.harbour ? water() : Rect{};
        const float south = settings_.harbour ? w.minZ : land.minZ;
        const float north = land.maxZ;
        const float y = kWallHeight * 0.5f - 2.0f;
        ObjectData bounds = T::object("Bounds");
        bounds.children.push_back(ScenePieces::wall("North", {land.centre().x, y, north + 1.0f}, {land.width() + 4.0f, kWallHeight, 2.0f}));
        bounds.children.push_back(ScenePieces::wall("South", {land.centre().x, y, south - 1.0f}, {land.width() + 4.0f, kWallHeight, 2.0f}));
        bounds.children.push_back(ScenePieces::wall("West", {land.minX - 1.0f, y, (north + south) * 0.5f}, {2.0f, kWallHeight, north - south}));
        bounds.children.push_back(ScenePieces::wall("East", {land.maxX + 1.0f, y, (north + south) * 0.5f}, {2.0f, kWallHeight, north - south}));
        root.children.push_back(std::move(bounds));
    }

    {
        ObjectData spawnRoot = T::object("SpawnPoints");
        const auto poses = spawns();
        for (std::size_t i = 0; i < poses.size(); ++i) {
            ObjectData s = T::object("Spawn" + std::to_string(i), poses[i].position - settings_.origin);
            s.rotation = {0.0f, poses[i].yaw, 0.0f};
            spawnRoot.children.push_back(std::move(s));
        }
        root.children.push_back(std::move(spawnRoot));
    }
    return root;
}

}  // namespace rideout
