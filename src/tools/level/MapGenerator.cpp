/*
 * Assembles the whole scene as a list of root objects in memory, then turns it into scene-file
 * text that has already been loaded once. roots() builds both cities from the one seed, adds the
 * fixed objects that read their positions and paths from those cities, and lays the hand-written
 * UI part over the result. generate() takes that list, drops what the type registry and the
 * template folder cannot supply, writes it out, and builds the text in a scratch engine before
 * returning it. The trimming must follow the merge, because the UI part can bring in components
 * and template references of its own. A failure travels up as an empty result with the reason in
 * the error argument.
 */
#include "tools/level/MapGenerator.hpp"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"
#include "content/ObjectTreeWriter.hpp"
#include "content/ProceduralMaterials.hpp"
#include "content/ProceduralMeshes.hpp"
#include "content/ProceduralTextures.hpp"
#include "content/SceneLoader.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Reflection.hpp"
#include "tools/level/LaneNetwork.hpp"
#include "tools/level/ScenePieces.hpp"

namespace rideout {
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;
using T = TreeEdit;

// The two maps draw from unrelated streams of the one seed.
constexpr std::uint32_t kSecondMapSalt = 0x9e3779b9u;

Value paths(const std::vector<std::string>& list) {
    std::vector<Value> out;
    for (const auto& p : list) out.push_back(T::text(p));
    return T::list(std::move(out));
}

// Field values from the UI part go over the generated ones; records merge key by key.
void mergeInto(std::vector<std::pair<std::string, Value>>& into, const std::string& name, const Value& from) {
    // Goes down one level for each record met on both sides and changes just the keys that the
    // incoming value names. With {"maxVehicles": 12} laid over the generated "AIVehicle" record,
    // the count changes from 8 to 12 and the side lengths and template lists stay as they were.
    for (auto& [key, value] : into)
        if (key == name) {
            if (from.kind == Value::Kind::Record && value.kind == Value::Kind::Record) {
                for (const auto& [k, v] : from.fields) mergeInto(value.fields, k, v);
            } else {
                // Anything but record over record replaces the old value whole, even one of
                // another kind. A list is therefore neither appended to nor merged by position.
                value = from;
            }
            return;
        }
    // A key the record does not have yet is added at its end, without an error.
    into.emplace_back(name, from);
}

// The same merge for a component's top-level fields, which are FieldData entries instead of key
// and value pairs; records inside them are handed to mergeInto().
void mergeFields(ComponentData& into, const Value& from) {
    for (const auto& [name, value] : from.fields) {
        // Looked up afresh for each incoming field, because the push_back below can move the whole
        // field array and leave an older pointer dangling.
        FieldData* target = nullptr;
        for (auto& f : into.fields)
            if (f.name == name) target = &f;
        if (!target) {
            into.fields.push_back({name, value});
        } else if (value.kind == Value::Kind::Record && target->value.kind == Value::Kind::Record) {
            for (const auto& [k, v] : value.fields) mergeInto(target->value.fields, k, v);
        } else {
            target->value = value;
        }
    }
}

}  // namespace

MapGenerator::MapGenerator(std::uint32_t seed, std::string contentDir)
    : seed_(seed), contentDir_(std::move(contentDir)) {}

