/*
 * Draws one map of a scene from above into an RGBA picture and writes such a picture as a PNG.
 * Rendering first finds the map's root, then measures the extent of its streets and water, which
 * fixes the scale and the canvas size. After that it paints in layers, each over the last:
 * scenery, lanes, junctions, nodes, parked spots and traffic lights, so the order of the loops
 * decides what stays visible. Positions come from the lane graph in world metres, and the canvas
 * alone turns them into pixels. Failures return no value and leave a reason in the error text.
 */
#include "tools/level/NetworkRender.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>


#include "tools/level/LaneGraph.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {
namespace {

using T = TreeEdit;
using Colour = glm::vec4;

// Channels run from 0 to 1; the canvas scales them to bytes when it writes a pixel.
const Colour kGround{0.62f, 0.70f, 0.52f, 1.0f};
const Colour kWater{0.35f, 0.55f, 0.75f, 1.0f};
const Colour kPavement{0.82f, 0.81f, 0.78f, 1.0f};
const Colour kBuilding{0.58f, 0.55f, 0.52f, 1.0f};
const Colour kRoad{0.30f, 0.30f, 0.32f, 1.0f};
const Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Colour kGreen{0.0f, 0.85f, 0.0f, 1.0f};
const Colour kYellow{1.0f, 0.92f, 0.0f, 1.0f};
const Colour kBlue{0.1f, 0.3f, 1.0f, 1.0f};
const Colour kCyan{0.0f, 0.9f, 0.9f, 1.0f};
const Colour kBlack{0.0f, 0.0f, 0.0f, 1.0f};

using Placed = LaneGraph::Entry;

// "mesh:road 14x284" → {14, 284}; "mesh:box 4x1x2" → {4, 1, 2}.
std::vector<float> meshSize(const ObjectData& o, std::string& kind) {
    // Gives an empty list for anything but "mesh:", a kind, a space and sizes. Callers take the
    // first number as width and the last as depth, so a box 4x1x2 covers 4 by 2 metres and its
    // height of 1 is skipped.
    const ComponentData* r = T::component(o, "MeshRenderer");
    const Value* m = r ? T::field(*r, "mesh") : nullptr;
    if (!m || m->kind != Value::Kind::String || m->text.rfind("mesh:", 0) != 0) return {};
    const std::string name = m->text.substr(5);
    const auto space = name.find(' ');
    if (space == std::string::npos) return {};
    kind = name.substr(0, space);
    std::vector<float> out;
    std::string rest = name.substr(space + 1);
    while (!rest.empty()) {
        const auto x = rest.find('x');
        // Text that is not a number reads as 0, which passes the check below and gives a side
        // without length.
        const float v = std::strtof(rest.substr(0, x).c_str(), nullptr);
        if (!std::isfinite(v) || v < 0.0f || v > 1e5f) return {};  // no sane mesh: not drawn
        out.push_back(v);
        if (x == std::string::npos) break;
        rest = rest.substr(x + 1);
    }
    return out;
}

// Pixel buffer with the largest z on its top row, so z grows upwards in the picture while y grows
// downwards. Shapes other than the quad take pixel coordinates, which callers get from pixel().
class Canvas {
public:
    // Sizes are rounded up so the last part of a metre still has a pixel: 100.3 m at 4 pixels a
    // metre gives 402. The buffer's size uses width_ and height_, so those must stay declared
    // before rgba_.
    Canvas(float minX, float maxX, float minZ, float maxZ, float scale)
        : minX_(minX), maxZ_(maxZ), scale_(scale),
          width_(static_cast<int>(std::ceil((maxX - minX) * scale))),
          height_(static_cast<int>(std::ceil((maxZ - minZ) * scale))),
          rgba_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u, 255) {}

    // With minX -10, maxZ 50 and scale 4, the world point x 0, z 40 lands on pixel (40, 40).
    glm::vec2 pixel(const glm::vec3& world) const { return {(world.x - minX_) * scale_, (maxZ_ - world.z) * scale_}; }
    float scale() const { return scale_; }

