#pragma once
// The game's preference keys. Each key carries its type and its default, so a reader never names
// a default of its own: `prefkeys::get(prefs, prefkeys::kControl)`.
#include <string>

#include "settings/BuildSettings.hpp"

namespace rideout {

class Engine;
class Preferences;

namespace prefkeys {

/// An int key and what it reads as while unset.
struct IntKey {
    const char* name;
    int fallback;
};
/// A string key; while unset it reads as one of the build settings.
struct StringKey {
    const char* name;
    std::string BuildSettings::*fallback;
};

inline constexpr IntKey kCar{"Car", 0};                ///< chosen motorcycle 0..3
inline constexpr IntKey kMap{"Map", 0};                ///< 0 first map, else second
inline constexpr IntKey kDistance{"Distance", 0};      ///< whole metres over all rides
inline constexpr IntKey kControl{"Control", 1};        ///< 1 arrow buttons, 2 tilt
inline constexpr IntKey kAutoGas{"AutoGas", 0};        ///< 1 on, 0 off
inline constexpr IntKey kSound{"Sound", 1};            ///< 1 on, 0 off
inline constexpr IntKey kQuality{"Quality", 1};        ///< quality position + 1 (1..4)
inline constexpr IntKey kRateNumber{"RateNumber", 0};  ///< rate prompt creations
inline constexpr IntKey kRateDialog{"RateDialog", 0};  ///< 0 none, 1 yes, 2 no, 3 later
inline constexpr StringKey kPackageName{"packagename", &BuildSettings::packageName};        ///< store package identifier
inline constexpr StringKey kDeveloperName{"developername", &BuildSettings::developerName};  ///< publisher's store name

int get(const Preferences& prefs, const IntKey& key);
/// The stored string, else the key's field of BuildSettings::current().
std::string get(const Preferences& prefs, const StringKey& key);
void set(Preferences& prefs, const IntKey& key, int value);
void set(Preferences& prefs, const StringKey& key, const std::string& value);

/// The settings' reset (the settings panel's ResetGame): clears every key, then requests build index 0.
void resetGame(Engine& engine);

}  // namespace prefkeys
}  // namespace rideout
