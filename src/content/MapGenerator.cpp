/*
 * Generates the game scene's text from a seed and proves that it loads. generate calls roots,
 * which assembles the fixed objects and two cities and lets mergeUi lay an optional UI file over
 * them. It then trims unregistered components, drops references to absent car templates, writes
 * the JSON and builds it in a scratch engine. Failures come back as an empty result with a message
 * in error, while dropped items are only noted in omissions_, which each generate call clears
 * first.
 */
#include "content/MapGenerator.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"
#include "content/ProceduralMaterials.hpp"
#include "content/ProceduralMeshes.hpp"
#include "content/ProceduralTextures.hpp"
#include "content/SceneLoader.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace fs = std::filesystem;

namespace {

using Json = MapGenerator::Json;

// The two maps draw from unrelated streams of the one seed.
constexpr std::uint32_t kSecondMapSalt = 0x9e3779b9u;

Json paths(const std::vector<std::string>& list) {
    Json out = Json::array();
    for (const auto& p : list) out.push_back(p);
    return out;
}

// Field values from the UI part go over the generated ones; records merge key by key.
void mergeFields(Json& into, const Json& from) {
    // Only records present on both sides merge: {"a": {"x": 1, "y": 2}} with {"a": {"y": 3}} keeps
    // x and sets y to 3. Arrays are replaced whole, so a part that changes one spawn point has to
    // give the full list.
    for (const auto& [key, value] : from.items()) {
        if (value.is_object() && into.contains(key) && into[key].is_object())
            mergeFields(into[key], value);
        else
            into[key] = value;
    }
}

// Reverses DraftObject::toJson, with the same defaults for missing keys. It reads types and vector
// elements without checking them, so mergeUi runs the reader's shape check first.
DraftObject fromJson(const Json& j) {
    DraftObject o(j.value("name", std::string()));
    o.tag = j.value("tag", std::string("Untagged"));
    o.layer = j.value("layer", 0);
    o.active = j.value("active", true);
    auto vec = [&](const char* key, glm::vec3 fallback) {
        if (!j.contains(key)) return fallback;
        const auto& a = j[key];
        return glm::vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
    };
    o.position = vec("position", glm::vec3(0.0f));
    o.rotation = vec("rotation", glm::vec3(0.0f));
    o.scale = vec("scale", glm::vec3(1.0f));
    if (j.contains("components"))
        for (const auto& c : j["components"]) {
            Json fields = c.contains("fields") ? c["fields"] : Json::object();
            o.add(c["type"].get<std::string>(), std::move(fields));
            // add appends, so the last component is the one just made.
            o.components.back().enabled = c.value("enabled", true);
        }
    if (j.contains("children"))
        for (const auto& c : j["children"]) o.adopt(fromJson(c));
    return o;
}

// Resolves an absolute path such as "/FirstMap/Streets": the first name picks a root, the rest
// goes to DraftObject::find. A path without the leading slash, or "/" alone, gives null. The
// pointer holds only until roots grows.
DraftObject* findPath(std::vector<DraftObject>& roots, const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return nullptr;
    const std::string rest = path.substr(1);
    const auto slash = rest.find('/');
    const std::string head = rest.substr(0, slash);
    for (auto& r : roots)
        if (r.name == head) return slash == std::string::npos ? &r : r.find(rest.substr(slash + 1));
    return nullptr;
}

}  // namespace

MapGenerator::MapGenerator(std::uint32_t seed, std::string contentDir)
    : seed_(seed), contentDir_(std::move(contentDir)) {}

CityBuilder::Settings MapGenerator::firstMapSettings() {
    CityBuilder::Settings s;
    s.rootName = "FirstMap";
    // MenuPictures paints its picture ui_map0 with the same 5 avenues and 4 streets written out
    // there, so a new grid here needs a new picture too.
    s.grid.avenues = 5;
    s.grid.streets = 4;
    s.grid.pitch = 90.0f;
    s.harbour = true;
    s.roadworks = 3;
    return s;
}

CityBuilder::Settings MapGenerator::secondMapSettings() {
    CityBuilder::Settings s;
    s.rootName = "SecondMap";
    s.origin = {2000.0f, 0.0f, 0.0f};
    // These counts are repeated in MenuPictures as well, for ui_map1.
    s.grid.avenues = 3;
    s.grid.streets = 3;
    s.grid.pitch = 80.0f;
    s.grid.edgeDepth = 34.0f;
    s.harbour = false;
    s.minHeight = 6.0f;
    s.maxHeight = 22.0f;
    s.roadworks = 1;
    s.active = false;
    return s;
}