    void fill(const Colour& c) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) put(x, y, c);
    }

    // A convex quadrilateral given in world space.
    void quad(const std::array<glm::vec3, 4>& corners, const Colour& c) {
        std::array<glm::vec2, 4> p;
        for (int i = 0; i < 4; ++i) p[static_cast<std::size_t>(i)] = pixel(corners[static_cast<std::size_t>(i)]);
        // Bounding box of the corners, so only pixels near the shape are tested.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const auto& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        // Held to the picture before they become pixel numbers: a far-off object draws nothing.
        x0 = std::clamp(x0, -1.0f, static_cast<float>(width_)), x1 = std::clamp(x1, -1.0f, static_cast<float>(width_));
        // A box wholly to the left ends with both x at -1 and one to the right with both at the
        // width, so the loops below have no pixel to visit.
        y0 = std::clamp(y0, -1.0f, static_cast<float>(height_)), y1 = std::clamp(y1, -1.0f, static_cast<float>(height_));
        for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(height_ - 1, static_cast<int>(y1)); ++y)
            for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(width_ - 1, static_cast<int>(x1)); ++x) {
                // Tests the middle of the pixel, not its corner.
                const glm::vec2 s{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                bool pos = false, neg = false;
                for (int i = 0; i < 4; ++i) {
                    const glm::vec2 a = p[static_cast<std::size_t>(i)], b = p[static_cast<std::size_t>((i + 1) % 4)];
                    // The sign tells on which side of the edge a to b the sample lies. Inside a
                    // convex shape all four signs agree, whichever way round the corners run; a
                    // sample exactly on an edge gives zero and counts as inside.
                    const float cross = (b.x - a.x) * (s.y - a.y) - (b.y - a.y) * (s.x - a.x);
                    pos = pos || cross > 0.0f;
                    neg = neg || cross < 0.0f;
                }
                if (!(pos && neg)) put(x, y, c);
            }
    }

    void disc(glm::vec2 centre, float radius, const Colour& c) {
        // The casts cut off fractions, so the box is one pixel wider on each side; put() drops
        // what falls outside the picture.
        for (int y = static_cast<int>(centre.y - radius) - 1; y <= static_cast<int>(centre.y + radius) + 1; ++y)
            for (int x = static_cast<int>(centre.x - radius) - 1; x <= static_cast<int>(centre.x + radius) + 1; ++x) {
                const glm::vec2 d = glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - centre;
                if (glm::dot(d, d) <= radius * radius) put(x, y, c);
            }
    }

    // The thickness is split evenly inside and outside the radius. The two spare pixels cover the
    // widths used here, 1.5 and 2; a much thicker ring would be cut off at its box.
    void ring(glm::vec2 centre, float radius, float thickness, const Colour& c) {
        for (int y = static_cast<int>(centre.y - radius) - 2; y <= static_cast<int>(centre.y + radius) + 2; ++y)
            for (int x = static_cast<int>(centre.x - radius) - 2; x <= static_cast<int>(centre.x + radius) + 2; ++x) {
                const float d = glm::length(glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - centre);
                if (std::abs(d - radius) <= thickness * 0.5f) put(x, y, c);
            }
    }

    void line(glm::vec2 a, glm::vec2 b, float thickness, const Colour& c) {
        const float length = glm::length(b - a);
        // Two discs per pixel of length leave no gaps. At least one step keeps the division below
        // from dividing by zero when both ends coincide.
        const int steps = std::max(1, static_cast<int>(length * 2.0f));
        for (int i = 0; i <= steps; ++i) disc(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)), thickness * 0.5f, c);
    }

    void square(glm::vec2 centre, float edge, const Colour& c) {
        // The side is always odd, 2h + 1 pixels: an edge of 6 gives h = 3 and 7 pixels.
        const int h = std::max(1, static_cast<int>(std::round(edge * 0.5f)));
        for (int y = static_cast<int>(centre.y) - h; y <= static_cast<int>(centre.y) + h; ++y)
            for (int x = static_cast<int>(centre.x) - h; x <= static_cast<int>(centre.x) + h; ++x) put(x, y, c);
    }

    // Moves the pixels out instead of copying them, so it can only be called on a canvas that is
    // being given up.
    NetworkRender::Picture picture() && { return {width_, height_, std::move(rgba_), minX_, maxZ_, scale_}; }

