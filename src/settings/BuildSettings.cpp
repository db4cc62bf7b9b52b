/*
 * Loads the build settings from JSON and keeps one copy for the process. fromFile reads the text
 * and fromJson checks it, each returning nothing and passing the reason out through error. current
 * runs that path when no copy is held, while setCurrent and resetCurrent replace or drop the copy
 * under the same mutex.
 */
#include "settings/BuildSettings.hpp"

#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace rideout {

namespace {

struct CurrentSettings {
    std::mutex mutex;
    std::optional<BuildSettings> settings;
};

// The function-local static is built on the first call, so even code running during static
// initialisation can use it.
CurrentSettings& currentSettings() {
    static CurrentSettings s;
    return s;
}

}  // namespace

std::string BuildSettings::pathIn(const std::string& contentDir) { return contentDir + "/settings/build.json"; }

std::optional<BuildSettings> BuildSettings::fromJson(const std::string& text, const std::string& where,
                                                     std::string& error) {
    const auto parsed = jsontext::parse(text, where, error);
    if (!parsed) return std::nullopt;
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) {
        error = str(where, ": the top level must be an object with \"packagename\" and \"developername\"");
        return std::nullopt;
    }
    BuildSettings out;
    bool havePackage = false, haveDeveloper = false;
    for (const auto& [key, value] : doc.items()) {
        std::string* target = nullptr;
        if (key == "packagename") target = &out.packageName, havePackage = true;
        else if (key == "developername") target = &out.developerName, haveDeveloper = true;
        else if (key == "privacypolicy") target = &out.privacyPolicy;
        if (!target) {
            error = str(where, ": unknown field \"", key,
                        "\" (known: \"packagename\", \"developername\", \"privacypolicy\")");
            return std::nullopt;
        }
        if (!value.is_string()) {
            error = str(where, ": \"", key, "\" must be a string");
            return std::nullopt;
        }
        *target = value.get<std::string>();
    }
    // Presence is what counts, so an empty string passes. With both names absent, only
    // "packagename" is reported.
    if (!havePackage || !haveDeveloper) {
        error = str(where, ": missing \"", havePackage ? "developername" : "packagename", "\"");
        return std::nullopt;
    }
    return out;
}

std::optional<BuildSettings> BuildSettings::fromFile(const std::string& path, std::string& error) {
    std::string text;
    if (!jsontext::readFile(path, text, error)) return std::nullopt;
    return fromJson(text, path, error);
}

std::string BuildSettings::contentDir() {
    // A variable set to the empty string counts as unset and falls through to the compiled-in
    // root.
    if (const char* env = std::getenv("RIDEOUT_CONTENT_DIR"); env && *env) return env;
    return RIDEOUT_CONTENT_ROOT;
}

const BuildSettings& BuildSettings::current() {
    CurrentSettings& s = currentSettings();
    std::lock_guard lock(s.mutex);
    if (!s.settings) {
        std::string error;
        s.settings = fromFile(pathIn(contentDir()), error);
        if (!s.settings) {
            Log::error(str("build settings: ", error, "; the store links will have no package or publisher name"));
            // Storing empty settings makes the failure stick: later calls neither read the file
            // nor log again until resetCurrent.
            s.settings = BuildSettings{};
        }
    }
    // The reference is to the shared copy itself, so it is good only until resetCurrent drops that
    // copy.
    return *s.settings;
}

void BuildSettings::setCurrent(const BuildSettings& settings) {
    CurrentSettings& s = currentSettings();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
}

void BuildSettings::resetCurrent() {
    CurrentSettings& s = currentSettings();
    std::lock_guard lock(s.mutex);
    s.settings.reset();
}

}  // namespace rideout
