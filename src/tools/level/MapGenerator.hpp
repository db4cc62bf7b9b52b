#pragma once
// Writes the whole scene "Game": the ride's fixed objects (GameManager, CanvasCotroller, the main
// camera, the sun, Skidmarks, the traffic root AIContoller with both maps' lane networks), the
// first map (a harbour city) and the second (a small town 2 km east, inactive until the ride manager
// picks it), and the hand-written
// ride panels merged from scenes/parts/GameUi.json when that file exists. docs/maps.md has the
// layout. Components this build does not have are left out and listed, so every file it writes
// loads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/level/CityBuilder.hpp"
#include "tools/level/TreeEdit.hpp"

namespace rideout {

class SceneLoader;

class MapGenerator {
public:
    static constexpr const char* kUiPart = "scenes/parts/GameUi.json";
    static constexpr int kCarTemplates = 4;

    /// `contentDir` holds scenes/ and templates/; the UI part and the templates are looked up there.
    MapGenerator(std::uint32_t seed, std::string contentDir);

    static CityBuilder::Settings firstMapSettings();
    static CityBuilder::Settings secondMapSettings();

    /// The scene's roots with every component the generator knows of, this build's or not.
    /// Nothing, with "FILE: PLACE: REASON" in `error`, for a bad UI part.
    std::optional<std::vector<ObjectData>> roots(std::string& error);
    /// The scene file's text, trimmed to what this build can load; nothing, with `error`, when it
    /// would still not load.
    std::optional<std::string> generate(std::string& error);
    /// What generate() left out because this build lacks it (one line each).
    const std::vector<std::string>& omissions() const { return omissions_; }

private:
    bool mergeUi(std::vector<ObjectData>& roots, std::string& error) const;
    void trim(ObjectData& object, const std::string& path);
    /// Drops the template references in lists that name no template, so the file loads before they exist.
    void keepTemplates(Value& value, const std::string& where, const SceneLoader& loader);

    std::uint32_t seed_;
    std::string contentDir_;
    std::vector<std::string> omissions_;
};

}  // namespace rideout
