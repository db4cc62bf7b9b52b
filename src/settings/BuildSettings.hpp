#pragma once
// Build settings the game's links use, read from `<contentDir>/settings/build.json`:
//   { "packagename": "games.rideout.city", "developername": "Rideout Garage" }
#include <optional>
#include <string>

namespace rideout {

struct BuildSettings {
    std::string packageName;    ///< application's package identifier
    std::string developerName;  ///< publisher's store name
    std::string privacyPolicy;  ///< address the settings' privacy button opens; optional, empty opens nothing

    static std::string pathIn(const std::string& contentDir);
    /// Parses the JSON text; nothing, with `error` naming `where` and the field, on a problem.
    /// The two names are required; unknown fields are problems.
    static std::optional<BuildSettings> fromJson(const std::string& text, const std::string& where,
                                                 std::string& error);
    static std::optional<BuildSettings> fromFile(const std::string& path, std::string& error);

    /// The content folder: $RIDEOUT_CONTENT_DIR, else the build's data/ folder.
    static std::string contentDir();
    /// The process's settings, read from contentDir() on first use. An unreadable file logs an
    /// error once and gives empty strings.
    static const BuildSettings& current();
    /// Replaces the process's settings (the app after checking its file, tests).
    static void setCurrent(const BuildSettings& settings);
    /// Forgets them, so the next current() reads the file again (between tests).
    static void resetCurrent();
};

}  // namespace rideout