CityBuilder::Settings MapGenerator::firstMapSettings() {
    CityBuilder::Settings s;
    s.rootName = "FirstMap";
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
    // 2000 m along x is several times the first map's 5 avenues at a pitch of 90 m, so the two
    // street grids stay well apart.
    s.origin = {2000.0f, 0.0f, 0.0f};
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

std::optional<std::vector<ObjectData>> MapGenerator::roots(std::string& error) {
    // Both cities are made before any root, since the camera, the traffic root and the GameManager
    // read spawns and paths from them. They also have to outlive the LaneNetwork objects below,
    // which hold a reference to their city and no copy.
    const CityBuilder first(firstMapSettings(), seed_);
    const CityBuilder second(secondMapSettings(), seed_ ^ kSecondMapSalt);
    std::vector<ObjectData> roots;

    {
        ObjectData canvas = T::object("CanvasCotroller");
        T::add(canvas, "CanvasController");
        roots.push_back(std::move(canvas));
    }
    {
        // Where the chase camera starts, until it finds the motorcycle: behind the first spawn.
        const auto spawn = first.spawns().front();
        const float yaw = glm::radians(spawn.yaw);
        // Six metres against the spawn's heading and 2.5 m up. For a yaw of 0 this is (0, 2.5,
        // -6), for a yaw of 90 degrees (-6, 2.5, 0).
        const glm::vec3 back{-std::sin(yaw) * 6.0f, 2.5f, -std::cos(yaw) * 6.0f};
        ObjectData camera = T::object("MainCamera", spawn.position + back);
        camera.tag = "MainCamera";
        camera.rotation = {12.0f, spawn.yaw, 0.0f};
        T::add(camera, "Camera", {{"fieldOfView", T::whole(60)}, {"nearClip", T::number(0.3)}, {"farClip", T::whole(1200)}});
        // Buildings and the boundary walls pull the chase view in; props, posts and traffic do not.
        T::add(camera, "BikeCamera",
               {{"lineOfSightMask", T::whole(1ll << ScenePieces::layer("Buildings"))}});
        roots.push_back(std::move(camera));
    }
    {
        ObjectData sun = T::object("Sun");
        sun.rotation = {50.0f, -35.0f, 0.0f};
        T::add(sun, "Light",
               {{"kind", T::text("Directional")}, {"intensity", T::number(1.0)}, {"colour", T::colour({1.0f, 0.96f, 0.88f, 1.0f})}});
        roots.push_back(std::move(sun));
    }
    {
        ObjectData marks = T::object("Skidmarks");
        T::add(marks, "MeshRenderer");  // drawn from the mesh and material the marks fill in
        T::add(marks, "Skidmarks");
        roots.push_back(std::move(marks));
    }
    {
        // The traffic root: the registry, and each map's lane network.
        ObjectData traffic = T::object("AIContoller");
        // NetworkCheck reads maxSideLength back from this record and holds each junction's
        // stopDistance and each traffic template's nextPointDistance against it, so raising it can
        // make a network fail that passed before.
        T::add(traffic, "AIContoller",
               {{"AIVehicle", T::record({{"maxVehicles", T::whole(8)},
                                         {"minSideLength", T::number(4.5)},
                                         {"maxSideLength", T::number(5.0)},
                                         // The police car is drawn a third as often as each other car, and
                                         // each motorcycle as often as the police car.
                                         {"AIVehicleTemplates",
                                          T::list({T::text("template:Saloon"), T::text("template:Van"),
                                                   T::text("template:Taxi"), T::text("template:PoliceCar"),
                                                   T::text("template:AIRoadBike"), T::text("template:AIScooter")})},
                                         {"templateWeights", T::list({T::whole(3), T::whole(3), T::whole(3), T::whole(1),
                                                                      T::whole(1), T::whole(1)})}})}});
        // The lane networks hang under the traffic root and not under their maps, because
        // NetworkCheck reports any lane or node whose path does not start with "/AIContoller/".
        traffic.children.push_back(LaneNetwork(first).build());
        traffic.children.push_back(LaneNetwork(second).build());
        roots.push_back(std::move(traffic));
    }
    roots.push_back(first.build());
    roots.push_back(second.build());
    // Last of the generated roots, so everything it looks up at creation has woken before it.
    {
        // The roots of the UI part still come after this one, since mergeUi() appends them to the
        // finished list.
        ObjectData gm = T::object("GameManager");
        std::vector<Value> cars;
        // Gives "template:Motorbike0" to "template:Motorbike3" for the four templates. generate()
        // later drops those that have no template file, so this list can come out shorter.
        for (int i = 0; i < kCarTemplates; ++i) cars.push_back(T::text("template:Motorbike" + std::to_string(i)));
        T::add(gm, "GameManager",
               {{"firstMap", T::record({{"firstMapRoot", T::text("/" + first.settings().rootName)},
                                        {"spawnPoints", paths(first.spawnPointPaths())}})},
                {"secondMap", T::record({{"secondMapRoot", T::text("/" + second.settings().rootName)},
                                         {"spawnPoints", paths(second.spawnPointPaths())}})},
                {"maps", T::list({T::text("/" + first.settings().rootName), T::text("/" + second.settings().rootName)})},
                {"carTemplates", T::list(std::move(cars))},
                {"canvasController", T::text("/CanvasCotroller")}});
        roots.push_back(std::move(gm));
    }
    // Done before the merge, so that transforms written by hand in the UI part are left as they
    // are.
    for (auto& r : roots) T::roundTransforms(r);

    if (!mergeUi(roots, error)) return std::nullopt;
    return roots;
}

// Works directly on the caller's list and stops at the first error, so after a false return the
// list may be half merged. roots() then throws it away.
bool MapGenerator::mergeUi(std::vector<ObjectData>& roots, std::string& error) const {
    const fs::path file = fs::path(contentDir_) / kUiPart;
    std::error_code ec;
    // The part is optional: without the file the generated scene stands as it is. The error code
    // keeps exists() from throwing, and a failed lookup counts as a missing file.
    if (!fs::exists(file, ec)) return true;
    const std::string name = file.string();
    std::string text;
    if (!jsontext::readFile(name, text, error)) return false;
    const auto parsed = jsontext::parseOrdered(text, name, error);
    if (!parsed) return false;
    const Json& doc = *parsed;
    if (!doc.is_object()) {
        error = name + ": (top level): expected an object with \"objects\" and \"fields\"";
        return false;
    }
    // Other keys are refused so that a misspelt section stops the generator instead of being
    // ignored.
    for (const auto& [key, value] : doc.items())
        if (key != "objects" && key != "fields") {
            error = name + ": " + key + ": unknown key (a part has \"objects\" and \"fields\")";
            return false;
        }
    if (doc.contains("objects")) {
        // The reader checks the objects' shape as it would in a scene file.
        const Json objectsOnly{{"objects", doc["objects"]}};
        // The reader takes text, so the objects are dumped again on their own. The part's file
        // name goes along to label the reader's messages.
        auto objects = ObjectTreeReader::parse(objectsOnly.dump(), name, error);
        if (!objects) return false;
        for (auto& o : *objects) {
            // The list grows as objects are added, so this also catches two objects of the part
            // that share a name. Root names must be unique because paths such as "/MainCamera"
            // start with them.
            for (const auto& r : roots)
                if (r.name == o.name) {
                    error = name + ": objects: \"" + r.name + "\" is already a root of the generated scene";
                    return false;
                }
            roots.push_back(std::move(o));
        }
    }
    // Handled after the objects, so a field entry can also address an object that this same part
    // has just added.
    if (doc.contains("fields")) {
        const Json& fields = doc["fields"];
        if (!fields.is_object()) {
            error = name + ": fields: expected an object of \"/Path\": { \"Component\": { field: value } }";
            return false;
        }
        for (const auto& [path, components] : fields.items()) {
            ObjectData* target = T::find(roots, path);
            if (!target) {
                error = name + ": fields." + path + ": no such object in the generated scene";
                return false;
            }
            if (!components.is_object()) {
                error = name + ": fields." + path + ": expected an object of components";
                return false;
            }
            for (const auto& [type, values] : components.items()) {
                // Fields can only be laid over a component that is already there; this section
                // cannot add one.
                ComponentData* part = T::component(*target, type);
                if (!part) {
                    error = name + ": fields." + path + "." + type + ": the object has no such component";
                    return false;
                }
                if (!values.is_object()) {
                    error = name + ": fields." + path + "." + type + ": expected an object of field values";
                    return false;
                }
                // For example, "/MainCamera": { "Camera": { "farClip": 900 } } turns the generated
                // 1200 into 900 and leaves the other camera fields alone.
                mergeFields(*part, Value::fromJson(values));
            }
        }
    }
    return true;
}

// Descends through records and filters the lists it finds there, while `where` grows by one field
// name per level. A missing van is noted as "/AIContoller:
// AIContoller.AIVehicle.AIVehicleTemplates template:Van (no such template)".
void MapGenerator::keepTemplates(Value& value, const std::string& where, const SceneLoader& loader) {
    static const std::string prefix = "template:";
    if (value.kind == Value::Kind::Record) {
        for (auto& [name, v] : value.fields) keepTemplates(v, where + "." + name, loader);
        return;
    }
    // A single reference outside a list is left in place, even when its template does not exist.
    if (value.kind != Value::Kind::Array) return;
    std::vector<Value> kept;
    for (auto& item : value.items) {
        if (item.kind == Value::Kind::String && item.text.rfind(prefix, 0) == 0 &&
            !loader.hasTemplate(item.text.substr(prefix.size()))) {
            omissions_.push_back(where + " " + item.text + " (no such template)");
            continue;
        }
        kept.push_back(std::move(item));
    }
    value.items = std::move(kept);
}

// Removes unknown components from an object and from everything below it. The object itself and
// its children stay, so paths that lead through it still hold.
void MapGenerator::trim(ObjectData& object, const std::string& path) {
    auto& list = object.components;
    for (auto it = list.begin(); it != list.end();) {
        if (!TypeRegistry::instance().find(it->type)) {
            omissions_.push_back(path + ": " + it->type + " (no such component in this build)");
            // erase() invalidates the iterator and returns the one after the removed entry, which
            // is why only the other branch steps forward.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& c : object.children) trim(c, path + "/" + c.name);
}

std::optional<std::string> MapGenerator::generate(std::string& error) {
    // Each call reports its own omissions. After a failed call the list still holds what was
    // dropped up to that point.
    omissions_.clear();
    auto list = roots(error);
    if (!list) return std::nullopt;
    for (auto& r : *list) trim(r, "/" + r.name);

    // Serves twice, for the template lookups here and as the object builder of the scratch engine.
    // It is declared before that engine and so is destroyed after it, which keeps the engine's
    // pointer valid.
    SceneLoader loader(contentDir_);
    // Template references stay only for templates that exist, so the file loads before they do.
    for (auto& r : *list)
        for (auto& c : r.components)
            for (auto& f : c.fields) keepTemplates(f.value, "/" + r.name + ": " + c.type + "." + f.name, loader);

    std::string text = ObjectTreeWriter::write(*list);

    // Built for real into a scratch engine whose batch never ends, as the loader checks a scene.
    ProceduralMeshes::install();
    ProceduralTextures::install();
    ProceduralMaterials::install();
    const std::string label = (fs::path(contentDir_) / "scenes" / "Game.json").string();
    // Parses the text just written instead of building from the list, so the check covers exactly
    // what the caller will get. The label only names the file in messages; nothing is written
    // there.
    auto parsed = ObjectTreeReader::parse(text, label, error);
    if (!parsed) return std::nullopt;
    Engine scratch;
    scratch.setObjectBuilder(&loader);
    scratch.beginBatch();
    ObjectTreeBuilder builder(scratch, label, ObjectTreeBuilder::Scope::Scene);
    if (!builder.build(*parsed, nullptr, error)) {
        error = "the generated scene would not load: " + error;
        return std::nullopt;
    }
    return text;
}

}  // namespace rideout
