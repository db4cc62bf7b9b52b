/*
 * Turns a fixed table of recipes into named materials that can be shared. A request goes to a
 * NamedAssets store, whose factory looks the name up in the table, fetches the texture from
 * ProceduralTextures if the recipe has one, and fills in a Material. The list of names is drawn
 * from the same table, so the two cannot drift apart.
 */
#include "content/ProceduralMaterials.hpp"

#include <map>

#include "content/ProceduralTextures.hpp"
#include "platform/core/NamedAssets.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

// One row of the table. A row that stops after the colour is lit and has no emission, thanks to
// the defaults below.
struct Recipe {
    const char* name;
    // A name for ProceduralTextures, a separate set from the material names: "ground" uses
    // "grass", and the material "lamp_red" uses no texture although a texture has that name.
    const char* texture;  // nullptr: the colour alone
    glm::vec4 colour;
    bool lit = true;
    glm::vec3 emission{0.0f};
};

const std::vector<Recipe>& recipes() {
    // Rows may share a texture and differ in colour alone, as pavement, concrete and wet_concrete
    // do. Their order is the order names() reports.
    static const std::vector<Recipe> list{
        {"road", "road", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"asphalt", "asphalt", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"pavement", "concrete", {0.86f, 0.85f, 0.82f, 1.0f}},
        {"concrete", "concrete", {0.75f, 0.74f, 0.72f, 1.0f}},
        {"ground", "grass", {0.78f, 0.80f, 0.66f, 1.0f}},
        {"grass", "grass", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"dirt", "dirt", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"sand", "sand", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"wet_concrete", "concrete", {0.46f, 0.48f, 0.52f, 1.0f}},
        {"facade_sand", "windows", {0.92f, 0.85f, 0.70f, 1.0f}},
        {"facade_slate", "windows", {0.70f, 0.75f, 0.82f, 1.0f}},
        {"facade_brick", "windows", {0.85f, 0.58f, 0.48f, 1.0f}},
        {"facade_white", "windows", {0.97f, 0.96f, 0.93f, 1.0f}},
        {"facade_sage", "windows", {0.70f, 0.78f, 0.68f, 1.0f}},
        {"facade_lilac", "windows", {0.80f, 0.76f, 0.88f, 1.0f}},
        {"water", nullptr, {0.14f, 0.34f, 0.48f, 1.0f}},
        {"seabed", nullptr, {0.22f, 0.24f, 0.20f, 1.0f}},
        {"planks", nullptr, {0.52f, 0.40f, 0.28f, 1.0f}},
        {"iron", nullptr, {0.20f, 0.21f, 0.23f, 1.0f}},
        {"bark", nullptr, {0.36f, 0.26f, 0.16f, 1.0f}},
        {"leaves", nullptr, {0.28f, 0.50f, 0.22f, 1.0f}},
        {"cone", nullptr, {1.0f, 0.45f, 0.05f, 1.0f}},
        {"barrel", nullptr, {0.80f, 0.16f, 0.10f, 1.0f}},
        {"container_red", nullptr, {0.70f, 0.20f, 0.15f, 1.0f}},
        {"container_blue", nullptr, {0.16f, 0.35f, 0.65f, 1.0f}},
        {"container_green", nullptr, {0.20f, 0.52f, 0.30f, 1.0f}},
        {"container_yellow", nullptr, {0.88f, 0.62f, 0.15f, 1.0f}},
        {"lamp", nullptr, {1.0f, 0.95f, 0.80f, 1.0f}, false},
        {"white", nullptr, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"paint_red", nullptr, {0.68f, 0.08f, 0.07f, 1.0f}},
        {"paint_silver", nullptr, {0.66f, 0.69f, 0.72f, 1.0f}},
        {"paint_yellow", nullptr, {0.95f, 0.74f, 0.08f, 1.0f}},
        {"paint_navy", nullptr, {0.10f, 0.14f, 0.32f, 1.0f}},
        {"glass", nullptr, {0.16f, 0.20f, 0.25f, 1.0f}},
        {"tyre", nullptr, {0.07f, 0.07f, 0.08f, 1.0f}},
        {"lamp_red", nullptr, {0.95f, 0.10f, 0.08f, 1.0f}, false},
        {"lamp_blue", nullptr, {0.15f, 0.30f, 1.0f, 1.0f}, false},
    };
    return list;
}

NamedAssets<Material>& materials() {
    static NamedAssets<Material> assets([](const std::string& name) -> std::shared_ptr<Material> {
        for (const auto& r : recipes()) {
            // The first row with the name wins, so a second row of the same name would never be
            // reached.
            if (name != r.name) continue;
            auto material = std::make_shared<Material>(name, r.colour);
            // Without a texture name mainTexture keeps Material's own default.
            if (r.texture) material->mainTexture = ProceduralTextures::make(r.texture);
            material->lit = r.lit;
            material->emission = r.emission;
            return material;
        }
        return nullptr;
    });
    return assets;
}

}  // namespace

const std::vector<std::string>& ProceduralMaterials::names() {
    // Built once, on the first call, and copied out of the table as strings.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const auto& r : recipes()) out.emplace_back(r.name);
        return out;
    }();
    return list;
}

std::shared_ptr<Material> ProceduralMaterials::make(const std::string& name) { return materials().get(name); }

void ProceduralMaterials::install() { materials().provideAs(Material::kAssetKind); }

// Touches the materials alone; the textures they use have a clearCache of their own.
void ProceduralMaterials::clearCache() { materials().clear(); }

}  // namespace rideout
