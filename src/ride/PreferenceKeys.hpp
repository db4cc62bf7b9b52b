#pragma once
// The game's preference keys: their names, the default every reader supplies, the two
// build settings that default "packagename" and "developername", and the settings' reset.
// Readers go through getInt/getString here so that a key's default is written down once.
#include <optional>
#include <string>
#include <vector>

namespace rideout {

class Engine;
class Preferences;

namespace prefkeys {

inline constexpr char kCar[] = "Car";                      ///< int: chosen motorcycle 0..3
inline constexpr char kMap[] = "Map";                      ///< int: 0 first map, else second
inline constexpr char kDistance[] = "Distance";            ///< int: whole metres over all rides
inline constexpr char kControl[] = "Control";              ///< int: 1 arrow buttons, 2 tilt
inline constexpr char kAutoGas[] = "AutoGas";              ///< int: 1 on, 0 off
inline constexpr char kSound[] = "Sound";                  ///< int: 1 on, 0 off
inline constexpr char kQuality[] = "Quality";              ///< int: quality position + 1 (1..4)
inline constexpr char kRateNumber[] = "RateNumber";        ///< int: rate prompt creations
inline constexpr char kRateDialog[] = "RateDialog";        ///< int: 0 none, 1 yes, 2 no, 3 later
inline constexpr char kPackageName[] = "packagename";      ///< string: store package identifier
inline constexpr char kDeveloperName[] = "developername";  ///< string: publisher's store name

inline constexpr int kCarDefault = 0;
inline constexpr int kMapDefault = 0;
inline constexpr int kDistanceDefault = 0;
inline constexpr int kControlDefault = 1;
inline constexpr int kAutoGasDefault = 0;
inline constexpr int kSoundDefault = 1;
inline constexpr int kQualityDefault = 1;
inline constexpr int kRateNumberDefault = 0;
inline constexpr int kRateDialogDefault = 0;

enum class KeyType { Int, String };

struct KeyInfo {
    const char* name;
    KeyType type;
    int intDefault;  ///< for Int keys; String keys take theirs from the build settings
};

/// Every key, in table order.
const std::vector<KeyInfo>& allKeys();
/// The key's entry; nullptr for a name that is not one of the game's keys.
const KeyInfo* find(const std::string& name);

/// Reads an int key with its documented default (0 for a name that is not an int key).
int getInt(const Preferences& prefs, const std::string& key);
/// Reads a string key with its default from the build settings ("" for other names).
std::string getString(const Preferences& prefs, const std::string& key);

/// Defaults of "packagename" and "developername": BuildSettings::current().
std::string packageNameDefault();
std::string developerNameDefault();

/// The settings' reset (the settings panel's ResetGame): clears every key, then requests build index 0.
void resetGame(Engine& engine);

}  // namespace prefkeys

/// Build settings the game's links use, read from `<contentDir>/settings/build.json`:
///   { "packagename": "games.rideout.city", "developername": "Rideout Garage", "privacypolicy": "" }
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