private:
    void put(int x, int y, const Colour& c) {
        // Lets the shapes above run past the border without checking each pixel themselves.
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u];
        // Blends over what is there: white at alpha 0.6 over a channel of 100 gives 153 + 40,
        // about 193. The picture itself stays opaque.
        const float a = c.a;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(std::clamp(c[i] * a * 255.0f + static_cast<float>(p[i]) * (1.0f - a), 0.0f, 255.0f));
        p[3] = 255;
    }

    float minX_, maxZ_, scale_;
    int width_, height_;
    std::vector<std::uint8_t> rgba_;
};

// Corners go round the rectangle in order, as quad() needs to form its edges, and pass through the
// world matrix, so a turned or scaled object is drawn turned or scaled.
std::array<glm::vec3, 4> footprint(const Placed& p, float width, float depth) {
    std::array<glm::vec3, 4> out;
    const float hx = width * 0.5f, hz = depth * 0.5f;
    const std::array<glm::vec2, 4> local{{{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}}};
    for (std::size_t i = 0; i < 4; ++i) out[i] = glm::vec3(p.world * glm::vec4(local[i].x, 0.0f, local[i].y, 1.0f));
    return out;
}

// Needs at least three numbers; a fourth is ignored and the colour is opaque.
Colour colourOf(const Value* v, const Colour& fallback) {
    const auto n = v ? v->asNumbers() : std::nullopt;
    if (!n || n->size() < 3) return fallback;
    return {static_cast<float>((*n)[0]), static_cast<float>((*n)[1]), static_cast<float>((*n)[2]), 1.0f};
}

// A missing field, or one that is not a Bool, counts as false.
bool flagOf(const ComponentData& c, const char* name) {
    const Value* v = T::field(c, name);
    return v && v->kind == Value::Kind::Bool && v->boolean;
}

}  // namespace