// The order of the push_back calls is the order of the objects in the file. Both builders are made
// up front because the camera needs the first map's spawns and the game manager needs the root
// names and spawn paths of both.
std::optional<std::vector<DraftObject>> MapGenerator::roots(std::string& error) {
    const CityBuilder first(firstMapSettings(), seed_);
    const CityBuilder second(secondMapSettings(), seed_ ^ kSecondMapSalt);
    std::vector<DraftObject> roots;

    {
        DraftObject canvas("CanvasCotroller");
        canvas.add("CanvasController");
        // Keys and the gamepad press the same controls as the on-screen buttons.
        canvas.add("KeyboardControls");
        roots.push_back(std::move(canvas));
    }
    {
        // Where the chase camera starts, until it finds the motorcycle: behind the first spawn.
        const auto spawn = first.spawns().front();
        const float yaw = glm::radians(spawn.yaw);
        // At yaw 0 this is (0, 2.5, -6), and at yaw 90 about (-6, 2.5, 0): six metres behind the
        // spawn's heading and 2.5 above it.
        const glm::vec3 back{-std::sin(yaw) * 6.0f, 2.5f, -std::cos(yaw) * 6.0f};
        DraftObject camera("MainCamera");
        camera.tagged("MainCamera").at(spawn.position + back).turned({12.0f, spawn.yaw, 0.0f});
        camera.add("Camera", Json{{"fieldOfView", 60}, {"nearClip", 0.3}, {"farClip", 1200}});
        camera.add("BikeCamera");
        roots.push_back(std::move(camera));
    }
    {
        DraftObject sun("Sun");
        sun.turned({50.0f, -35.0f, 0.0f});
        sun.add("Light", Json{{"kind", "Directional"}, {"intensity", 1.0}, {"colour", DraftObject::colour({1.0f, 0.96f, 0.88f, 1.0f})}});
        roots.push_back(std::move(sun));
    }
    {
        DraftObject marks("Skidmarks");
        marks.add("MeshRenderer");  // drawn from the mesh and material the marks fill in
        marks.add("Skidmarks");
        roots.push_back(std::move(marks));
    }
    // A bare root with a name and no components.
    roots.emplace_back("AIContoller");
    roots.push_back(first.build());
    roots.push_back(second.build());
    // Last of the generated roots, so everything it looks up at creation has woken before it.
    {
        DraftObject gm("GameManager");
        Json cars = Json::array();
        // These are references by name only; generate later removes those whose template the
        // loader does not have.
        for (int i = 0; i < kCarTemplates; ++i) cars.push_back("template:Motorbike" + std::to_string(i));
        gm.add("GameManager",
               Json{{"firstMap", Json{{"firstMapRoot", "/" + first.settings().rootName},
                                      {"spawnPoints", paths(first.spawnPointPaths())}}},
                    {"secondMap", Json{{"secondMapRoot", "/" + second.settings().rootName},
                                       {"spawnPoints", paths(second.spawnPointPaths())}}},
                    {"maps", Json::array({"/" + first.settings().rootName, "/" + second.settings().rootName})},
                    {"carTemplates", std::move(cars)},
                    {"canvasController", "/CanvasCotroller"}});
        roots.push_back(std::move(gm));
    }

    // The merge comes after every generated root exists, so the UI part can set fields on any of
    // them, the game manager included. Roots it adds follow the game manager.
    if (!mergeUi(roots, error)) return std::nullopt;
    return roots;
}

// Adds the part's objects as new roots, then applies its field values. On failure roots may
// already be partly changed, so the caller must drop the list, as roots() does.
bool MapGenerator::mergeUi(std::vector<DraftObject>& roots, std::string& error) const {
    const fs::path file = fs::path(contentDir_) / kUiPart;
    std::error_code ec;
    // The part is optional: a missing file leaves the scene as generated. An error while asking
    // also counts as missing.
    if (!fs::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = file.string();
    Json doc;
    try {
        // A file that exists but cannot be opened leaves the text empty, which fails here as a
        // parse error and so is reported.
        doc = Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        error = name + ": " + e.what();
        return false;
    }
    if (!doc.is_object()) {
        error = name + ": (top level): expected an object with \"objects\" and \"fields\"";
        return false;
    }
    // Rejecting other keys makes a misspelled "objects" or "fields" an error instead of a part
    // that silently does nothing.
    for (const auto& [key, value] : doc.items())
        if (key != "objects" && key != "fields") {
            error = name + ": " + key + ": unknown key (a part has \"objects\" and \"fields\")";
            return false;
        }
    if (doc.contains("objects")) {
        // The reader checks the objects' shape as it would in a scene file.
        std::string shapeError;
        const Json objectsOnly{{"objects", doc["objects"]}};
        if (!ObjectTreeReader::parse(objectsOnly.dump(), name, shapeError)) {
            error = shapeError;
            return false;
        }
        for (const auto& o : doc["objects"]) {
            // roots already holds the objects added in earlier rounds, so two objects of one name
            // within the part are refused too. Paths pick the first root of a name, so a second
            // one could not be reached.
            for (const auto& r : roots)
                if (r.name == o["name"].get<std::string>()) {
                    error = name + ": objects: \"" + r.name + "\" is already a root of the generated scene";
                    return false;
                }
            roots.push_back(fromJson(o));
        }
    }
    if (doc.contains("fields")) {
        const Json& fields = doc["fields"];
        if (!fields.is_object()) {
            error = name + ": fields: expected an object of \"/Path\": { \"Component\": { field: value } }";
            return false;
        }
        for (const auto& [path, components] : fields.items()) {
            // Looked up after the objects were added, so fields may address the part's own objects
            // as well. Nothing is added to roots from here on, which keeps the pointer valid.
            DraftObject* target = findPath(roots, path);
            if (!target) {
                error = name + ": fields." + path + ": no such object in the generated scene";
                return false;
            }
            if (!components.is_object()) {
                error = name + ": fields." + path + ": expected an object of components";
                return false;
            }
            for (const auto& [type, values] : components.items()) {
                // Only components the object already has can be changed; with two of one type, the
                // first is taken.
                DraftObject::Part* part = target->component(type);
                if (!part) {
                    error = name + ": fields." + path + "." + type + ": the object has no such component";
                    return false;
                }
                if (!values.is_object()) {
                    error = name + ": fields." + path + "." + type + ": expected an object of field values";
                    return false;
                }
                mergeFields(part->fields, values);
            }
        }
    }
    return true;
}

// Works on the finished tree, so components from the UI part are held to the same rule. The object
// itself stays even when it loses its last component, which keeps paths through it valid.
void MapGenerator::trim(DraftObject& object, const std::string& path) {
    auto& list = object.components;
    for (auto it = list.begin(); it != list.end();) {
        if (!TypeRegistry::instance().find(it->type)) {
            omissions_.push_back(path + ": " + it->type + " (no such component in this build)");
            // erase returns the element after the removed one, so the iterator moves on only in
            // the other branch.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& c : object.children) trim(c, path + "/" + c.name);
}

std::optional<std::string> MapGenerator::generate(std::string& error) {
    omissions_.clear();
    auto list = roots(error);
    if (!list) return std::nullopt;
    for (auto& r : *list) trim(r, "/" + r.name);

    // The loader serves twice, for the template lookup and as the scratch engine's object builder.
    // It is declared before the engine, which holds a pointer to it, and so is destroyed after it.
    SceneLoader loader(contentDir_);
    // Template references stay only for templates that exist, so the file loads before they do.
    for (auto& r : *list)
        if (auto* gm = r.component("GameManager"); gm && gm->fields.contains("carTemplates")) {
            // If trim removed the GameManager component, the lookup above finds none and this step
            // is skipped.
            Json kept = Json::array();
            for (const auto& t : gm->fields["carTemplates"]) {
                const std::string ref = t.get<std::string>();
                // Cuts the prefix off, so "template:Motorbike0" asks for "Motorbike0". Entries set
                // by the UI part must carry the prefix too.
                if (loader.hasTemplate(ref.substr(std::string("template:").size())))
                    kept.push_back(ref);
                else
                    omissions_.push_back("/" + r.name + ": GameManager.carTemplates " + ref + " (no such template)");
            }
            gm->fields["carTemplates"] = std::move(kept);
        }

    Json doc = Json::object();
    doc["objects"] = Json::array();
    for (const auto& r : *list) doc["objects"].push_back(r.toJson());
    // The same string is parsed below and returned at the end, so the text that was checked is
    // exactly the text the caller gets.
    std::string text = doc.dump(1) + "\n";

    // Built for real into a scratch engine whose batch never ends, as the loader checks a scene.
    ProceduralMeshes::install();
    ProceduralTextures::install();
    ProceduralMaterials::install();
    // This path only labels the text for the reader and the builder; the method itself neither
    // opens nor writes the file.
    const std::string label = (fs::path(contentDir_) / "scenes" / "Game.json").string();
    auto parsed = ObjectTreeReader::parse(text, label, error);
    if (!parsed) return std::nullopt;
    Engine scratch;
    scratch.setObjectBuilder(&loader);
    scratch.beginBatch();
    ObjectTreeBuilder builder(scratch, label, ObjectTreeBuilder::Scope::Scene);
    // The build finds what parsing alone cannot, and the prefix tells such a failure from an error
    // in the UI part.
    if (!builder.build(*parsed, nullptr, error)) {
        error = "the generated scene would not load: " + error;
        return std::nullopt;
    }
    return text;
}

}  // namespace rideout