std::optional<NetworkRender::Picture> NetworkRender::render(const std::vector<ObjectData>& roots, int map, std::string& error) {
    // The map's root, from the ride manager's list.
    std::string mapRoot;
    // Only root objects are searched, and if several list maps, the last one decides.
    for (const auto& r : roots)
        if (const ComponentData* gm = T::component(r, "GameManager"))
            if (const Value* maps = T::field(*gm, "maps"); maps && maps->kind == Value::Kind::Array) {
                if (map < 0 || map >= static_cast<int>(maps->items.size())) {
                    error = "--map " + std::to_string(map) + ": the scene has " + std::to_string(maps->items.size()) +
                            " maps, 0 to " + std::to_string(static_cast<int>(maps->items.size()) - 1);
                    return std::nullopt;
                }
                mapRoot = LaneGraph::reference(&maps->items[static_cast<std::size_t>(map)]);
            }
    if (mapRoot.empty()) {
        error = "no GameManager in the scene lists its maps";
        return std::nullopt;
    }
    const LaneGraph graph(roots);
    const auto& all = graph.objects();
    // The slash after the root keeps "Map1" from also matching "Map10"; the root object itself is
    // not part of the map.
    auto inMap = [&](const Placed& p) { return p.path.rfind(mapRoot + "/", 0) == 0; };

    // The picture spans the map's riding surfaces and its water.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const auto& p : all) {
        if (!inMap(p) || p.data->name == "Ground") continue;
        std::string kind;
        const auto size = meshSize(*p.data, kind);
        // Streets are known by their tag but water by its name; an object without two sizes has no
        // footprint to measure.
        if (size.size() < 2 || (p.data->tag != "street" && p.data->name != "Water")) continue;
        for (const auto& c : footprint(p, size[0], size.back()))
            minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minZ = std::min(minZ, c.z), maxZ = std::max(maxZ, c.z);
    }
    // The bounds start crossed, so they are still crossed when no object widened them.
    if (minX > maxX) {
        error = mapRoot + ": the map has no streets to draw";
        return std::nullopt;
    }
    // Must come before the canvas, whose size in pixels is cast to int from these spans.
    if (!std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ) || std::max(maxX - minX, maxZ - minZ) > 1e5f) {
        error = mapRoot + ": the map's streets stretch over more than 100 km";
        return std::nullopt;
    }
    const float margin = 10.0f;
    minX -= margin, maxX += margin, minZ -= margin, maxZ += margin;
    // Four pixels a metre for maps up to 400 m with the margin, then fewer so the longer side
    // stays near 1600: a 1000 m map gets 1.6.
    const float scale = std::min(4.0f, 1600.0f / std::max(maxX - minX, maxZ - minZ));
    Canvas canvas(minX, maxX, minZ, maxZ, scale);
    canvas.fill(kGround);
    // Keeps far-off positions away from the shapes, which cast their centre to int and loop around
    // it. A NaN coordinate fails these comparisons as well.
    auto inside = [&](const glm::vec3& w) { return w.x >= minX && w.x <= maxX && w.z >= minZ && w.z <= maxZ; };

    // Scenery: water under the quay, then pavements, buildings and roads.
    for (int pass = 0; pass < 4; ++pass)
        for (const auto& p : all) {
            if (!inMap(p)) continue;
            std::string kind;
            const auto size = meshSize(*p.data, kind);
            if (size.size() < 2) continue;
            // Each pass scans all objects for one layer, so what covers what does not depend on
            // their order in the scene.
            const bool water = p.data->name == "Water";
            const bool road = kind == "road";
            const bool building = kind == "building";
            const bool pavement = p.data->tag == "street" && !road && p.data->name != "Ground";
            if ((pass == 0 && water) || (pass == 1 && pavement) || (pass == 2 && building) || (pass == 3 && road))
                canvas.quad(footprint(p, size[0], size.back()), water ? kWater : road ? kRoad : building ? kBuilding : kPavement);
        }

    const float px = scale;  // pixels a metre
    auto at = [&](const std::string& path) { return graph.entry(path); };
    // Traffic objects live under their own root, not under the map's, so their position decides
    // whether they belong in this picture.
    auto traffic = [&](const Placed& p) { return p.path.rfind("/AIContoller/", 0) == 0 && inside(p.position()); };

    // Lanes, with a thin line from each end to its junction.
    for (const auto& p : all) {
        const ComponentData* lane = T::component(*p.data, "VehiclePath");
        if (!lane || !traffic(p)) continue;
        const Colour colour = colourOf(T::field(*lane, "pathColor"), {1.0f, 0.5f, 0.0f, 1.0f});
        const auto& kids = p.data->children;
        // Written as i + 1 < size because size - 1 would wrap round for a lane without nodes.
        for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
            const Placed* a = at(p.path + "/" + kids[i].name);
            const Placed* b = at(p.path + "/" + kids[i + 1].name);
            // Lanes are 0.8 m wide but at least 2 pixels, so they still show on large maps.
            if (a && b && inside(a->position()) && inside(b->position())) canvas.line(canvas.pixel(a->position()), canvas.pixel(b->position()), std::max(2.0f, px * 0.8f), colour);
        }
        for (const auto& k : kids)
            if (const ComponentData* way = T::component(k, "VehicleWay"))
                for (const char* field : {"way_next", "way_before"}) {
                    const std::string to = LaneGraph::reference(T::field(*way, field));
                    const Placed* node = at(p.path + "/" + k.name);
                    // Only links that name a junction are drawn here; links between nodes are the
                    // lane line above.
                    const Placed* j = graph.isJunction(to) ? at(to) : nullptr;
                    if (node && j && inside(node->position()) && inside(j->position())) canvas.line(canvas.pixel(node->position()), canvas.pixel(j->position()), 1.0f, {1, 1, 1, 0.6f});
                }
    }
    // Junctions and their exits.
    for (const auto& p : all) {
        const ComponentData* j = T::component(*p.data, "VehicleWays");
        if (!j || !traffic(p)) continue;
        // Its arrival radius, as the editor shows it for a selected junction.
        const Value* radius = T::field(*j, "stopDistance");
        // Without a number the radius is 4 m, which is 16 pixels at full scale. The clamp to 200 m
        // also bounds the area the ring has to scan.
        const double metres = radius && radius->kind == Value::Kind::Number ? radius->number : 4.0;
        canvas.ring(canvas.pixel(p.position()), static_cast<float>(std::clamp(metres, 0.0, 200.0)) * px, 1.5f,
                    {0.5f, 1.0f, 0.5f, 0.8f});
        const Value* s = T::field(*j, "size");
        const double size = s && s->kind == Value::Kind::Number ? std::clamp(s->number, 0.0, 50.0) : 1.0;
        // At least 6 pixels, so a 1 m junction, 4 pixels at full scale, stays visible. The black
        // square drawn first is 2 larger and leaves a one-pixel outline.
        const float edge = std::max(6.0f, static_cast<float>(size) * px);
        canvas.square(canvas.pixel(p.position()), edge + 2.0f, kBlack);
        canvas.square(canvas.pixel(p.position()), edge, kYellow);
        // Exit fields count from 1: "way1", "way2" and so on; one whose node is not found is
        // passed over.
        for (int k = 1; k <= LaneGraph::waysOf(*j); ++k)
            if (const Placed* e = at(LaneGraph::reference(T::field(*j, "way" + std::to_string(k)))))
                canvas.ring(canvas.pixel(e->position()), std::max(4.0f, px * 1.0f), 2.0f, kBlue);
    }
    // Nodes, coloured as the editor draws them.
    for (const auto& p : all) {
        const ComponentData* way = T::component(*p.data, "VehicleWay");
        if (!way || !traffic(p)) continue;
        const std::string next = LaneGraph::reference(T::field(*way, "way_next"));
        const std::string before = LaneGraph::reference(T::field(*way, "way_before"));
        Colour c = kYellow;
        // Red is tested first, so a stop node beside a junction is red, not green. A node with
        // both links set and one of them to a junction is green; a node between two others stays
        // yellow.
        if (flagOf(*way, "stop") || next.empty() || before.empty()) c = kRed;
        else if (graph.isJunction(next) || graph.isJunction(before)) c = kGreen;
        canvas.square(canvas.pixel(p.position()), std::max(4.0f, px * 0.5f) + 2.0f, kBlack);
        canvas.square(canvas.pixel(p.position()), std::max(4.0f, px * 0.5f), c);
    }
    // Parked-car spots: where the car stands and which way it faces.
    for (const auto& p : all) {
        if (!T::component(*p.data, "VehicleParked") || !traffic(p)) continue;
        // A point 2.5 m along the object's own z axis, taken through its world matrix, so the line
        // turns with the object.
        const glm::vec3 ahead = glm::vec3(p.world * glm::vec4(0.0f, 0.0f, 2.5f, 1.0f));
        canvas.line(canvas.pixel(p.position()), canvas.pixel(ahead), 2.0f, kCyan);
        canvas.disc(canvas.pixel(p.position()), std::max(3.0f, px * 0.5f), kCyan);
    }
    // Traffic lights, in the colour their node shows now.
    for (const auto& p : all) {
        const ComponentData* light = T::component(*p.data, "TrafficLight");
        if (!light || !traffic(p)) continue;
        // The light holds no colour itself; it is read from the stop flag of the node it names.
        // Without such a node, or without a VehicleWay on it, the light is drawn green.
        const ObjectData* node = graph.find(LaneGraph::reference(T::field(*light, "Way")));
        const ComponentData* way = node ? T::component(*node, "VehicleWay") : nullptr;
        canvas.disc(canvas.pixel(p.position()), std::max(4.0f, px * 0.7f) + 1.0f, kBlack);
        canvas.disc(canvas.pixel(p.position()), std::max(4.0f, px * 0.7f), way && flagOf(*way, "stop") ? kRed : kGreen);
    }
    return std::move(canvas).picture();
}

// Passes four bytes a pixel and rows of width * 4 bytes without padding, which is how the canvas
// lays them out. A zero result from the library becomes the error text.
bool NetworkRender::writePng(const Picture& picture, const std::string& path, std::string& error) {
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace rideout
